#!/usr/bin/env bash
# Runs one scripted headless session. The script's first lines may carry
# "#! flags: ..." (extra command-line flags) and "#! exit: N" (expected status).
set -u
exe=$1; script=$2
flags=$(sed -n 's/^#! flags: //p' "$script" | head -n 1)
want=$(sed -n 's/^#! exit: //p' "$script" | head -n 1)
want=${want:-0}
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# shellcheck disable=SC2086
"$exe" --headless --data-dir "$data" --script "$script" $flags
got=$?
if [ "$got" -ne "$want" ]; then
  echo "run_script: exit status $got, expected $want" >&2
  exit 1
fi
exit 0
