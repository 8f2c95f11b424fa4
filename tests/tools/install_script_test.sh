#!/usr/bin/env bash
# The install script: every folder and file with its own mode and root as its
# owner under any umask, so that a cashier's first start gets every factory
# file; a desktop entry the validator passes and an icon, in the menus' folder
# too, never over another installation's and for a copy under a home in that
# account's menus only; an install or an uninstall that never writes into a
# data folder, nor where another account could have put a link; an install
# over the installation of an older build; an uninstall that leaves every
# account's data folder as it is, removes the folders the install made and
# gives the menus to another installation still there.
set -euo pipefail
script=$1
build=$2
# An X server of its own for the cashier's starts (it picks its own display).
with_xvfb="$(cd "$(dirname "$0")" && pwd)/../support/with_xvfb.sh"
[ "$(id -u)" = 0 ] || { echo "the install script installs as root"; exit 77; }
for tool in desktop-file-validate setpriv Xvfb xdotool sqlcipher unshare; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
app=zoravin-cashier
# The group and the account are this run's own (another run of this test may
# go on at the same time on the machine); those of a run that was killed go.
group=zoravin-it-$$
account=zoravin-ia-$$
cleanup_group() {
  getent passwd "$account" >/dev/null && userdel "$account" || true
  getent group "$group" >/dev/null && groupdel "$group" || true
}
trap 'rm -rf "$work"; cleanup_group' EXIT
for left in $(getent passwd | cut -d: -f1 | grep -x 'zoravin-ia-[0-9]*'; getent group | cut -d: -f1 | grep -x 'zoravin-it-[0-9]*'); do
  kill -0 "${left##*-}" 2>/dev/null && continue
  if getent passwd "$left" >/dev/null; then userdel "$left" || true; else groupdel "$left" || true; fi
done
mkdir home menus
# This account's data home and the menus' folder belong to the test.
# Installs that never start the program take a small one in its place.
small="$work/small-build"
mkdir -p "$small/bin" "$small/share" && printf '#!/bin/sh\n' > "$small/bin/$app" && chmod 0755 "$small/bin/$app"
cp -r "$build/share/$app" "$small/share/"
install_as_root() { HOME=$work/home XDG_DATA_HOME= XDG_DATA_DIRS=$work/menus sh "$script" --group "$group" "$@"; }

# A per-user prefix whose share folder is this account's default data folder,
# with a book in it: refused before anything is written, the book kept.
mkdir -p home/.local/share/$app
cp "$build/share/$app/TP_datacfg26.1.mdb" home/.local/share/$app/
echo "five bills" >> home/.local/share/$app/TP_datacfg26.1.mdb
cp home/.local/share/$app/TP_datacfg26.1.mdb book-before
if install_as_root --build "$build" --prefix "$work/home/.local" > local.txt 2>&1; then
  fail "installed into the data folder: $(cat local.txt)"
fi
grep -q "refused: $work/home/.local/share/$app is (or holds, or lies in) the data folder" local.txt || fail "$(cat local.txt)"
cmp -s home/.local/share/$app/TP_datacfg26.1.mdb book-before || fail "the book was replaced"
[ ! -e home/.local/bin ] || fail "the program was installed"
# The same folder that another data home uses (the program made config.ini there).
printf '[Other]\n' > home/.local/share/$app/config.ini
if HOME=/nonexistent XDG_DATA_DIRS=$work/menus sh "$script" --group "$group" --build "$build" \
  --prefix "$work/home/.local" > local2.txt 2>&1; then
  fail "installed into a folder holding config.ini: $(cat local2.txt)"
fi
grep -q "holds config.ini" local2.txt || fail "$(cat local2.txt)"
cmp -s home/.local/share/$app/TP_datacfg26.1.mdb book-before || fail "the book was replaced"

# The whole state of a folder: every entry with its owner and mode, every
# file with its checksum.
state() { (cd "$1" && find . -printf '%p %U %m\n' | sort && find . -type f -exec sha256sum {} + | sort); }

# A prefix inside this account's data folder: its share folder lies in the
# data folder. The install writes nothing there, and the uninstall of an
# installation found there removes nothing.
mkdir -p acct-data && cp home/.local/share/$app/TP_datacfg26.1.mdb acct-data/
inside="$work/acct-data/programs"
if ZORAVIN_APPBASEDIR=$work/acct-data install_as_root --build "$build" --prefix "$inside" > inside.txt 2>&1; then
  fail "installed into a data folder: $(cat inside.txt)"
