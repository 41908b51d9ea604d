#!/usr/bin/env bash
# The bot plays thirty missions of levels 1 to 8 in one headless run, with a
# fresh seed every time (printed, so a failure can be played again with
# PD_SOAK_SEED). The run fails on a non-zero exit (a broken check of the
# bot's, a sanitizer report), on any error line not listed in
# expected_errors.txt, on a mission the bot had to give up (stuck, or a level
# it cannot finish), on more than a few lines of output a mission, and when
# the closing tally is missing.
#   autoplay_soak.sh PARADROP_EXE
# Environment: PD_SOAK_SEED (default: random), PD_SOAK_MISSIONS (default 30).
set -u
exe=$1
here=$(cd "$(dirname "$0")" && pwd)
missions=${PD_SOAK_MISSIONS:-30}
seed=${PD_SOAK_SEED:-$(( (RANDOM << 15) | RANDOM ))}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

echo "soak: seed $seed, $missions missions (again: PD_SOAK_SEED=$seed)"
started=$(date +%s)
"$exe" --headless --autoplay --autoplay-missions "$missions" --seed "$seed" --data-dir "$dir/data" \
  >"$dir/out" 2>"$dir/err"
status=$?
took=$(( $(date +%s) - started ))
grep '^autoplay: ' "$dir/out"
echo "soak: $took s"

failed=0
if [ "$status" -ne 0 ]; then
  echo "soak: exit status $status" >&2
  failed=1
fi
# Blank lines and comments in the list are not patterns.
grep -v -e '^#' -e '^$' "$here/expected_errors.txt" >"$dir/expected"
if [ -s "$dir/expected" ]; then
  grep -v -F -f "$dir/expected" "$dir/err" >"$dir/unexpected"
else
  cp "$dir/err" "$dir/unexpected"
fi
if [ -s "$dir/unexpected" ]; then
  echo "soak: unexpected error lines:" >&2
  head -n 40 "$dir/unexpected" >&2
  failed=1
fi
if grep -q "^autoplay: mission .*: gave up after" "$dir/out"; then
  echo "soak: missions given up (the bot was stuck or could not finish the level):" >&2
  grep "^autoplay: mission .*: gave up after" "$dir/out" >&2
  failed=1
fi
# A terminal gets status, not the game's chatter: per mission the menu's and
# the mission's scene loads, the outcome and the bot's line, and a few lines
# around the run.
lines=$(wc -l <"$dir/out")
if [ "$lines" -gt $(( missions * 4 + 10 )) ]; then
  echo "soak: $lines lines of output for $missions missions; the most common:" >&2
  sort "$dir/out" | uniq -c | sort -rn | head -n 5 >&2
  failed=1
fi
if ! grep -q "^autoplay: $missions missions, [0-9]* completed, [0-9]* failed$" "$dir/out"; then
  echo "soak: no closing line for $missions missions" >&2
  tail -n 20 "$dir/out" >&2
  failed=1
fi
exit $failed
