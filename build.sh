#!/usr/bin/env bash
# One entry point for users and CI. Installs the Debian packages the project
# needs when they are missing, configures, builds, then runs what was asked.
#
#   ./build.sh demo [mark options]       mark a fresh copy of the example plate 20 times; its records
#                                        go to build/home/historyrecord/plate.db3 (the run says so);
#                                        build/demo/plate.png shows the last mark, marks.png all of them
#   ./build.sh mark [vxmark arguments]   build (release) and run vxmark (a first
#                                        argument DOC.vxdoc runs "vxmark mark DOC.vxdoc ...")
#   ./build.sh test [release|asan|tsan]  build that variant and run all tests
#   ./build.sh build [release|debug|asan|tsan]
#   ./build.sh bench [report options]    build (release), run the benchmarks, print one table
# VX_JOBS limits the parallel build and test jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ pkg-config postgresql-15 libpq-dev
  qtbase5-dev libqt5sql5-sqlite libfreetype-dev hershey-fonts-data fonts-dejavu-core
  libzint-dev libpolyclipping-dev libgtest-dev libgmock-dev libbenchmark-dev sqlite3 libsqlite3-dev libssl-dev
  zlib1g-dev lldb libzxing-dev python3 python3-venv python3-pip python3-setuptools python3-pytest
  libmodbus-dev python3-pymodbus libboost-dev libqt5websockets5-dev chromium chromium-driver python3-selenium)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "build.sh: installing ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_variant() {
  local variant=$1
  install_missing
  if [ ! -f "build/$variant/CMakeCache.txt" ]; then
    cmake --preset "$variant" >/dev/null
  fi
  cmake --build "build/$variant" -j "${VX_JOBS:-$(nproc)}"
}

cmd=${1:-test}
shift || true
case "$cmd" in
  build)
    build_variant "${1:-release}" ;;
  demo)
    # A working copy, so the example in the repository keeps its serial.
    build_variant release >&2
    export VX_HOME=${VX_HOME:-$PWD/build/home}
    mkdir -p build/demo
    cp examples/plate.vxdoc build/demo/plate.vxdoc
    exec build/release/apps/vxmark/vxmark mark build/demo/plate.vxdoc --count 20 --render build/demo/plate.png \
      --render-sheet build/demo/marks.png "$@" ;;
  mark)
    build_variant release >&2
    export VX_HOME=${VX_HOME:-$PWD/build/home}
    # "./build.sh mark DOC.vxdoc ..." runs "vxmark mark DOC.vxdoc ..."; other arguments go to vxmark as they are.
    case "${1:-}" in *.vxdoc) set -- mark "$@" ;; esac
    exec build/release/apps/vxmark/vxmark "$@" ;;
  test)
    variant=${1:-release}
    build_variant "$variant"
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "build/$variant" --output-on-failure -j "${VX_JOBS:-$(nproc)}" --timeout 300 ;;
  bench)
    # Every benchmark and whole-command figure in one table with its ratios
    # (bench/report.py --help for the options, e.g. --filter REGEX).
    build_variant release
    exec python3 bench/report.py --build build/release "$@" ;;
  *)
    echo "usage: ./build.sh demo|mark|test|build|bench [...]" >&2; exit 2 ;;
esac
