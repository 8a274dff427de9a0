#!/usr/bin/env bash
# Starts QuillmoorStandalone on a virtual display of its own, without a sound
# card, checks that its window appears and that it is still running after
# 3 s, and saves a screenshot of the display.
# Usage: standalone_start_test.sh <program> <screenshot.png>
set -euo pipefail

program=$1
screenshot=$2

# The program keeps its device settings under $HOME; a fresh one per run.
HOME=$(mktemp -d)
export HOME
trap 'rm -rf "$HOME"' EXIT

bash "$(dirname "${BASH_SOURCE[0]}")/../../scripts/virtual_display.sh" bash -c '
    program=$1
    screenshot=$2
    "$program" &
    pid=$!
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        echo "the program ended within 3 s (status $status)"
        exit 1
    fi
    if ! xdotool search --name "^Brambold VST$" >/dev/null; then
        echo "no window named \"Brambold VST\""
        kill "$pid"
        exit 1
    fi
    import -window root "$screenshot"
    kill "$pid"
    wait "$pid" || true
    echo "running after 3 s; screenshot in $screenshot"
' bash "$program" "$screenshot"
