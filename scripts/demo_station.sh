# The demo installation's simulated station, sourced by scripts/run.sh (and by the tests,
# which start it the same way). Only an installation made with "quorvel-setup --demo" is
# touched, and only while its port is unset or still points at an earlier run's simulator.

# demo_station_start <build-folder> <installation-folder>
# Writes a handful of new fuellings for the demo's vehicles, starts tools/station-sim with
# them on a pseudo terminal and points the demo INI's port at it. Sets DEMO_STATION_PID;
# returns non-zero (and starts nothing) when the installation is not the demo's own.
demo_station_start() {
    local build="$1" data="$2"
    local setup="$build/tools/quorvel-setup" scenario="$data/DemoStation.txt" log="$data/DemoStation.log"
    DEMO_STATION_PID=""
    "$setup" --demo-station "$data" "$scenario" || return 1
    : >"$log"
    "$build/tools/station-sim" "$scenario" >"$log" 2>&1 &
    local pid=$!
    # the simulator's first line is its device
    local device="" tries=0
    while [ -z "$device" ] && [ $tries -lt 200 ] && kill -0 "$pid" 2>/dev/null; do
        device="$(head -n 1 "$log" | grep '^/dev/' || true)"
        [ -n "$device" ] || sleep 0.05
        tries=$((tries + 1))
    done
    if [ -z "$device" ] || ! "$setup" --demo-port "$data" "$device"; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        return 1
    fi
    DEMO_STATION_PID=$pid
    echo "Demo-Station (simuliert) an $device, PID $pid"
}

# demo_station_stop [pid]: stops the simulator started by demo_station_start.
demo_station_stop() {
    local pid="${1:-${DEMO_STATION_PID:-}}"
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    DEMO_STATION_PID=""
}
