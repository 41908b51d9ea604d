#!/usr/bin/env bash
# Runs a program under a virtual X server (xvfb-run) when there is one; the
# program skips what needs a display when it still cannot open one.
set -euo pipefail
if command -v xvfb-run >/dev/null 2>&1; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
fi
exec "$@"
