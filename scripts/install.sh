#!/bin/sh
# Installs a build of the program for every account of the machine:
#
#   sudo scripts/install.sh --build build [--prefix /opt/zoravin-cashier] [--group zoravin-cashier]
#
# copies bin/ and share/zoravin-cashier/ into the prefix and gives the
# installation's settings (share/zoravin-cashier/install.ini: the database
# password, the keys) to the group, mode 0640: an account reads them only as a
# member of the group. The group is created when missing. An install.ini already
# in the prefix is the installation's own and is kept as it is, only given to
# the group. Each cashier's account is then added once with
#
#   sudo usermod -aG zoravin-cashier <account>
#
# and logs in again; every account keeps its own data folder.
set -eu

app=zoravin-cashier
build="" prefix="/opt/$app" group="$app"
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --prefix) prefix=$2; shift 2 ;;
    --group) group=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
[ -n "$build" ] || { echo "usage: $0 --build DIR [--prefix DIR] [--group NAME]" >&2; exit 2; }
[ -x "$build/bin/$app" ] || { echo "no program at $build/bin/$app" >&2; exit 1; }
[ -f "$build/share/$app/install.ini" ] || { echo "no factory files at $build/share/$app" >&2; exit 1; }

if ! getent group "$group" >/dev/null; then
  groupadd --system "$group"
fi

share="$prefix/share/$app"
mkdir -p "$prefix/bin" "$share"
chmod 0755 "$prefix" "$prefix/bin" "$prefix/share" "$share"
kept=""
if [ -f "$share/install.ini" ]; then
  kept=$(mktemp)
  cp -p "$share/install.ini" "$kept"
fi
cp "$build/bin/$app" "$prefix/bin/$app.new" && mv -f "$prefix/bin/$app.new" "$prefix/bin/$app"
chmod 0755 "$prefix/bin/$app"
(cd "$build/share/$app" && find . -type f ! -name install.ini) | while IFS= read -r f; do
  mkdir -p "$share/$(dirname "$f")"
  cp "$build/share/$app/$f" "$share/$f"
  chmod 0644 "$share/$f"
done
if [ -n "$kept" ]; then
  mv -f "$kept" "$share/install.ini"
else
  cp "$build/share/$app/install.ini" "$share/install.ini"
fi
chown "root:$group" "$share/install.ini"
chmod 0640 "$share/install.ini"
echo "installed into $prefix; install.ini is readable by the group $group"
echo "add each cashier's account with: usermod -aG $group <account>  (then log in again)"
