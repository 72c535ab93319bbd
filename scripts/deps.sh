#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are not installed yet. One query
# asks for all of them: a query per package costs seconds on every start of a busy machine.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$here/packages.txt")
# a package not known to dpkg at all is reported on stderr and left out of the list
declare -A installed=()
while read -r name status; do
    [ "$status" = "install ok installed" ] && installed["${name%%:*}"]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing Debian packages, and no sudo here to install them; as root run:" \
                "apt-get install --no-install-recommends ${missing[*]}" >&2
            exit 1
        fi
        SUDO="sudo"
    fi
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
