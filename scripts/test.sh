#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

bash "$here/scripts/setup.sh"
if [ "${CI:-}" = true ]; then
  # Formatting first: seconds, and a mismatch needs no build to be named.
  bash "$here/scripts/check-format.sh"
fi
jobs=$(nproc)
config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DAPP_BENCH_LINK=ON)
if [ "${CI:-}" = true ]; then
  # CI only proves that everything builds and passes: the same optimisation
  # without debug information (a third less compile time), and the benchmarks
  # compiled but not linked.
  config=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG"
          -DAPP_BENCH_LINK=OFF)
fi
cmake -S "$here" -B "$build" -G Ninja "${config[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" --timeout 600
