#!/usr/bin/env bash
# The long soak, outside CI: the fetch's soak test with 1,000 faulted fetches (or as many as
# the first argument says) for each clash answer and both answers to the skip question, on
# the virtual clock of the link's tests. Prints one line per run: fetches, records, booked,
# skipped, discarded, held, lost, doubled. Needs the test build (scripts/test.sh or the
# configure line of the tests).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${QUORVEL_BUILD_DIR:-$root/build/test}"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export QUORVEL_SOAK_FETCHES="${1:-1000}"
"$build/test_link" --gtest_filter='Answers/FetchSoakRuns.*' | grep -E '^soak|^\[  (PASSED|FAILED)'
