#!/usr/bin/env bash
# Installs what is missing, builds the standalone program (Release) and starts it.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DBRAMBOLD_WITH_PLUGIN=ON
program=build/release/targets/Quillmoor_artefacts/Release/Standalone/QuillmoorStandalone

cmake --build build/release -j "$(nproc)" --target Quillmoor_Standalone
exec "$program" "$@"
