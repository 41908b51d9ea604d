#!/bin/sh
# The drawing figures under Mesa's software renderer at 1280x720 on a virtual
# X server: the render benchmark with 15 and with 2 rasteriser threads, then
# the start-up and memory benchmark. Run from the source tree after
# `cmake --build --preset release`; extra arguments go to every benchmark
# (e.g. --benchmark_repetitions=5 --benchmark_report_aggregates_only=true).
set -eu
bench=${BENCH_DIR:-build/release/bench}
run() {
    LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x720x24" "$@"
}
for threads in 15 2; do
    echo "== LP_NUM_THREADS=$threads"
    LP_NUM_THREADS=$threads run "$bench/render_bench" --benchmark_filter='BM_Scene' "$@" 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
done
echo "== start-up and memory"
run "$bench/startup_bench" "$@" 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
