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
  # CI only proves that everything builds and passes, from a cold start: no
  # debug information, light optimisation (-O1 compiles a quarter faster than
  # -O2), the sources of each library and test program compiled in batches of
  # 16 (each header parsed once a batch, not once a file), and the benchmarks
  # checked but not linked. Together about half the CPU time of the developer
  # build.
  config=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG"
          -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DAPP_BENCH_LINK=OFF)
fi
cmake -S "$here" -B "$build" -G Ninja "${config[@]}"
cmake --build "$build" -j "$jobs"
cd "$build"
tests=$jobs
if [ "${CI:-}" = true ]; then
  # Many test programs wait on servers, timers and child processes: on two
  # cores, four at a time finish the tests in two thirds of the time (183 s
  # against 120 s, every bounded wait still met).
  tests=$((jobs * 2))
fi
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$tests" --timeout 600
