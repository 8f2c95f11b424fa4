#!/bin/sh
# Installs a build of the program for every account of the machine:
#
#   sudo scripts/install.sh --build build [--prefix /opt/zoravin-cashier] [--group zoravin-cashier]
#   sudo scripts/install.sh --uninstall [--prefix /opt/zoravin-cashier]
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
#
# The desktop entry (share/applications/zoravin-cashier.desktop) and the icon
# (share/icons/hicolor/scalable/apps/zoravin-cashier.svg) go under the prefix
# too. When the prefix's share/ is not a folder the desktop's menus read, the
# two are also put into the menus' folder: the first folder of
# $XDG_DATA_DIRS (/usr/local/share when unset), which every account's menus
# read (root's own ~/.local/share for a prefix in root's home). An entry
# there that starts another installation's program is kept as it is; the
# menus' folder lists the installations that put their entry there
# (applications/zoravin-cashier.installations), and the uninstall of the one
# the menus start puts in the entry of another one still there.
#
# It runs as root (sudo), and never in another account's home, nor where
# another account could have put a link in place of what root writes, gives
# to the group or removes, or a file that every cashier's new data folder
# would take as the installation's: every folder on the prefix's path and on
# the menus' folder's path, and every folder, file and spare name it writes
# (the whole share folder), is root's and no other account can write in it,
# or the install is refused before anything is written. Files are written
# under a spare name removed first and made new, then renamed into place.
# Every folder it makes or reuses in the prefix and every file it puts there
# gets its own mode (folders and the program 0755, the factory files 0644)
# whatever the umask. The installation's share folder is never an account's
# data folder: a layout where it would be one (a prefix of ~/.local puts it at
# ~/.local/share/zoravin-cashier, the default data folder), or a folder
# holding what only a data folder holds (a book kept by a restore or a repair
# too, or a book holding records), is refused before anything is written. A
# factory book of an older build (no factory.sha256 lists it) is told by what
# it is, with the sqlcipher tool: it opens with the installation's key and
# holds no bill, invoice or operation log row. --uninstall removes what an
# install put there, the folders it made too (share/zoravin-cashier/
# installed-folders), and leaves every account's data folder as it is.
set -eu

app=zoravin-cashier
build="" prefix="/opt/$app" group="$app" uninstall=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --prefix) prefix=$2; shift 2 ;;
    --group) group=$2; shift 2 ;;
    --uninstall) uninstall=1; shift ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
if [ "$uninstall" -eq 0 ] && [ -z "$build" ]; then
  echo "usage: $0 --build DIR [--prefix DIR] [--group NAME] | --uninstall [--prefix DIR]" >&2
  exit 2
fi
if [ "$(id -u)" != 0 ]; then
  echo "refused: the install runs as root (sudo $0 ...): the installation and install.ini become root's" >&2
  exit 1
fi
resources=$(cd "$(dirname "$0")/../resources/desktop" && pwd)
# shellcheck source=scripts/install-checks.sh
. "$(cd "$(dirname "$0")" && pwd)/install-checks.sh"
umask 022
prefix=$(realpath -m "$prefix")
[ -z "$build" ] || build=$(realpath -m "$build")
share="$prefix/share/$app"
entry="share/applications/$app.desktop"
icon="share/icons/hicolor/scalable/apps/$app.svg"

