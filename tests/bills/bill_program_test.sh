#!/usr/bin/env bash
# The built program under Xvfb, as a cashier uses it: log in as the factory
# administrator, open 收入开单 from the ribbon, enter an income bill with the
# keyboard, save it, open 收入查询, find the bill by its code among two, open it
# from the list and change its amount. Screenshots of each step go to
# $BILL_SCREENSHOTS when it is set.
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
  exec sh "$(dirname "$0")/../support/with_xvfb.sh" "-screen 0 1280x800x24" "$0" "$program" "$install"
fi

shots=${BILL_SCREENSHOTS:-}
"$program" > "$ZORAVIN_APPBASEDIR.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

. "$(dirname "$0")/../support/program_session.sh"
on_failure() { shot failure; }
shot() { [ -n "$shots" ] && import -window root "$shots/$1.png" || true; }
# Rows of the data file, read with the factory key and the page size of the
# factory files (4 KiB); tried again while the program holds the file busy.
query() {
  local key out
  key=$(grep '^DbPassword=' "$install/install.ini" | cut -d= -f2- | tr -d '\r')
  for _ in $(seq 25); do
    if out=$(printf "PRAGMA key='%s';\nPRAGMA cipher_page_size=4096;\n.bail on\n.headers off\n%s;\n" "$key" "$1" |
      sqlcipher "$ZORAVIN_APPBASEDIR/TP_datacfg26.1.mdb" 2>&1); then
      printf '%s\n' "$out" | { grep -v '^ok$' || true; }
      return 0
    fi
    sleep 0.2
  done
  echo "$out" >&2
  return 1
}

# A condition for wait_until: the statement's answer is the text given, asked
# anew on every poll.
answers() { test "$(query "$1")" = "$2"; }

# The program loads its windows on workers, so a click is followed by waiting
# for the screen rather than for a fixed time: `before` takes the pictures of
# the screen as it is (the caret blinks, so there may be two), `settled` waits
# until the screen shows something else and then holds still for a second.
# The start page's arrows move: while it shows, only the area given as
# WxH+X+Y (SCREEN_AREA) is watched.
screen_hash() {
  import -window root ${SCREEN_AREA:+-crop "$SCREEN_AREA"} -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32
}
before() {
  local hashes=""
  for _ in 1 2 3 4; do hashes="$hashes $(screen_hash)"; sleep 0.15; done
  echo "$hashes"
}
settled() {
  local old=$1 recent=() hash distinct
  for _ in $(seq 240); do
    hash=$(screen_hash)
    recent+=("$hash")
    [ ${#recent[@]} -le 5 ] || recent=("${recent[@]:1}")
    if [ ${#recent[@]} -ge 5 ]; then
      distinct=$(printf '%s\n' "${recent[@]}" | sort -u | wc -l)
      if [ "$distinct" -le 2 ] && [[ " $old " != *" $hash "* ]]; then return 0; fi
    fi
    sleep 0.25
  done
  return 1
}
click() {
  local old
  old=$(before)
  xdotool mousemove --sync $1 $2 click ${3:-1}
  settled "$old" || fail "nothing happened after a click at $1,$2"
}

login_as_administrator
main=$(xdotool search --onlyvisible --name "^Zoravin出纳记账管理软件26.1\$" | head -1)
# Without a window manager the window keeps its designed size: give it the
# whole screen, as a maximised window on a cashier's desktop.
xdotool windowmove --sync "$main" 0 0 windowsize --sync "$main" 1280 800
xdotool windowactivate --sync "$main" 2>/dev/null || true
SCREEN_AREA=1280x90+0+0 settled "" || fail "the main window did not settle"
shot main

# The ribbon's 业务 page, then 收入开单 (positions in the main window at the
# top left of the screen).
SCREEN_AREA=1280x90+0+0 click 164 13
shot ribbon_business
click 194 55
shot new_bill_empty
# The focus starts in the amount box.
xdotool key ctrl+a
xdotool type --delay 50 "888.5"
shot new_bill
xdotool key alt+s
wait_until answers 'select count(*) from ss_sale' 1 ||
  fail "the bill was not saved: $(query 'select count(*) from ss_sale' 2>&1)"
shot after_save
code=$(query 'select billcode from ss_sale')
query 'select billcode,t_amt,cnamt,op_name from ss_sale'

# A later bill of the same day that lists above it, so that only the search
# brings the saved bill to the top of the list.
query "insert into ss_sale(saleid,billcode,billtype,billstate,t_amt,billdate,actdate,op_name)
       values(1000,'SR-LATER',0,0,1,date('now','localtime'),date('now','localtime'),'管理员')"
click 257 55
shot query_list
# The condition box of the search bar; 模糊查询 is the chosen field.
click 528 139
xdotool type --delay 50 "$code"
old=$(before)
xdotool key Return
settled "$old" || fail "the search did not run"
shot query_found
# The first row of the list opens the bill for editing.
xdotool mousemove --sync 460 203 click --repeat 2 --delay 80 1
wait_until window_named "修改单据" || fail "the edit window did not open"
settled "" || fail "the edit window did not settle"
shot edit_bill
xdotool key ctrl+a
xdotool type --delay 50 "999"
xdotool key alt+s
wait_until answers "select count(*) from ss_sale where billcode='$code' and t_amt=999" 1 ||
  fail "the bill found by the search was not the one edited"
[ "$(query "select count(*) from ss_sale where billcode='SR-LATER' and t_amt=1")" = 1 ] || fail "the other bill changed"
echo "saved $code, found it by its code, edited it to 999"