fi
grep -qF "refused: $inside/share/$app is (or holds, or lies in) the data folder $work/acct-data;" inside.txt \
  || fail "$(cat inside.txt)"
[ ! -e "$inside" ] || fail "written into the data folder: $(find "$inside")"
mkdir -p "$inside/bin" "$inside/share/$app/Print" && echo "a program" > "$inside/bin/$app"
echo "a style of the account" > "$inside/share/$app/Print/mine.fr3"
state acct-data > inside-before.txt
if ZORAVIN_APPBASEDIR=$work/acct-data install_as_root --uninstall --prefix "$inside" > uninside.txt 2>&1; then
  fail "removed from a data folder: $(cat uninside.txt)"
fi
grep -qF "refused: $inside/share/$app is (or holds, or lies in) the data folder $work/acct-data;" uninside.txt \
  || fail "$(cat uninside.txt)"
state acct-data | cmp -s - inside-before.txt || fail "the data folder changed: $(find acct-data)"

# A share folder holding what only a data folder holds, even without its
# settings and error logs: the backups' work folder and archives, a book's
# log, a book that is not the factory one (beside the factory books'
# checksums, or alone), a book kept by a restore, a repair or the start's
# damaged-book window. The install and the uninstall refuse it, and nothing
# in it changes.
for mark in T_Zip 自动备份数据 book-log changed-book book-alone 恢复前_ 修复前_ 损坏_; do
  p="$work/data-as-share/$mark"
  s="$p/share/$app"
  mkdir -p "$s" && cp -r "$build/share/$app/." "$s/"
  case $mark in
    T_Zip | 自动备份数据) mkdir "$s/$mark" && echo "an exit backup" > "$s/$mark/20261227180000.zip" ;;
    book-log) echo "rows of the log" > "$s/TP_datacfg26.1.mdb-wal" ;;
    changed-book) echo "five bills" >> "$s/TP_datacfg26.1.mdb" ;;
    book-alone) rm "$s/factory.sha256" && echo "five bills" >> "$s/TP_datacfg26.1.mdb" ;;
    *_) echo "a kept book" > "$s/TP_datacfg26.1.mdb.${mark}20261227180000" ;;
  esac
  state "$p" > mark-before.txt
  if install_as_root --build "$build" --prefix "$p" > mark.txt 2>&1; then fail "$mark: installed over: $(cat mark.txt)"; fi
  grep -qF "refused: $s holds" mark.txt || fail "$mark: $(cat mark.txt)"
  if install_as_root --uninstall --prefix "$p" > mark.txt 2>&1; then fail "$mark: removed: $(cat mark.txt)"; fi
  grep -qF "refused: $s holds" mark.txt || fail "$mark: uninstall: $(cat mark.txt)"
  state "$p" | cmp -s - mark-before.txt || fail "$mark: the folder changed"
done

# The installation of an older build: its factory books differ from this
# build's (they were made on another day) and it has no factory.sha256. The
# install tells them by what they are (the installation's, opening with its
# key, holding no records) and puts this build's in their place; a book there
# that holds a bill, an invoice or an operation log row is refused by the
# install and the uninstall, named, and nothing changes.
key=$(sed -n 's/^DbPassword=//p' "$build/share/$app/install.ini")
book_sql() { { printf "PRAGMA key='%s';\nPRAGMA cipher_page_size = 4096;\n" "$key"; cat; } | sqlcipher -batch -bail "$1" > /dev/null; }
older="$work/older/$app"
install_as_root --build "$small" --prefix "$older" > older.txt 2>&1 || fail "$(cat older.txt)"
rm "$older/share/$app/factory.sha256"
for b in TP_datacfg26.1.mdb TP_gridcfg26.1.mdb TP_updatecfg26.1.mdb; do
  echo "CREATE TABLE t_older(x); DROP TABLE t_older;" | book_sql "$older/share/$app/$b" || fail "changing $b"
  ! cmp -s "$older/share/$app/$b" "$build/share/$app/$b" || fail "$b did not change"