# The account whose home folder holds the path $1, as "uid:gid home": the
# home is a folder of its own, the deepest one when homes nest; empty for a
# path outside every home.
home_account() {
  getent passwd | while IFS=: read -r _ _ uid gid _ home _; do
    [ -n "$home" ] && [ "$home" != / ] && [ -d "$home" ] || continue
    [ "$(stat -c %u "$home")" = "$uid" ] || continue
    home=$(realpath -m "$home")
    case "$1/" in "$home/"*) printf '%s %s:%s %s\n' "${#home}" "$uid" "$gid" "$home" ;; esac
  done | sort -n | tail -1 | cut -d' ' -f2-
}
account=$(home_account "$prefix")
owner_of_home=${account%% *}
home=${account#* }
# Root never installs into, or removes from, another account's home: that
# account may put a link in place of any file or folder there before or while
# root writes, and root would then write, give away or delete a file of its
# choosing (/etc/shadow through install.ini, another installation's share).
if [ -n "$account" ] && [ "${owner_of_home%%:*}" != 0 ]; then
  echo "refused: $prefix lies in the home folder $home of another account, which could make root write or delete other files there" >&2
  if [ "$uninstall" -eq 1 ]; then
    echo "that account removes its copy itself (rm -r \"$prefix\" and its menu entry in ~/.local/share/applications)" >&2
  else
    echo "install into a prefix outside every home (the default /opt/$app) and let the account join the group $group" >&2
  fi
  exit 1
fi

# The folder the desktop's menus read entries and icons from, when the
# prefix's own share/ is not one of them; empty when it is. A copy under an
# account's home shows in that account's menus alone.
menu_folder() {
  if [ -n "$account" ]; then
    [ "$home/.local/share" = "$prefix/share" ] || printf '%s\n' "$home/.local/share"
    return 0
  fi
  dirs="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
  for d in $(printf '%s' "$dirs" | tr ':' ' '); do
    [ "$(realpath -m "$d")" != "$prefix/share" ] || return 0
  done
  realpath -m "${dirs%%:*}"
}
# Who the menus' folders and copies belong to: the home's account, or root.
menu_owner=${owner_of_home:-0:0}

# Tells the desktop's caches that the entries or icons of these share folders
# changed; a missing tool is no fault.
refresh_menus() {
  for d in "$@"; do
    if command -v update-desktop-database >/dev/null; then
      update-desktop-database -q "$d/applications" 2>/dev/null || true
    fi
    if command -v gtk-update-icon-cache >/dev/null; then
      gtk-update-icon-cache -q -t "$d/icons/hicolor" 2>/dev/null || true
    fi
    # The caches in an account's menus are the account's, as the folders are.
    [ "$d" != "${menu:-}" ] || for f in "$d/applications/mimeinfo.cache" "$d/icons/hicolor/icon-theme.cache"; do
      [ ! -f "$f" ] || chown "$menu_owner" "$f"
    done
  done
}

# The Exec value that starts the program at $1: one quoted argument, with the
# quoting of the desktop-entry rules and the escapes of a string value.
exec_value() {
  printf '"%s"' "$(printf '%s' "$1" | sed 's/[\\"`$]/\\&/g; s/%/%%/g; s/\\/\\\\/g')"
}

menu=$(menu_folder)
# The menus' folder whose entry starts one of the installations, and the list
# of the installations that put theirs there: when the one listed goes, the
# entry of another one still there takes its place.
menus=${menu:-$prefix/share}
installations="$menus/applications/$app.installations"
shown="$menus/applications/$app.desktop"
shown_icon="$menus/icons/hicolor/scalable/apps/$app.svg"
# What this run made (the folders) and the copies it reads, private to it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
: > "$work/made"
case $prefix in *"
"*) echo "refused: the prefix holds a line break" >&2; exit 1 ;; esac

# Writes standard input into file $1 with mode $2: into a spare name that is
# removed first and made new (never through what stood there), then renamed
# over $1.
write_file() {
  rm -f "$1.new" && (set -C && cat > "$1.new") && chmod "$2" "$1.new" && mv -fT "$1.new" "$1"
}
# Copies file $1 to $2 with mode $3; a copy that fails (a full disk) leaves $2
# as it was and nothing beside it.
put_file() {
  write_file "$2" "$3" < "$1" || stopped_at "$2"
}
# Ends an install that could not write file $1.
stopped_at() {
  rm -f "$1.new"
  echo "stopped: $1 was not replaced; the files before it are the new ones, the rest are as they were" >&2
  echo "mend the cause above and run the install again" >&2
  exit 1
}

# The other installations listed for these menus that are still there.
other_installations() {
  grep -vxF "$prefix" "$installations" 2>/dev/null | while IFS= read -r other; do
    [ ! -e "$other/bin/$app" ] || printf '%s\n' "$other"
  done
}
# The installation whose entry and icon go into the menus once this one's
# left them: the first one listed that is still there and that root trusts.
next_listed() {
  other_installations | while IFS= read -r other; do
    [ -x "$other/bin/$app" ] && [ -f "$other/$entry" ] && [ -f "$other/$icon" ] || continue
    [ -z "$(home_account "$other")" ] || continue
    [ -z "$(prefix="$other" share="$other/share/$app" menu="" installation_distrust | head -1)" ] || continue
    printf '%s\n' "$other"
    break
  done
}

if [ "$uninstall" -eq 1 ]; then
  [ -e "$prefix/bin/$app" ] || [ -d "$share" ] || { echo "no installation at $prefix" >&2; exit 1; }
  refuse_distrust
  refuse_data_folder "removing it would delete its book"
  # The folders the install made, read before its share folder goes.
  made=$(cat "$share/installed-folders" 2>/dev/null || true)
  listed=$(sed -n 's/^TryExec=//p' "$shown" 2>/dev/null | head -1)
  rm -f "$prefix/bin/$app" "$prefix/$entry" "$prefix/$icon"
  rm -rf "$share"
  # The menus' copies go only when they start this installation's program.
  if [ -n "$menu" ] && [ "$listed" = "$prefix/bin/$app" ]; then
    rm -f "$shown" "$shown_icon"
  fi
  if [ -f "$installations" ]; then
    other_installations | write_file "$installations" 0644 || true
  fi
  # Another installation that the menus did not list while this one was
  # there is listed now.
  next=""
  if [ "$listed" = "$prefix/bin/$app" ] && [ ! -e "$shown" ]; then
    next=$(next_listed)
    if [ -n "$next" ]; then
      put_file "$next/$entry" "$shown" 0644
      put_file "$next/$icon" "$shown_icon" 0644
    fi
  fi
  [ -s "$installations" ] || rm -f "$installations"
  # The folders the install made go once empty, the deepest first, and so do
  # those of a prefix of its own (as the default one, also when an older
  # install made it); the folders of a shared prefix (/usr/local) stay.
  {
    printf '%s\n' "$made"
    if [ "$(basename "$prefix")" = "$app" ]; then
      for d in bin share/applications share/icons/hicolor/scalable/apps share/icons/hicolor/scalable \
        share/icons/hicolor share/icons share ""; do
        printf '%s\n' "$prefix${d:+/$d}"
      done
    fi
  } | grep '^/' | awk '{ print length($0) " " $0 }' | sort -rn | cut -d' ' -f2- | while IFS= read -r d; do
    rmdir "$d" 2>/dev/null || true
  done
  refresh_menus "$menus"
  echo "removed the installation at $prefix; every account's data folder is kept as it is"
  if [ -n "$next" ]; then
    echo "the menus now list the installation at $next ($shown)"
  fi
  exit 0
fi

[ -x "$build/bin/$app" ] || { echo "no program at $build/bin/$app" >&2; exit 1; }
[ -f "$build/share/$app/install.ini" ] || { echo "no factory files at $build/share/$app" >&2; exit 1; }
refuse_distrust
refuse_data_folder "an install would replace its book with the factory one"

if ! getent group "$group" >/dev/null; then
  groupadd --system "$group"
fi

# Makes folder $2 and the missing ones above it, each with mode 0755 and the
# owner $1, and notes each one it made; folders already there stay as they
# are. A folder made meanwhile by another account fails the mkdir.
make_path() {
  [ -d "$2" ] || {
    make_path "$1" "$(dirname "$2")" && mkdir "$2" && chmod 0755 "$2" && chown "$1" "$2" \
      && printf '%s\n' "$2" >> "$work/made"
  }
}
# A folder of the installation: made or reused, it is root's with mode 0755
# whatever mode it was given since.
make_folder() {
  make_path 0:0 "$1"
  chown 0:0 "$1"
  chmod 0755 "$1"
}

make_path "${owner_of_home:-0:0}" "$(dirname "$prefix")"
make_folder "$prefix"
for d in bin share "share/$app" share/applications share/icons share/icons/hicolor \
  share/icons/hicolor/scalable share/icons/hicolor/scalable/apps; do
  make_folder "$prefix/$d"
done
put_file "$build/bin/$app" "$prefix/bin/$app" 0755
(cd "$build/share/$app" && find . -mindepth 1 -type d -printf '%P\n') | while IFS= read -r d; do
  make_folder "$share/$d"
done
(cd "$build/share/$app" && find . -type f ! -name install.ini -printf '%P\n') | while IFS= read -r f; do
  put_file "$build/share/$app/$f" "$share/$f" 0644
done
# The installation's settings stay as they are; a first install gets the
# factory ones, readable by the group alone from the moment they are in place.
if [ ! -f "$share/install.ini" ]; then
  put_file "$build/share/$app/install.ini" "$share/install.ini" 0600
fi
chown "root:$group" "$share/install.ini"
chmod 0640 "$share/install.ini"

# The desktop entry starts the installed program; the menus find it by its name.
sed -e "s|@EXEC@|$(exec_value "$prefix/bin/$app" | sed 's/[|&\\]/\\&/g')|" \
  -e "s|@TRYEXEC@|$(printf '%s' "$prefix/bin/$app" | sed 's/[|&\\]/\\&/g')|" \
  "$resources/$app.desktop.in" > "$work/entry" || stopped_at "$prefix/$entry"
put_file "$work/entry" "$prefix/$entry" 0644
put_file "$resources/$app.svg" "$prefix/$icon" 0644
# The menus' entry of another installation (its TryExec names another program
# that is there) stays: the menus start that one, this one starts from its own.
# In the machine's menus an entry that starts a program under a home is no
# installation's: the account could put any program in its place.
listed=1
other=$(sed -n 's/^TryExec=//p' "$shown" 2>/dev/null | head -1)
if [ -n "$menu" ] && [ -n "$other" ] && [ "$other" != "$prefix/bin/$app" ] && [ -x "$other" ] \
  && { [ -n "$account" ] || [ -z "$(home_account "$other")" ]; }; then
  echo "kept: $shown starts $other, another installation; this one's entry is $prefix/$entry"
  listed=0
elif [ -n "$menu" ]; then
  for d in applications icons icons/hicolor icons/hicolor/scalable icons/hicolor/scalable/apps; do
    if [ -n "$account" ]; then make_path "$menu_owner" "$menu/$d"; else make_folder "$menu/$d"; fi
  done
  put_file "$prefix/$entry" "$shown" 0644
  put_file "$prefix/$icon" "$shown_icon" 0644
  chown "$menu_owner" "$shown" "$shown_icon"
fi
# This installation among those that put their entry into these menus.
{ other_installations; printf '%s\n' "$prefix"; } > "$work/installations"
put_file "$work/installations" "$installations" 0644
# The folders made for this installation, for its uninstall.
{ cat "$share/installed-folders" 2>/dev/null || true; cat "$work/made"; } | awk '!seen[$0]++' > "$work/folders"
put_file "$work/folders" "$share/installed-folders" 0644
echo "installed into $prefix; install.ini is readable by the group $group"
echo "add each cashier's account with: usermod -aG $group <account>  (then log in again)"
if [ "$listed" = 1 ]; then
  refresh_menus "$menus"
  echo "the desktop entry is $menus/applications/$app.desktop (the menus list it under Office)"
fi
