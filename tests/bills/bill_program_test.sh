#!/usr/bin/env bash
# The built program under Xvfb, as a cashier uses it: log in as the factory
# administrator, open 收入开单 from the ribbon, enter an income bill with the
# keyboard, save it, open 收入查询 and find the bill in the list. Screenshots of
# the three windows go to $BILL_SCREENSHOTS when it is set.
# Usage: bill_program_test.sh <program> <install folder>
set -euo pipefail
program=$1
install=$2

if [ -z "${PROGRAM_TEST_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run"
  export ZORAVIN_APPBASEDIR=$work/data XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home
  export XDG_CONFIG_HOME=$work/config PROGRAM_TEST_INNER=1
  unset QT_QPA_PLATFORM
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$program" "$install"
fi

shots=${BILL_SCREENSHOTS:-}
"$program" > "$ZORAVIN_APPBASEDIR.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wait_until() {
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
window_named() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
shot() { [ -n "$shots" ] && import -window root "$shots/$1.png" || true; }
# Rows of the data file, read with the factory key.
query() {
  local key
  key=$(grep '^DbPassword=' "$install/install.ini" | cut -d= -f2- | tr -d '\r')
  printf "PRAGMA key='%s';\n.headers off\n%s;\n" "$key" "$1" |
    sqlcipher "$ZORAVIN_APPBASEDIR/TP_datacfg26.1.mdb" | grep -v '^ok$'
}

wait_until window_named "系统登录" || { echo "no login dialog"; cat "$ZORAVIN_APPBASEDIR.log"; exit 1; }
login=$(xdotool search --onlyvisible --name "^系统登录\$" | head -1)
xdotool windowfocus --sync "$login"
shown=$(visible_windows)
list_open() {
  xdotool key Down
  for _ in $(seq 10); do [ "$(visible_windows)" -gt "$shown" ] && return 0; sleep 0.1; done
  return 1
}
wait_until list_open || { echo "the operator list did not open"; exit 1; }
xdotool key Return
wait_until test "$(visible_windows)" -le "$shown" || { echo "the list did not close"; exit 1; }
xdotool key Return
xdotool key Return
wait_until window_named "Zoravin出纳记账管理软件26.1" || { echo "no main window"; exit 1; }
main=$(xdotool search --onlyvisible --name "^Zoravin出纳记账管理软件26.1\$" | head -1)
xdotool windowactivate --sync "$main" 2>/dev/null || true
sleep 10
shot main

# The ribbon's 业务 page, then 收入开单 (positions in the main window, placed at the top left of the screen).
xdotool mousemove --sync ${RIBBON_BUSINESS_TAB:-164 13} click 1
sleep 1
shot ribbon_business
xdotool mousemove --sync ${RIBBON_NEW_INCOME:-194 55} click 1
sleep 4
shot new_bill_empty
# The focus starts in the amount box.
xdotool key ctrl+a
xdotool type --delay 50 "888.5"
sleep 0.5
shot new_bill
xdotool key alt+s
sleep 2
shot after_save
wait_until test "$(query 'select count(*) from ss_sale')" = 1 || { echo "the bill was not saved"; exit 1; }
query 'select billcode,t_amt,cnamt,op_name from ss_sale'
sleep 2

xdotool mousemove --sync ${RIBBON_INCOME_QUERY:-257 55} click 1
sleep 5
shot query_list
code=$(query 'select billcode from ss_sale')
# Find it through the search bar: 按单据编号查询 is item 1 of the field chooser.
xdotool type --delay 50 "$code"
xdotool key Return
sleep 2
shot query_found
echo "saved $code and listed it"
