#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all, each
# test program as a few processes (QUORVEL_TEST_SHARDS=0: every case on its own, for ctest -R).
# Line tables (-g1) are all the sanitizers' reports need, and half the debug information.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$(realpath -m "${QUORVEL_BUILD_DIR:-$root/build/test}")"
# The tests run as a depot's PC runs the program: German locale, German time zone.
. "$root/scripts/german_locale.sh"
german_locale_for_tests "$build" || exit 1
# includes that run upward between the folders fail before anything is built
bash "$root/scripts/check_layers.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=ON -DQUORVEL_TESTS=ON -DQUORVEL_BENCH=ON \
    -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DQUORVEL_TEST_SHARDS="${QUORVEL_TEST_SHARDS:-4}" >/dev/null
cmake --build "$build" -j"$(nproc)"
export LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 TZ=Europe/Berlin
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
