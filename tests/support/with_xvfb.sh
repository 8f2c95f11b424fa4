#!/bin/sh
# Runs a command under an X server of its own. The server picks a free display
# itself and says which (-displayfd), so two servers starting at the same
# moment, of this project's tests or of any other program on the machine,
# never take the same number, and a client never reaches another's server.
# Usage: with_xvfb.sh "<server arguments>" command [arguments...]
set -eu
server_args=$1
shift
dir=$(mktemp -d)
server=
finish() {
  [ -z "$server" ] || { kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; }
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP
mkfifo "$dir/display"
# shellcheck disable=SC2086
Xvfb -displayfd 3 -nolisten tcp $server_args 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
number=
read -r number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "the X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
rc=0
DISPLAY=:$number "$@" || rc=$?
exit "$rc"
