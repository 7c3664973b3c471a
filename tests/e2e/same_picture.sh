#!/usr/bin/env bash
# The same files on another processor: apfel-render of a build for it, run under the
# emulator, and apfel-render of the build machine print the same window and write byte
# for byte the same PNG (recipe chunks included) and raw files for each recipe; the
# recipe in a PNG of either one renders the same file on the other (--from); and the
# lossless movie of a zoom is the same file too.
# Usage: same_picture.sh <apfel-render of the build machine> <emulator> <apfel-render of this build>
set -euo pipefail

native=$1
emulator=$2
cross=$3

if [[ ! -x "$native" ]]; then
  echo "SKIP: no apfel-render of the build machine to compare with ('$native'; make test-cross builds one)"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/apfel-same-picture.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Zooms into boundaries, a start value off zero (its square gives the first window), deep
# orbits with cycles, and a last picture at a larger scale.
recipes=(
  "--depth 50 --z0 0,0"
  "--depth 300 --z0=-0.25,0.125 --zoom 100,60,419,300 --zoom 200,150,520,390"
  "--depth 400 --z0=0.85194033,1.631132e-05 --zoom 20,20,300,230"
  "--depth 2000 --z0 0,0 --zoom 288,115,328,145 --zoom 300,225,340,255 --scale 2"
)
for i in "${!recipes[@]}"; do
  read -ra recipe <<<"${recipes[$i]}"
  "$native" "${recipe[@]}" --png "$tmp/native$i.png" --raw "$tmp/native$i.raw" >"$tmp/native$i.view" ||
    fail "${recipes[$i]}: the build machine's apfel-render failed"
  "$emulator" "$cross" "${recipe[@]}" --png "$tmp/cross$i.png" --raw "$tmp/cross$i.raw" >"$tmp/cross$i.view" ||
    fail "${recipes[$i]}: apfel-render under the emulator failed"
  diff "$tmp/native$i.view" "$tmp/cross$i.view" >&2 || fail "${recipes[$i]}: another window"
  cmp "$tmp/native$i.raw" "$tmp/cross$i.raw" || fail "${recipes[$i]}: another raw file"
  cmp "$tmp/native$i.png" "$tmp/cross$i.png" || fail "${recipes[$i]}: another PNG"
  "$emulator" "$cross" --from "$tmp/native$i.png" --png "$tmp/from-native$i.png" >/dev/null ||
    fail "${recipes[$i]}: --from the build machine's PNG failed under the emulator"
  cmp "$tmp/native$i.png" "$tmp/from-native$i.png" || fail "${recipes[$i]}: --from the build machine's PNG made another file"
  "$native" --from "$tmp/cross$i.png" --png "$tmp/from-cross$i.png" >/dev/null ||
    fail "${recipes[$i]}: --from the emulated PNG failed on the build machine"
  cmp "$tmp/cross$i.png" "$tmp/from-cross$i.png" || fail "${recipes[$i]}: --from the emulated PNG made another file"
done
movie=(--depth 300 --z0 0,0 --zoom 100,60,419,300 --fps 5 --seconds 2)
"$native" "${movie[@]}" --movie "$tmp/native.mkv" >/dev/null || fail "the build machine's movie failed"
"$emulator" "$cross" "${movie[@]}" --movie "$tmp/cross.mkv" >/dev/null || fail "the movie under the emulator failed"
cmp "$tmp/native.mkv" "$tmp/cross.mkv" || fail "another lossless movie"
echo "PASS: ${#recipes[@]} recipes, the same window, raw and PNG files on both processors and from each other's PNG; the same lossless movie"