done
cp -a "$older/share/$app" older-share
for records in ss_sale:bills ss_invoicebill:invoices xt_log:operation_log_rows; do
  rm -rf "$older/share/$app" && cp -a older-share "$older/share/$app"
  echo "INSERT INTO ${records%%:*} DEFAULT VALUES;" | book_sql "$older/share/$app/TP_datacfg26.1.mdb" || fail "$records"
  state "$older/share" > older-before.txt
  if install_as_root --build "$small" --prefix "$older" > older.txt 2>&1; then fail "$records: installed over"; fi
  : > unolder.txt
  if [ "$records" = ss_sale:bills ] && install_as_root --uninstall --prefix "$older" > unolder.txt 2>&1; then
    fail "$records: removed"
  fi
  for out in older.txt unolder.txt; do
    [ -s "$out" ] || continue
    grep -F "holds the book TP_datacfg26.1.mdb, which holds records (" "$out" | grep -qF "$(echo "${records#*:}" | tr _ ' '): 1" \
      || fail "$records: $(cat "$out")"
  done
  state "$older/share" | cmp -s - older-before.txt || fail "$records: the installation changed"
done
rm -rf "$older/share/$app" && cp -a older-share "$older/share/$app"
install_as_root --build "$small" --prefix "$older" > over.txt 2>&1 || fail "over an older installation: $(cat over.txt)"
(cd "$build/share/$app" && find . -type f ! -name install.ini) | while IFS= read -r f; do
  cmp -s "$older/share/$app/$f" "$build/share/$app/$f" || fail "over an older installation: $f is not the new one"
done
install_as_root --uninstall --prefix "$older" > unolder.txt 2>&1 || fail "$(cat unolder.txt)"
rm -rf "$work/older" older-share

# Only root installs: the installation and install.ini become root's.
if setpriv --reuid=nobody --regid=nogroup --clear-groups sh "$script" --group "$group" --build "$build" \
  --prefix "$work/by-nobody" > nobody.txt 2>&1; then
  fail "installed as another account: $(cat nobody.txt)"
fi
grep -qF "sudo" nobody.txt || fail "$(cat nobody.txt)"
[ ! -e "$work/by-nobody" ] || fail "written: $(find "$work/by-nobody")"

# An account with a home of its own.
useradd --no-create-home --home-dir "$work/acct" --shell /usr/sbin/nologin "$account"
mkdir acct && chown "$account:" acct

# A prefix where another account could have put links or files: its folder
# made by that account beforehand (links at the program's spare name, at
# install.ini and at a style's spare name, and a style of its own), a folder
# of that account above it, a style of that account in a prefix of root's, a
# style folder or a style of root's that every account can write in. The install and the uninstall
# refuse it naming what is not root's alone, and nothing changes there nor in
# the files the links lead to.
echo "a root secret" > root-secret && echo "another root secret" > root-secret2 && chmod 0600 root-secret root-secret2
echo "the account's own file" > their-file && chown nobody:nogroup their-file
secrets() { stat -c '%n %U %G %a' root-secret root-secret2 their-file && sha256sum root-secret root-secret2 their-file; }
for plant in their-prefix their-parent their-style open-folder open-style; do
  p="$work/planted/$plant/zc5"
  s="$p/share/$app"
  mkdir -p "$p/bin" "$s/Print"
  case $plant in
    their-prefix)
      ln -s "$work/their-file" "$p/bin/$app.new"
      ln -s "$work/root-secret" "$s/install.ini"
      ln -s "$work/root-secret2" "$s/Print/ss_sale_s1.fr3.new"
      echo "a style of the account" > "$s/Print/extra.fr3"
      chown -hR nobody:nogroup "$p"
      named="$p belongs to the account nobody" ;;
    their-parent) chown nobody:nogroup "$work/planted/$plant" && named="$work/planted/$plant belongs to the account nobody" ;;
    their-style) echo "a style" > "$s/Print/extra.fr3" && chown nobody "$s/Print/extra.fr3" \
      && named="$s/Print/extra.fr3 belongs to the account nobody" ;;
    open-folder) chmod 0777 "$s/Print" && named="every account can write in $s/Print" ;;
    open-style) echo "a style" > "$s/Print/extra.fr3" && chmod 0666 "$s/Print/extra.fr3" \
      && named="every account can write $s/Print/extra.fr3" ;;
  esac
  planted_before=$(state "$work/planted/$plant"; secrets)
  if install_as_root --build "$small" --prefix "$p" > planted.txt 2>&1; then fail "$plant: installed: $(cat planted.txt)"; fi
  grep -qF "refused: $named" planted.txt || fail "$plant: $(cat planted.txt)"
  if [ "$plant" = their-prefix ]; then
    if install_as_root --uninstall --prefix "$p" > planted.txt 2>&1; then fail "$plant: removed: $(cat planted.txt)"; fi
    grep -qF "refused: $named" planted.txt || fail "$plant: uninstall: $(cat planted.txt)"
  fi
  [ "$(state "$work/planted/$plant"; secrets)" = "$planted_before" ] || fail "$plant: changed: $(secrets; find "$p" -ls)"
