#!/usr/bin/env bash
# Compares the pieces of two builds byte for byte on the examples and on the
# seeded documents of make-documents.py, with the default board and with an
# analog driver whose slow power control is on.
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
status=0
for home in home-default home-analog; do
  run "$base" "$work/$home" >"$work/base-$home.txt"
  run "$new" "$work/$home" >"$work/new-$home.txt"
  if diff -u "$work/base-$home.txt" "$work/new-$home.txt"; then
    echo "$home: $(wc -l <"$work/new-$home.txt") runs identical"
  else
    status=1
  fi
done
exit $status
