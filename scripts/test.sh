#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them all, each
# test program as a few processes (QUORVEL_TEST_SHARDS=0: every case on its own, for ctest -R).
# Line tables (-g1) are all the sanitizers' reports need, and half the debug information.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
# The tests run as a depot's PC runs the program: German locale, German time zone. The locale
# is named in /etc/locale.gen, so that the locales package keeps it when it makes the others anew.
german_locale() { locale -a 2>/dev/null | grep -ixE 'de_DE\.utf-?8' >/dev/null; }
if ! german_locale; then
    echo "Generating the locale de_DE.UTF-8"
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    if [ -f /etc/locale.gen ]; then
        grep -qE '^\s*de_DE\.UTF-8\s+UTF-8' /etc/locale.gen ||
            echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
        $SUDO locale-gen --keep-existing
    else
        $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
    fi
    german_locale || { echo "The locale de_DE.UTF-8 could not be generated" >&2; exit 1; }
fi
# includes that run upward between the folders fail before anything is built
bash "$root/scripts/check_layers.sh"
build="${QUORVEL_BUILD_DIR:-$root/build/test}"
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
