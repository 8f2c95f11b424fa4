#!/usr/bin/env bash
# Starts the built program on a fresh data folder under Xvfb and logs in as the
# factory administrator with the keyboard, as the README tells a new user.
# Passes when the main window appears. Usage: program_login_test.sh <program>
set -euo pipefail
program=$1

if [ -z "${PROGRAM_TEST_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run"
  export ZORAVIN_APPBASEDIR=$work/data XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home
  export XDG_CONFIG_HOME=$work/config PROGRAM_TEST_INNER=1
  unset QT_QPA_PLATFORM
  sh "$(dirname "$0")/../support/with_xvfb.sh" "-screen 0 1280x800x24" "$0" "$program"
  # The first start laid the data folder out from the install folder.
  for f in TP_datacfg26.1.mdb TP_gridcfg26.1.mdb TP_updatecfg26.1.mdb; do
    [ -f "$ZORAVIN_APPBASEDIR/$f" ] || { echo "not seeded: $f"; exit 1; }
  done
  exit 0
fi

"$program" > "$ZORAVIN_APPBASEDIR.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

. "$(dirname "$0")/../support/program_session.sh"
login_as_administrator
echo "logged in as 管理员; main window shown"
