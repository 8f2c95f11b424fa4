#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
#   scripts/run.sh           with the default data folder (~/.local/share/zoravin-cashier,
#                            or the folder named by ZORAVIN_APPBASEDIR when it is set)
#   scripts/run.sh --fresh   with a new, empty data folder, laid out from the install
#                            folder exactly as a first start of a new installation
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}

fresh=0
for arg in "$@"; do
  case "$arg" in
    --fresh) fresh=1 ;;
    *) echo "usage: $0 [--fresh]" >&2; exit 2 ;;
  esac
done

bash "$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$(nproc)" --target zoravin-cashier

if [ "$fresh" = 1 ]; then
  ZORAVIN_APPBASEDIR=$(mktemp -d "${TMPDIR:-/tmp}/zoravin-cashier.XXXXXX")
  export ZORAVIN_APPBASEDIR
  echo "Data folder: $ZORAVIN_APPBASEDIR"
fi
exec "$build/bin/zoravin-cashier"