done
rm -rf planted

# An install under umask 077 into a prefix with a blank, whose share folder
# root made beforehand with a mode of its own: every folder and file with its
# own mode and root as owner, the settings with the group's. The machine's
# menus hold an entry that starts a program under that account's home (as an
# earlier install of the account's copy left it): it is replaced.
prefix="$work/opt dir/$app"
mkdir -p "$prefix/share/$app" && chmod 0700 "$prefix/share/$app"
mkdir -p menus/applications acct/bin && printf '#!/bin/sh\n' > acct/bin/$app && chmod 0755 acct/bin/$app
printf '[Desktop Entry]\nType=Application\nTryExec=%s\n' "$work/acct/bin/$app" > menus/applications/$app.desktop
(umask 077 && install_as_root --build "$build" --prefix "$prefix") > opt.txt 2>&1 || fail "$(cat opt.txt)"
share="$prefix/share/$app"
# Every folder root's and 0755, every file root's.
owned() { [ -z "$(find "$prefix" \( -type d ! -perm 0755 \) -o ! -user root)" ] \
  || fail "$1: $(find "$prefix" \( -type d ! -perm 0755 \) -o ! -user root -ls)"; }
owned "first install"
[ "$(stat -c %a "$prefix/bin/$app")" = 755 ] || fail "program: $(stat -c %a "$prefix/bin/$app")"
[ -z "$(find "$prefix" -type f ! -perm 0644 ! -path "$prefix/bin/$app" ! -path "$share/install.ini")" ] \
  || fail "files: $(find "$prefix" -type f ! -perm 0644 -ls)"
[ "$(stat -c '%a %U %G' "$share/install.ini")" = "640 root $group" ] || fail "install.ini: $(stat -c '%a %U %G' "$share/install.ini")"
for d in Template Navigator Print Print_bak; do
  [ -n "$(ls "$share/$d")" ] || fail "$d is empty"
done

# A cashier's first start: the program, started as another account that is a
# member of the group, fills its new data folder with every factory file
# before its first window (the login dialog) shows. Then a factory folder the
# cashier cannot read (as an install under umask 077 used to leave it): the
# start says so in its first window and lays out no data folder at all,
# rather than one without print styles that is never filled again.
gid=$(getent group "$group" | cut -d: -f3)
mkdir -p cashier && chown nobody:nogroup cashier
setpriv --reuid=nobody --regid=nogroup --clear-groups mkdir -m 700 cashier/run
cat > first-start.sh <<'START'
# first-start.sh PROGRAM GID: starts PROGRAM as the cashier and waits for its
# first window; prints "window" or "no window".
account=$PWD/cashier
setpriv --reuid=nobody --regid=nogroup --groups="$2" env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
  HOME="$account" XDG_RUNTIME_DIR="$account/run" ZORAVIN_APPBASEDIR="$account/data" "$1" \
  > "$account/program.log" 2>&1 &
started=$!
said="no window"
for _ in $(seq 300); do
  if xdotool search --onlyvisible --pid "$started" > /dev/null 2>&1; then said=window; break; fi
  sleep 0.1
done
kill "$started" 2>/dev/null
wait "$started" 2>/dev/null
echo "$said"
START
export share
sh "$with_xvfb" "-ac -screen 0 800x600x24" sh -c '
  bash first-start.sh "$1" "$2" > readable.txt 2>&1
  cp -r cashier/data cashier-seeded 2>/dev/null
  rm -rf cashier/data
  chmod 0700 "$share/Print"
  bash first-start.sh "$1" "$2" > unreadable.txt 2>&1
  chmod 0755 "$share/Print"
