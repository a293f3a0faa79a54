#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the picture header fuzz target for SECONDS, seeded with small real pictures of every type
# that ImageMagick makes now, and with the formats' markers as a dictionary.
# Usage: fuzz_picture_header.sh FUZZER SECONDS [CORPUS-FOLDER]
# A corpus folder that is given is kept, so that a later run goes on from it; otherwise a
# temporary one is used. Exits non-zero when the fuzzer finds a fault: its report is on stderr
# and the input that caused it is copied to build/fuzz-findings/.
set -euo pipefail
fuzzer=$1
seconds=$2
here="$(cd "$(dirname "$0")/.." && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=${3:-$work/corpus}
mkdir -p "$corpus" "$work/seeds"
# Each seed: an optional format prefix, the file name, then convert's options.
seeds=(
    ":a.jpg gradient:"
    ":b.jpg gradient: -interlace JPEG"
    ":c.jpg gradient: -colorspace CMYK"
    "PNG8:d.png gradient:"
    ":e.png gradient: -interlace PNG"
    ":f.gif gradient:"
    ":g.webp gradient:"
    ":h.webp gradient: -define webp:lossless=true"
    ":i.webp gradient: -alpha set -channel A -evaluate set 50% +channel"
    "BMP2:j.bmp gradient:"
    "BMP3:k.bmp gradient:"
    ":l.bmp gradient:"
    ":m.tif xc:red"
    ":n.ico xc:red"
)
size=3
for seed in "${seeds[@]}"; do
    read -r target options <<<"$seed"
    format=${target%%:*}
    size=$((size + 2))
    # shellcheck disable=SC2086  # the options are several words on purpose
    convert -size "${size}x$((size + 3))" $options "${format:+$format:}$work/seeds/${target#*:}"
done
status=0
"$fuzzer" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -dict="$here/quillmoth/harvest/pictures/picture_header_fuzz.dict" -artifact_prefix="$work/" \
    -print_final_stats=1 "$corpus" "$work/seeds" || status=$?
if [ "$status" -ne 0 ]; then
    mkdir -p "$here/build/fuzz-findings"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* \
        "$here/build/fuzz-findings/" 2>/dev/null || true
    echo "the inputs that failed are in $here/build/fuzz-findings/" >&2
fi
exit "$status"
