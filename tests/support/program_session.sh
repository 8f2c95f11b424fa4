# Shared steps of the tests that drive the built program under Xvfb; sourced by
# them after they started the program as $pid with its log at
# $ZORAVIN_APPBASEDIR.log.

# Polls a condition every 100 ms for at most 30 s.
wait_until() {
  for _ in $(seq 300); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# A condition for wait_until: asked anew on every poll.
windows_at_most() { test "$(visible_windows)" -le "$1"; }
window_named() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
# Says what went wrong, shows the program's log and ends the test; a script may
# define on_failure (a screenshot, say) before it calls this.
fail() {
  echo "$1"
  if declare -F on_failure >/dev/null; then on_failure; fi
  cat "$ZORAVIN_APPBASEDIR.log"
  exit 1
}

# Logs in as the factory administrator with the keyboard, as the README tells a
# new user: open the operator list, pick 管理员, leave the password empty, log
# in, put the company prompt of a new installation off for later. Returns when
# the main window shows.
login_as_administrator() {
  wait_until window_named "系统登录" || fail "no login dialog"
  local login
  login=$(xdotool search --onlyvisible --name "^系统登录\$" | head -1)
  xdotool windowfocus --sync "$login"
  shown=$(visible_windows)
  # Keys are ignored while the dialog prepares behind its wait overlay: press
  # the down arrow until the operator list drops down.
  list_open() {
    xdotool key Down
    for _ in $(seq 10); do [ "$(visible_windows)" -gt "$shown" ] && return 0; sleep 0.1; done
    return 1
  }
  wait_until list_open || fail "the operator list did not open"
  xdotool key Return   # picks the first operator of the list: 管理员
  wait_until windows_at_most "$shown" || fail "the list did not close"
  xdotool key Return   # to the password box, left empty
  xdotool key Return   # 登录(&O)

  # A new installation still carries the factory company name: the
  # administrator is asked for the company information first; "下次再说" (Esc)
  # goes on.
  wait_until window_named "请填写您的公司或个人信息" || fail "no company prompt"
  local prompt
  prompt=$(xdotool search --onlyvisible --name "^请填写您的公司或个人信息\$" | head -1)
  xdotool windowfocus --sync "$prompt"
  dismissed() { xdotool key Escape; sleep 0.2; ! window_named "请填写您的公司或个人信息"; }
  wait_until dismissed || fail "the company prompt did not close"

  wait_until window_named "Zoravin出纳记账管理软件26.1" || fail "no main window"
}
