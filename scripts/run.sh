#!/usr/bin/env bash
# Builds the program (release) and starts it; the first start creates a demo installation in
# ./data, and each start of the demo brings up its simulated station with new fuellings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/demo_station.sh"
"$root/scripts/deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
data="$root/data"
if [ ! -f "$data/Quorvel.INI" ] && [ -x "$build/tools/quorvel-setup" ]; then
    "$build/tools/quorvel-setup" --demo "$data" quorvel 0x2C5
fi
if [ ! -f "$data/Quorvel.INI" ]; then
    exec "$build/quorvel"
fi
# an installation that is not the demo's, or whose port was set to a device, runs as it is
demo_station_start "$build" "$data" 2>/dev/null || true
if [ -z "${DEMO_STATION_PID:-}" ]; then
    exec "$build/quorvel" "$data/Quorvel.INI"
fi
trap 'demo_station_stop' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
status=0
"$build/quorvel" "$data/Quorvel.INI" || status=$?
exit $status