' sh "$prefix/bin/$app" "$gid" || fail "the cashier's starts"
[ "$(cat readable.txt)" = window ] || fail "first start: $(cat readable.txt cashier/program.log)"
for d in Template Navigator Print Print_bak; do
  [ "$(cd "$share/$d" && find . -type f | sort)" = "$(cd "cashier-seeded/$d" 2>/dev/null && find . -type f | sort)" ] \
    || fail "the cashier's $d: $(ls -lR cashier-seeded 2>&1 | head -20)"
done
[ "$(cat unreadable.txt)" = window ] || fail "start on unreadable factory files: $(cat unreadable.txt cashier/program.log)"
[ ! -e cashier/data ] || fail "a data folder was laid out: $(find cashier/data | head)"
mv cashier-seeded cashier/data

# The desktop entry and the icon, under the prefix and in the menus' folder.
entry="$prefix/share/applications/$app.desktop"
icon="$prefix/share/icons/hicolor/scalable/apps/$app.svg"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qxF "Exec=\"$prefix/bin/$app\"" "$entry" || fail "Exec: $(grep ^Exec "$entry")"
grep -qx "Icon=$app" "$entry" || fail "Icon: $(grep ^Icon "$entry")"
head -c 200 "$icon" | grep -q "<svg" || fail "no icon at $icon"
cmp -s "$entry" "menus/applications/$app.desktop" || fail "no entry in the menus' folder"
cmp -s "$icon" "menus/icons/hicolor/scalable/apps/$app.svg" || fail "no icon in the menus' folder"

# A second installation beside the first: the menus keep the first one's
# entry, and the second one's uninstall leaves that entry alone.
second="$work/srv/$app"
install_as_root --build "$small" --prefix "$second" > second.txt 2>&1 || fail "$(cat second.txt)"
cmp -s "$entry" "menus/applications/$app.desktop" \
  || fail "the menus' entry was replaced: $(grep ^TryExec "menus/applications/$app.desktop")"
grep -qF "menus/applications/$app.desktop starts $prefix/bin/$app" second.txt || fail "$(cat second.txt)"
install_as_root --uninstall --prefix "$second" > unsecond.txt 2>&1 || fail "$(cat unsecond.txt)"
[ ! -e "$second" ] || fail "left: $(find "$second")"
cmp -s "$entry" "menus/applications/$app.desktop" || fail "the second's uninstall removed the first one's entry"
cmp -s "$icon" "menus/icons/hicolor/scalable/apps/$app.svg" || fail "the second's uninstall removed the icon"

# A copy under another account's home is refused before anything is written,
# and so is its uninstall: that account could put a link in place of any file
# or folder root writes or removes there (install.ini over /etc/shadow).
rm -r acct/bin
own="$work/acct/.local/opt/$app"
mkdir -p "$own/share/$app" && chown -R "$account:" acct/.local
ln -s /etc/shadow "$own/share/$app/install.ini"
shadow_before=$(stat -c '%U:%G %a' /etc/shadow)
listing() { find acct -printf '%p %u %m %l\n' | sort; }
acct_before=$(listing)
if install_as_root --build "$build" --prefix "$own" > own.txt 2>&1; then fail "installed into another account's home"; fi
grep -q "lies in the home folder" own.txt || fail "own: $(cat own.txt)"
if install_as_root --uninstall --prefix "$own" > unown.txt 2>&1; then fail "uninstalled in another account's home"; fi
grep -q "removes its copy itself" unown.txt || fail "unown: $(cat unown.txt)"
[ "$(stat -c '%U:%G %a' /etc/shadow)" = "$shadow_before" ] || fail "/etc/shadow changed: $(stat -c '%U:%G %a' /etc/shadow)"
[ "$(listing)" = "$acct_before" ] || fail "the home changed: $(listing)"
[ ! -e "acct/.local/share/applications/$app.desktop" ] || fail "an entry in the account's menus"
cmp -s "$entry" "menus/applications/$app.desktop" || fail "the refused install changed the machine's entry"
rm -rf acct/.local

