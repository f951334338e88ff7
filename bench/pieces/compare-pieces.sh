#!/usr/bin/env bash
# Compares the pieces of two builds byte for byte on the examples and on the
# seeded documents of make-documents.py, with the default board and with an
# analog driver whose slow power control is on: the generator on its own
# (vx_piece_dump) and a run's supplier through `vxmark encode` (eight copies,
# the fill cache and the fills made ahead included).
#   bench/pieces/compare-pieces.sh BASELINE_DUMP [NEW_DUMP]
# Each DUMP is a vx_piece_dump program; a DUMP may be "LIBDIR:PROGRAM" to run
# it against the libraries of LIBDIR (a saved baseline build). NEW_DUMP
# defaults to the release build of this tree. Exit status 0: identical.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
base=$1
new=${2:-$here/../../build/release/bench/vx_piece_dump}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make-documents.py" "$work/docs"
mkdir -p "$work/home-default" "$work/home-analog"
python3 - "$here/../../examples/board.json" "$work/home-analog/board.json" <<'PY'
import json, sys
board = json.load(open(sys.argv[1]))
board["laserDriver"]["driverType"] = 4
board["laserDriver"]["analogParams"]["enableSlowPowerCtrl"] = True
json.dump(board, open(sys.argv[2], "w"))
PY
run() {
  local target=$1 home=$2 libs="" prog=$1
  case "$target" in *:*) libs=${target%%:*}; prog=${target#*:} ;; esac
  VX_HOME=$home LD_LIBRARY_PATH=$libs QT_QPA_PLATFORM=offscreen "$prog" "$work"/docs/*.vxdoc
}
# One line per document and point limit: the SHA-1 of every piece that
# `vxmark encode` writes, in order. The vxmark of a dump's build sits in
# its apps/vxmark folder.
encode() {
  local target=$1 home=$2 tag=$3 libs="" prog=$1
  case "$target" in *:*) libs=${target%%:*}; prog=${target#*:} ;; esac
  local vxmark
  vxmark=$(dirname "$prog")/../apps/vxmark/vxmark
  for doc in "$work"/docs/*.vxdoc; do
    for limit in 0 300; do
      local out="$work/encode-$tag" copy="$work/encode-$tag.vxdoc"
      rm -rf "$out" && cp "$doc" "$copy"
      local args=(encode "$copy" --out "$out" --copies 8)
      [ "$limit" -gt 0 ] && args+=(--point-limit "$limit")
      if VX_HOME=$home LD_LIBRARY_PATH=$libs QT_QPA_PLATFORM=offscreen "$vxmark" "${args[@]}" >/dev/null 2>&1; then
        echo "$(basename "$doc") limit $limit: $(cat "$out"/*.flat | sha1sum | cut -c1-40)"
      else
        echo "$(basename "$doc") limit $limit: refused"
      fi
    done
  done
}
status=0
for home in home-default home-analog; do
  run "$base" "$work/$home" >"$work/base-$home.txt"
  run "$new" "$work/$home" >"$work/new-$home.txt"
  encode "$base" "$work/$home" base >>"$work/base-$home.txt"
  encode "$new" "$work/$home" new >>"$work/new-$home.txt"
  if diff -u "$work/base-$home.txt" "$work/new-$home.txt"; then
    echo "$home: $(wc -l <"$work/new-$home.txt") runs identical"
  else
    status=1
  fi
done
exit $status
