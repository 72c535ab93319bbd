#!/usr/bin/env bash
# How each cost grows with the depot: runs the benchmarks that read fuellings at several sizes
# (1, 3 and 10 million fuellings unless SIZES says otherwise) and prints one table, each measure
# at each size and its growth factor from the first size to the last, then the verdicts.
#
#   bench/scale.sh [build folder]   (default: build/release, configured with QUORVEL_BENCH=ON)
#
#   SIZES="1000000 3000000 10000000"   the sizes, smallest first
#   BENCHES="list report import print export admin"   the benchmarks to run
#   QUORVEL_BENCH_DIR                  where the generated databases are kept, one per size
#                                      (default: build/bench-data); delete them when done
#   QUORVEL_BENCH_ROUNDS               rounds of the interleaved ratio benchmarks (at least 3)
#   IMPORT_REFERENCE=no                leaves out the import into 100,000 (already in LOGS)
#   LOGS                               where each run's output is kept (default: a new folder
#                                      under build/bench-logs); runs into the same folder add to
#                                      one table, a later figure replacing an earlier one
#
# The import also runs at 100,000 stored fuellings, the size its rate is compared with. Use
# a release build; the load of the machine is printed beside the figures, as it moves them.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/release}
sizes=(${SIZES:-1000000 3000000 10000000})
benches=" ${BENCHES:-list report import print export admin} "
export QUORVEL_BENCH_DIR=${QUORVEL_BENCH_DIR:-$repo/build/bench-data}
logs=${LOGS:-$repo/build/bench-logs/$(date +%Y%m%d-%H%M%S)}
mkdir -p "$QUORVEL_BENCH_DIR" "$logs"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

for b in list_bench report_bench import_bench print_bench export_bench admin_bench; do
    if [[ ! -x $build/$b ]]; then
        echo "missing $build/$b: build it first (ninja -C $build $b)" >&2
        exit 2
    fi
done

figures=$logs/figures.txt   # lines: size name value unit
touch "$figures"

# Runs one benchmark at one size, keeps its output and collects its figure lines.
run() {
    local size=$1 name=$2
    shift 2
    local log=$logs/$name-$size.txt
    echo "== $name at $size fuellings ($(uptime | sed 's/.*load average/load average/'))"
    local start=$SECONDS
    local status=0
    "$@" >"$log" 2>&1 || status=$?
    if ((status)); then
        echo "   (exit status $status: a target of its own missed or a failure; see $log)"
    fi
    echo "   $((SECONDS - start)) s"
    grep '^figure ' "$log" | while read -r _ key value unit; do
        echo "$size $key $value $unit"
    done >>"$figures"
    echo "$size load.$name $(cut -d' ' -f1 /proc/loadavg) load" >>"$figures"
}

has() { [[ $benches == *" $1 "* ]]; }

if has import && [[ ${IMPORT_REFERENCE:-yes} == yes ]]; then
    run 100000 import "$build/import_bench" --fuellings 100000
fi
for size in "${sizes[@]}"; do
    has list && run "$size" list "$build/list_bench" --fuellings "$size"
    has report && run "$size" report "$build/report_bench" --fuellings "$size"
    has import && run "$size" import "$build/import_bench" --fuellings "$size"
    has print && run "$size" print-list "$build/print_bench" --fuellings "$size" dialog
    has print && run "$size" print-report "$build/print_bench" --fuellings "$size" report
    has export && run "$size" export "$build/export_bench" --fuellings "$size"
    has admin && run "$size" admin "$build/admin_bench" --fuellings "$size" "$QUORVEL_BENCH_DIR"
done

echo
echo "Figures (logs in $logs):"
awk -v sizes="${sizes[*]}" '
    BEGIN { n = split(sizes, size, " "); size[0] = 100000 }
    { v[$2, $1] = $3; unit[$2] = $4; if (!($2 in seen)) { seen[$2] = 1; order[++m] = $2 } }
    END {
        printf "%-26s %-6s", "measure", "unit"
        printf " %12s", size[0]
        for (i = 1; i <= n; ++i) printf " %12s", size[i]
        printf " %9s\n", "growth"
        for (k = 1; k <= m; ++k) {
            key = order[k]
            printf "%-26s %-6s", key, unit[key]
            printf " %12s", ((key, size[0]) in v) ? v[key, size[0]] : "-"
            for (i = 1; i <= n; ++i) printf " %12s", ((key, size[i]) in v) ? v[key, size[i]] : "-"
            if (n > 1 && ((key, size[1]) in v) && ((key, size[n]) in v) && v[key, size[1]] > 0)
                printf " %9.2f", v[key, size[n]] / v[key, size[1]]
            else
                printf " %9s", "-"
            printf "\n"
        }
    }' "$figures"