# A new version over it keeps the installation's settings, and gives the
# folders changed since (bin/ made 0700 by hand, a style folder opened to
# root's group) 0755 again.
printf '[Install]\nDbPassword=mine\n' > "$share/install.ini"
chmod 0700 "$prefix/bin" && chmod 0775 "$share/Print"
install_as_root --build "$build" --prefix "$prefix" > again.txt 2>&1 || fail "$(cat again.txt)"
owned "second install"
grep -q "DbPassword=mine" "$share/install.ini" || fail "install.ini replaced"
# A file that cannot be written (the style folder's disk is full) stops the
# install there: the file stays as it was, no half-written copy lies beside
# it, and the message names it.
stuck="$share/Print/$(cd "$build/share/$app" && find . -type f -path './Print/*' -printf '%f\n' | head -1)"
export build prefix stuck script group work
unshare --mount sh -c '
  mount -t tmpfs -o size=64k,mode=0755 tmpfs "$(dirname "$stuck")" || exit 97
  echo "the old style" > "$stuck"
  head -c 1048576 /dev/zero > "$(dirname "$stuck")/filler" 2>/dev/null
  HOME=$work/home XDG_DATA_HOME= XDG_DATA_DIRS=$work/menus sh "$script" --group "$group" --build "$build" \
    --prefix "$prefix" > full.txt 2>&1 && exit 98
  [ "$(cat "$stuck")" = "the old style" ] || exit 96
  [ -z "$(find "$(dirname "$stuck")" -name "*.new")" ] || exit 95
' || code=$?
[ "${code:-0}" != 97 ] || fail "could not mount a tmpfs"
[ "${code:-0}" != 98 ] || fail "installed onto a full disk: $(cat full.txt)"
[ "${code:-0}" != 96 ] || fail "the file was changed"
[ "${code:-0}" = 0 ] || fail "left beside it ($code)"
grep -qF "stopped: $stuck was not replaced" full.txt || fail "full disk: $(cat full.txt)"
grep -q "DbPassword=mine" "$share/install.ini" || fail "install.ini replaced"

# The uninstall removes what the install put there; every data folder stays
# as it is, this account's and the cashier's. A second installation, into a
# folder shared with another program, kept this one's menu entry: the menus
# now list it, and the uninstall says so. Its own uninstall then removes the
# menus' entry and the folders its install made, and leaves the other
# program's.
two="$work/shared"
mkdir -p "$two/bin" && echo "another program" > "$two/bin/other-tool"
install_as_root --build "$small" --prefix "$two" > two.txt 2>&1 || fail "$(cat two.txt)"
grep -qF "kept: $work/menus/applications/$app.desktop starts $prefix/bin/$app" two.txt || fail "$(cat two.txt)"
cp -r cashier/data cashier-before
install_as_root --uninstall --prefix "$prefix" > uninstall.txt 2>&1 || fail "$(cat uninstall.txt)"
[ ! -e "$prefix" ] || fail "left: $(find "$prefix")"
cmp -s "$two/share/applications/$app.desktop" "menus/applications/$app.desktop" || fail "the second lost its menu entry"
cmp -s "$two/share/icons/hicolor/scalable/apps/$app.svg" "menus/icons/hicolor/scalable/apps/$app.svg" \
  || fail "the second lost its icon"
grep -qF "the menus now list the installation at $two" uninstall.txt || fail "$(cat uninstall.txt)"
diff -r cashier-before cashier/data > /dev/null || fail "the cashier's data folder changed"
cmp -s home/.local/share/$app/TP_datacfg26.1.mdb book-before || fail "this account's book changed"
install_as_root --uninstall --prefix "$two" > untwo.txt 2>&1 || fail "$(cat untwo.txt)"
[ "$(find "$two" | sort)" = "$(printf '%s\n' "$two" "$two/bin" "$two/bin/other-tool")" ] || fail "left: $(find "$two")"
[ -z "$(find menus -name "$app*")" ] || fail "left in the menus' folder: $(find menus -name "$app*")"
# An uninstall of a prefix whose share folder is a data folder removes nothing.
mkdir -p "$work/home/.local/bin" && cp "$build/bin/$app" "$work/home/.local/bin/"
if install_as_root --uninstall --prefix "$work/home/.local" > unlocal.txt 2>&1; then fail "removed a data folder"; fi
grep -q "removing it would delete its book" unlocal.txt || fail "uninstall: $(cat unlocal.txt)"
cmp -s home/.local/share/$app/TP_datacfg26.1.mdb book-before || fail "the book was removed"
echo "install script: ok"
