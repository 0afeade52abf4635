#!/usr/bin/env bash
# Renders the editor's faces to PNG with kalustra-snapshot: the full face at its opening and largest
# sizes with the limiter working, a full face with sections and the limiter off, one caught in the
# middle of its card flip, every single-section face at its opening size, and the Sheen and Attack
# faces with busy audio at their largest size.
#   tools/snapshot/render-faces.sh [build dir (default build)] [output dir (default /tmp/kalustra-faces)]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build}"
out="${2:-/tmp/kalustra-faces}"
snapshot="$build/tools/snapshot/kalustra-snapshot"
mkdir -p "$out"

run()
{
    local name="$1"; shift
    xvfb-run -a "$snapshot" --seconds 2.05 --signal music "$@" --output "$out/$name.png"
}

full=(--edition -1 --param in=3 --param weight=0.8 --param heat=0.55 --param air=0.7 --param punch=0.65
      --param ignite=0.45 --param out=-1.5 --param limiter_enabled=1 --param limiter_threshold=-12
      --param limiter_release=180)

run full-1200x400-limiter --size 1200x400 "${full[@]}"
run full-1920x640-limiter --size 1920x640 "${full[@]}"
run full-1200x400-sections-off --size 1200x400 "${full[@]}" --param tape_enabled=0 --param density_enabled=0 \
    --param limiter_enabled=0
run full-1200x400-card-flip --size 1200x400 "${full[@]}" --card-phase 20.25

names=(body tape sheen attack density)
for s in 0 1 2 3 4; do
    run "single-${names[$s]}-330x440" --edition "$s" --size 330x440 --param "$(
        case $s in 0) echo weight;; 1) echo heat;; 2) echo air;; 3) echo punch;; 4) echo ignite;; esac)=0.7"
done

run single-sheen-660x880-busy --edition 2 --size 660x880 --signal sine --param air=1
run single-attack-660x880-busy --edition 3 --size 660x880 --param punch=1

ls "$out"/*.png
