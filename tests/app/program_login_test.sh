#!/usr/bin/env bash
# Starts the built program on a fresh data folder under Xvfb and logs in as the
# factory administrator with the keyboard, as the README tells a new user: open
# the operator list, pick 管理员, leave the password empty, log in, put the
# company prompt off for later. Passes when the main window appears. Usage: program_login_test.sh <program>
set -euo pipefail
program=$1

if [ -z "${PROGRAM_TEST_INNER:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/run"
  export ZORAVIN_APPBASEDIR=$work/data XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/home
  export XDG_CONFIG_HOME=$work/config PROGRAM_TEST_INNER=1
  unset QT_QPA_PLATFORM
  xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$program"
  # The first start laid the data folder out from the install folder.
  for f in TP_datacfg26.1.mdb TP_gridcfg26.1.mdb TP_updatecfg26.1.mdb; do
    [ -f "$ZORAVIN_APPBASEDIR/$f" ] || { echo "not seeded: $f"; exit 1; }
  done
  exit 0
fi

"$program" > "$ZORAVIN_APPBASEDIR.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Polls a condition every 100 ms for at most 30 s.
wait_until() {
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
window_named() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

wait_until window_named "系统登录" || { echo "no login dialog"; cat "$ZORAVIN_APPBASEDIR.log"; exit 1; }
login=$(xdotool search --onlyvisible --name "^系统登录\$" | head -1)
xdotool windowfocus --sync "$login"
shown=$(visible_windows)

# Keys are ignored while the dialog prepares behind its wait overlay: press the
# down arrow until the operator list drops down.
list_open() {
  xdotool key Down
  wait_until_short() { for _ in $(seq 10); do [ "$(visible_windows)" -gt "$shown" ] && return 0; sleep 0.1; done; return 1; }
  wait_until_short
}
wait_until list_open || { echo "the operator list did not open"; exit 1; }

xdotool key Return   # picks the first operator of the list: 管理员
wait_until test "$(visible_windows)" -le "$shown" || { echo "the list did not close"; exit 1; }
xdotool key Return   # to the password box, left empty
xdotool key Return   # 登录(&O)

# A new installation still carries the factory company name: the administrator
# is asked for the company information first; "下次再说" (Esc) goes on.
wait_until window_named "请填写您的公司或个人信息" || { echo "no company prompt"; cat "$ZORAVIN_APPBASEDIR.log"; exit 1; }
prompt=$(xdotool search --onlyvisible --name "^请填写您的公司或个人信息\$" | head -1)
xdotool windowfocus --sync "$prompt"
dismissed() { xdotool key Escape; sleep 0.2; ! window_named "请填写您的公司或个人信息"; }
wait_until dismissed || { echo "the company prompt did not close"; exit 1; }

wait_until window_named "Zoravin出纳记账管理软件26.1" || { echo "no main window"; cat "$ZORAVIN_APPBASEDIR.log"; exit 1; }
echo "logged in as 管理员; main window shown"
