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
  # debug information, no optimisation (on two cores -O0 builds in 6.3 minutes
  # where -O1 took 8.5; the tests wait on servers, timers and the engine's own
  # optimised code, and take as long either way), the sources of each library
  # and test program compiled in batches of 32 (each header parsed once a
  # batch, not once a file: on two cores 407 s where batches of 16 took
  # 438), and the benchmarks checked but not linked. The compiler collects
  # its garbage only past 1 GiB, which the largest batch reaches at most
  # once: at -O0 its collections took 6 to 9 in a hundred of the time of a
  # large batch (on two cores the build took 357 s against 374 s; the
  # largest compilation held 1.0 GiB against 0.9).
  flags="-O0 -DNDEBUG --param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576"
  config=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=$flags" "-DCMAKE_C_FLAGS_RELEASE=$flags"
          -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=32 -DAPP_BENCH_LINK=OFF)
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
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$tests"