echo
echo "Verdicts (first size ${sizes[0]}, last size ${sizes[-1]}):"
awk -v first="${sizes[0]}" -v last="${sizes[-1]}" '
    { v[$2, $1] = $3 }
    function has(key, size) { return (key, size) in v }
    function verdict(text, ok, shown) { printf "  %-70s %-16s %s\n", text, shown, ok ? "met" : "NOT MET" }
    function growth(key, limit, text) {
        if (has(key, first) && has(key, last) && v[key, first] > 0)
            verdict(text, v[key, last] / v[key, first] <= limit, sprintf("%.2f x", v[key, last] / v[key, first]))
    }
    function atMost(key, size, limit, text, unit) {
        if (has(key, size))
            verdict(text, v[key, size] <= limit, sprintf("%.3g %s", v[key, size], unit))
    }
    END {
        growth("list.year.first_screen", 1.5, "list, one year: first screen grows at most 1.5 x")
        growth("list.all.first_screen", 1.5, "list, all rows: first screen grows at most 1.5 x")
        growth("list.sort.first_screen", 1.5, "list, sorted by Fahrzeug: first screen grows at most 1.5 x")
        atMost("list.sort.first_screen", last, 3, "list, sorted by Fahrzeug: within 3 s at the last size", "s")
        peak = 0
        for (c = 1; c <= 3; ++c) {
            key = c == 1 ? "list.year.peak" : c == 2 ? "list.all.peak" : "list.sort.peak"
            if (has(key, last) && v[key, last] > peak) peak = v[key, last]
        }
        if (peak > 0) verdict("list: peak memory under 150 MB at the last size", peak < 150, sprintf("%.0f MB", peak))
        if (has("import.rate", 100000) && has("import.rate", last))
            verdict("import: rate at the last size at least 80 % of the rate into 100,000",
                    v["import.rate", last] >= 0.8 * v["import.rate", 100000],
                    sprintf("%.0f %%", 100 * v["import.rate", last] / v["import.rate", 100000]))
        growth("report.load", 11, "report: grows at most 11 x")
        growth("export.program", 11, "list export: grows at most 11 x")
        growth("archive.program", 11, "archive: grows at most 11 x")
        atMost("report.ratio", first, 1.3, "report: within 1.3 x the bare loop at the first size", "x")
        atMost("report.ratio", last, 1.3, "report: within 1.3 x the bare loop at the last size", "x")
        atMost("export.ratio", last, 1.5, "list export: within 1.5 x the bare loop at the last size", "x")
        atMost("archive.ratio", last, 1.5, "archive: within 1.5 x the bare steps at the last size", "x")
        growth("print.list.built", 11, "print preview, list: whole layout grows at most 11 x")
        growth("print.report.built", 11, "print preview, report: whole layout grows at most 11 x")
        for (c = 1; c <= 2; ++c) {
            road = c == 1 ? "list" : "report"
            for (s = 1; s <= 2; ++s) {
                size = s == 1 ? first : last
                atMost("print." road ".first", size, size <= 100000 ? 1 : 2,
                       sprintf("print preview, %s: first page shown within %d s at %d", road, size <= 100000 ? 1 : 2, size), "s")
                limit = size <= 100000 ? 150 : size <= 1000000 ? 300 : 400
                atMost("print." road ".peak", size, limit,
                       sprintf("print preview, %s: peak memory at most %d MB at %d", road, limit, size), "MB")
            }
        }
        if (has("report.peak", first) && has("report.peak", last)) {
            perFirst = v["report.peak", first] * 1e6 / first
            perLast = v["report.peak", last] * 1e6 / last
            verdict("report: peak memory per million fuellings at most 214 MB", perFirst <= 214 && perLast <= 214,
                    sprintf("%.0f / %.0f MB", perFirst, perLast))
        }
    }' "$figures"
