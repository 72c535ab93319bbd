#!/usr/bin/env bash
# Fails on an include that runs upward between the folders of src. The order is
#   platform < shell < link < transactions < the later subsystems < app
# where the later subsystems (vehicles ... invoices) stand side by side and may use each
# other's headers. A lower window opens a higher one through a seam set in src/app/wiring.cpp,
# never by including it. The link layer also knows no window of the shell: it reports through
# its small interfaces, which the windows implement. The maintenance window opens the station
# service windows; they reach it through the command frame's site (src/link/command_frame.h),
# never by including it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="${1:-$root/src}"

later="vehicles staff stock admin maintenance service printing reports invoices"

# The folders a file of folder $1 may include from.
allowed() {
    case "$1" in
        platform) echo "platform" ;;
        shell) echo "platform shell" ;;
        link) echo "platform shell link" ;;
        transactions) echo "platform shell link transactions" ;;
        app) echo "platform shell link transactions $later app" ;;
        service) echo "platform shell link transactions ${later/maintenance /}" ;;
        *) echo "platform shell link transactions $later" ;;
    esac
}

status=0
for dir in "$src"/*/; do
    folder="$(basename "$dir")"
    ok=" $(allowed "$folder") "
    while IFS= read -r hit; do
        file="${hit%%:*}"
        rest="${hit#*:}"
        line="${rest%%:*}"
        header="$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${rest#*:}")"
        header="${header#../}"
        target="${header%%/*}"
        [[ "$target" == "$header" ]] && continue   # a header of the same folder
        rel="src/${file#"$src"/}"
        if [[ ! -d "$src/$target" && " platform shell link transactions $later app " != *" $target "* ]]; then
            continue   # not one of our folders
        fi
        if [[ "$ok" != *" $target "* ]]; then
            echo "layer check: $rel:$line includes \"$header\": src/$folder must not include from src/$target" >&2
            status=1
        elif [[ "$folder" == link && "$target" == shell && "$(basename "$header")" == frm*.h ]]; then
            echo "layer check: $rel:$line includes \"$header\": src/link must not include a window of src/shell" >&2
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" --include='*.h' --include='*.cpp' || true)
done
if [[ $status -ne 0 ]]; then
    echo "layer check failed: includes must point down the road (platform < shell < link < transactions < later subsystems < app)" >&2
fi
exit $status
