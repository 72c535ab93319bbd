#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer included) and runs each for the given number of seconds
# (default 60), all at once, one core each. Each target starts from its corpus in
# tests/fuzz/corpus and grows a working copy under the build folder; an input that finds a
# fault is left as crash-* in the build folder's fuzz/findings and ends that target. Copy it
# into the target's corpus once the fault is mended: the test build replays it ever after.
#
#   scripts/fuzz.sh [seconds] [target...]
# Names of targets (fuzz_rtf ...) after the seconds build and run only those; on a shared
# machine run a few at a time. The fuzzers run niced.
set -euo pipefail
seconds="${1:-60}"
shift || true
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="${QUORVEL_FUZZ_BUILD_DIR:-$root/build/fuzz}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVEL_FUZZ=ON -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF >/dev/null
if (($# > 0)); then
    targets=("$@")
else
    mapfile -t targets < <(cd "$root/tests/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
cmake --build "$build" -j"${QUORVEL_FUZZ_JOBS:-$(nproc)}" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
findings="$build/fuzz/findings"
mkdir -p "$findings"
pids=()
for t in "${targets[@]}"; do
    work="$build/fuzz/corpus/$t"
    mkdir -p "$work"
    cp -n "$root/tests/fuzz/corpus/$t"/* "$work"/ 2>/dev/null || true
    # a target's dictionary (tests/fuzz/<target>.dict) steers it to the keywords it reads
    dict=()
    [[ -f "$root/tests/fuzz/$t.dict" ]] && dict=(-dict="$root/tests/fuzz/$t.dict")
    nice "$build/fuzz/$t" "$work" "${dict[@]}" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$findings/$t-" >"$build/fuzz/$t.log" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then result="no finding"; else result="FINDING (see $build/fuzz/$t.log)"; status=1; fi
    runs="$(grep -a -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz/$t.log" | grep -o '[0-9]*$' || echo '?')"
    printf '%-20s %12s executions  %s\n' "$t" "$runs" "$result"
done
exit $status
