#!/usr/bin/env bash
# Runs a command on a virtual display of its own that stays the same display
# until the command ends.
# Usage: virtual_display.sh COMMAND [ARGS...]
#
# An X server resets when its last client leaves: it closes every connection
# it has accepted meanwhile, so a program that connects at that moment loses
# its connection halfway through opening it and dies of SIGPIPE (or finds no
# display). Tests start and end many clients on one display, so the server is
# told never to reset.
set -euo pipefail

exec xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$@"
