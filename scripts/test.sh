#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
# the full Debug build under a virtual display, the engine under
# AddressSanitizer+UBSan, the concurrency tests (engine and plug-in)
# under ThreadSanitizer, and two minutes of the engine's fuzz target.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
jobs=$(nproc)

stage_start=0
stage() {
    echo
    echo "==== $* ===="
    stage_start=$SECONDS
}
stage_done() {
    echo "==== done in $((SECONDS - stage_start)) s ===="
}

# Runs ctest in a build directory and adds its test count to the total;
# a failing run stops the script before the count matters.
passed=0
run_ctest() {
    local dir=$1
    shift
    (cd "$dir" && "$@") | tee "$dir/ctest.log"
    local count
    count=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$dir/ctest.log")
    if [[ -z $count ]]; then
        echo "no test summary in $dir/ctest.log" >&2
        exit 1
    fi
    passed=$((passed + count))
}

stage "setup: packages"
bash scripts/setup.sh
stage_done

stage "ci: configure and build (Debug, plug-in ON)"
cmake -S "$root" -B build/ci -DCMAKE_BUILD_TYPE=Debug -DBRAMBOLD_WITH_PLUGIN=ON
cmake --build build/ci -j "$jobs"
stage_done

stage "ci: all tests (virtual display)"
run_ctest build/ci bash "$root/scripts/virtual_display.sh" \
    ctest --output-on-failure --no-tests=error -j "$jobs"
stage_done

stage "asan: configure and build the engine-only tests (AddressSanitizer + UBSan)"
cmake -S "$root" -B build/asan -DCMAKE_BUILD_TYPE=Debug -DBRAMBOLD_WITH_PLUGIN=OFF \
    -DBRAMBOLD_SANITIZE=address
cmake --build build/asan -j "$jobs" --target engine_tests allocation_failure_tests docs_tests
stage_done

stage "asan: engine tests"
run_ctest build/asan ctest --output-on-failure --no-tests=error -j "$jobs"
stage_done

stage "tsan: configure and build engine_tests and plugin_tests (ThreadSanitizer)"
cmake -S "$root" -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DBRAMBOLD_WITH_PLUGIN=ON \
    -DBRAMBOLD_SANITIZE=thread
cmake --build build/tsan -j "$jobs" --target engine_tests plugin_tests
stage_done

stage "tsan: Concurrent* tests"
run_ctest build/tsan bash "$root/scripts/virtual_display.sh" \
    ctest --output-on-failure --no-tests=error -R '^Concurrent' -j "$jobs"
stage_done

stage "fuzz: build and run brambold_fuzz for 120 s (clang, ASan + UBSan)"
bash scripts/fuzz.sh 120 "$jobs"
stage_done

echo
echo "==== all stages passed in $SECONDS s ===="
echo "total: $passed passed, 0 failed"
