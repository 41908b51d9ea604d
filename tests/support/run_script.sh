#!/usr/bin/env bash
# Runs one scripted headless session. Header lines of the script set it up:
#   #! flags: ...      extra command-line flags
#   #! data: DIR       the game data to use instead of data/ (scenes, templates)
#   #! exit: N         expected exit status (default 0)
#   #! stderr: TEXT    a line standard error must contain
set -u
exe=$1; script=$2
header() { sed -n "s/^#! $1: //p" "$script" | head -n 1; }
flags=$(header flags)
want=$(header exit); want=${want:-0}
data_root=$(header data)
want_err=$(header stderr)
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
if [ -n "$data_root" ]; then export PARADROP_DATA="$PWD/$data_root"; fi
# shellcheck disable=SC2086
"$exe" --headless --data-dir "$data" --script "$script" $flags 2>"$data/stderr"
got=$?
cat "$data/stderr" >&2
if [ "$got" -ne "$want" ]; then
  echo "run_script: exit status $got, expected $want" >&2
  exit 1
fi
if [ -n "$want_err" ] && ! grep -qF -- "$want_err" "$data/stderr"; then
  echo "run_script: standard error lacks: $want_err" >&2
  exit 1
fi
exit 0
