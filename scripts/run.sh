#!/usr/bin/env bash
# Builds the program (release) and starts it; the first start creates a demo installation in ./data.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
data="$root/data"
if [ ! -f "$data/Quorvel.INI" ] && [ -x "$build/tools/quorvel-setup" ]; then
    "$build/tools/quorvel-setup" "$data" quorvel
fi
if [ -f "$data/Quorvel.INI" ]; then
    exec "$build/quorvel" "$data/Quorvel.INI"
fi
exec "$build/quorvel"
