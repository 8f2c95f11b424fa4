#!/usr/bin/env bash
# Makes the files of a release for the online upgrade from a build of the
# program, signed with the publisher's private key:
#
#   scripts/make-release.sh --build build --key publisher.pem --out release \
#       --serial 36 --title 2026121701 [--notes notes.txt]
#
# writes into the output folder
#   cltupdate-linux-x86_64.run      the upgrader: a self-extracting installer
#   cltupdate-linux-x86_64.run.sig  its detached Ed25519 signature
#   clt.ini                         the update information (version, title, content)
# and prints the public key (base64) that installations put into install.ini
# as UpgradePublicKey. The three files are published in the update folder the
# program asks: <website>/down/upload/soft/x86/<version>/c/.
#
# A key pair is made once with
#   openssl genpkey -algorithm ED25519 -out publisher.pem
# and the private key never enters the repository.
#
# The upgrader is started by the program after it has exited, with the
# install folder (the one holding bin/ and share/) as its argument and the
# program's process id in ZORAVIN_PROGRAM_PID. It waits for that process to
# end, then replaces the program and its factory files; the installation's
# own install.ini (database password, keys) is kept.
set -euo pipefail

build="" key="" out="" serial="" title="" notes=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --key) key=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --serial) serial=$2; shift 2 ;;
    --title) title=$2; shift 2 ;;
    --notes) notes=$2; shift 2 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
if [ -z "$build" ] || [ -z "$key" ] || [ -z "$out" ] || [ -z "$serial" ] || [ -z "$title" ]; then
  echo "usage: $0 --build DIR --key PRIVATE.pem --out DIR --serial N --title TEXT [--notes FILE]" >&2
  exit 2
fi
case "$serial" in
  '' | *[!0-9]*) echo "the serial is a whole number: $serial" >&2; exit 2 ;;
esac
app=zoravin-cashier
[ -x "$build/bin/$app" ] || { echo "no program at $build/bin/$app" >&2; exit 1; }
[ -d "$build/share/$app" ] || { echo "no factory files at $build/share/$app" >&2; exit 1; }
[ -r "$key" ] || { echo "cannot read the private key $key" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/payload/bin" "$work/payload/share" "$out"
cp "$build/bin/$app" "$work/payload/bin/"
cp -r "$build/share/$app" "$work/payload/share/"
rm -f "$work/payload/share/$app/install.ini"
# Only plain files and folders go into a release, owned by nobody in
# particular: the upgrader gives every file the installation's owner and modes.
odd=$(find "$work/payload" ! -type f ! -type d)
[ -z "$odd" ] || { echo "a release holds only files and folders, not: $odd" >&2; exit 1; }
tar -czf "$work/payload.tgz" --owner=0 --group=0 --numeric-owner --mode='u=rwX,go=rX' -C "$work/payload" .
# The space the unpacked files take, in KiB, rounded up per file as a file
# system stores them; the upgrader checks its temporary folder holds it.
payload_kb=$(du -sk "$work/payload" | cut -f1)

upgrader="$out/cltupdate-linux-x86_64.run"
cat > "$upgrader" <<'HEADER'
#!/bin/sh
# Upgrader of the Zoravin cashier program: installs the program files it
# carries into the install folder given as its argument, once the program
# whose process id is in ZORAVIN_PROGRAM_PID has ended, then starts the
# program again. It ends with the line "upgrade done", or with a line
# "升级失败：<reason>" that the program shows at its next start: every way out
# but the last line writes one (written for POSIX sh; Debian's is dash). What
# the tools it calls say goes on lines of its own before that line.
#
# Every file it installs gets the installation's owner and the modes
# scripts/install.sh gives (the program 0755, the rest 0644), never what the
# archive says; an archive that holds anything but plain files and folders,
# a file with set-id bits or a name with a control character (a newline) is
# refused before anything is unpacked. It reads itself once, into its own
# work folder (mode 0700), and lists and unpacks only that copy: the program
# starts it as "/bin/sh /dev/fd/9" on the verified copy it holds, and it reads
# that copy from the same descriptor. While it
# replaces files, share/zoravin-cashier/.upgrade-running names it, so that no
# account starts the program meanwhile. An installation whose factory folder
# is also a data folder (a program keeps its book there) is left as it is: the
# factory files would replace that book.
set -eu
# The file this started from, held open: what is unpacked later is read from
# it even when another file is renamed over "$0" meanwhile. Started by the
# program, that is the descriptor the shell reads this from, looked up by no
# name at all.
if [ "$0" = /dev/fd/9 ]; then exec 3<&9 9<&-; else exec 3< "$0"; fi
# What the operator reads names the upgrader's file only where it has one: a
# descriptor is no name the operator knows.
if [ "$0" = /dev/fd/9 ]; then self="升级程序"; else self="升级程序【$0】"; fi
target=${1:?usage: $0 INSTALL_FOLDER}
app=zoravin-cashier
pid=${ZORAVIN_PROGRAM_PID:-}
need_kb=@PAYLOAD_KB@
tmp=${TMPDIR:-/tmp}
stage="准备升级"
changed="没有改动任何文件"
work=""
marker=""
reported=0
ours=0
umask 022
printf '%s upgrade of %s (upgrader process %s)\n' "$(date '+%F %T')" "$target" "$$"
fail() {
  reported=1
  printf '%s 升级失败：%s\n' "$(date '+%F %T')" "$*"
  exit 1
}
# What a tool said, for the record only.
note() {
  [ -z "$*" ] || printf '%s %s\n' "$(date '+%F %T')" "$*"
}
# The program (old or new) comes back once the upgrader is through, in the
# account's home as a start from the desktop (its file dialogs open there).
restart() {
  if [ -n "$pid" ] && [ -x "$target/bin/$app" ]; then
    (cd "${HOME:-/}" 2>/dev/null || cd /; setsid "$target/bin/$app" </dev/null >/dev/null 2>&1 3<&- &)
  fi
}
# Any other way out (a command that failed under set -e, a signal) still says why.
finish() {
  status=$?
  trap - EXIT
  if [ "$status" -ne 0 ] && [ "$reported" -eq 0 ]; then
    echo "$(date '+%F %T') 升级失败：升级程序在“$stage”时意外中止（退出码 $status），$changed"
  fi
  [ -z "$work" ] || rm -rf "$work"
  [ -z "$marker" ] || rm -f "$marker"
  [ "$ours" -eq 0 ] || restart
  exit "$status"
}
trap finish EXIT
trap 'fail "升级程序被中止（信号 HUP），$changed"' HUP
trap 'fail "升级程序被中止（信号 INT），$changed"' INT
trap 'fail "升级程序被中止（信号 TERM），$changed"' TERM
if [ -n "$pid" ]; then
  stage="等待本软件退出"
  i=0
  while kill -0 "$pid" 2>/dev/null; do
    i=$((i + 1))
    if [ $i -gt 600 ]; then fail "本软件（进程 $pid）没有退出，没有改动任何文件"; fi
    sleep 0.1
  done
fi
[ -d "$target/bin" ] || fail "【$target】不是本软件的安装目录，没有改动任何文件"
# From here on the program (old or new) is started again however this ends.
ours=1
# A data folder holds the program's settings, its error logs, the upgrader it
# downloaded; this account's lies under its data home unless it names another.
stage="检查安装目录"
own="${ZORAVIN_APPBASEDIR:-${XDG_DATA_HOME:-${HOME:-/nonexistent}/.local/share}/$app}"
if [ "$(realpath -m "$own")" = "$(realpath -m "$target/share/$app")" ]; then
  fail "安装目录中的出厂文件夹【$target/share/$app】同时是本账户的数据文件夹，升级会用出厂文件替换其中的数据文件，没有改动任何文件；请把本软件重新安装到其他目录后再升级"
fi
# What only a data folder holds: the settings, the error logs, the upgrader's
# download and hand-over, the backups' work folder and archives, a book's log.
for f in config.ini ErrorLog QxaUpgrader.run UpgradeHandOver.txt T_Zip 自动备份数据 \
  "$target/share/$app"/*.mdb-wal "$target/share/$app"/*.mdb-shm "$target/share/$app"/*.mdb-journal; do
  f=${f##*/}
  if [ -e "$target/share/$app/$f" ]; then
    fail "安装目录中的出厂文件夹【$target/share/$app】同时是数据文件夹（其中有【$f】），升级会用出厂文件替换其中的数据文件，没有改动任何文件；请把本软件重新安装到其他目录后再升级"
  fi
done
# Installed files belong to whoever owns the installation; only root can give
# them away, any other account installs as itself.
owner=""
if [ "$(id -u)" = 0 ]; then
  owner=$(stat -c '%u:%g' "$target") || fail "不能读取安装目录【$target】，没有改动任何文件"
fi
# A folder the upgrader makes gets the installation's owner and mode 0755.
make_folder() {
  [ ! -d "$1" ] || return 0
  mkdir -p "$1" && chmod 0755 "$1" && { [ -z "$owner" ] || chown "$owner" "$1"; }
}
stage="检查安装目录"
make_folder "$target/share/$app" 2>/dev/null \
  || fail "当前用户不能写入安装目录【$target/share】，没有改动任何文件；请用能写入安装目录的账户运行本软件后再升级"
# Every account's start waits while this runs (the program reads the marker).
# A folder that takes no marker takes no file either: the check below says so.
# The marker names this run: its id, its script and its token (the boot and
# the clock tick it started at), so that neither a process that gets its id
# later nor any account's script of the same name holds a start. A killed
# upgrader's marker, or whatever else has its name, goes first, and the new
# one is made there, never written through what lay there.
marker="$target/share/$app/.upgrade-running"
token="$(cat /proc/sys/kernel/random/boot_id 2>/dev/null) $(awk '{ sub(/^.*\) /, ""); print $20 }' /proc/$$/stat 2>/dev/null)"
rm -f "$marker" 2>/dev/null || true
if ! (set -C && printf '%s\n%s\n%s\n' "$$" "$0" "$token" > "$marker") 2>/dev/null; then
  # A marker cut short (a full disk) goes at once: an empty one would stay behind.
  [ ! -O "$marker" ] || rm -f "$marker" 2>/dev/null || true
  marker=""
fi
# What an upgrader that was killed left in the temporary folder goes first.
stage="清理临时文件夹"
for old in "$tmp"/zoravin-upgrade.*; do
  [ -d "$old" ] || continue
  [ "$(stat -c %u "$old" 2>/dev/null)" = "$(id -u)" ] || continue
  other=$(cat "$old/pid" 2>/dev/null || true)
  # A young folder without a pid belongs to an upgrader that is starting.
  if [ -z "$other" ] && [ -z "$(find "$old" -maxdepth 0 -mmin +10 2>/dev/null)" ]; then continue; fi
  if [ -z "$other" ] || ! kill -0 "$other" 2>/dev/null; then rm -rf "$old" 2>/dev/null || true; fi
done
stage="解开升级文件"
free_kb=$(df -Pk "$tmp" 2>/dev/null | awk 'NR == 2 { print $4 }') || free_kb=""
case "$free_kb" in
  '' | *[!0-9]*) ;;
  *)
    if [ "$free_kb" -lt "$need_kb" ]; then
      fail "临时文件夹空间不足：解开升级文件需要 $(((need_kb + 1023) / 1024)) MB，临时文件夹【$tmp】只有 $((free_kb / 1024)) MB 可用，没有改动任何文件；请清理该文件夹后重新升级"
    fi
    ;;
esac
work=$(mktemp -d "$tmp/zoravin-upgrade.XXXXXX" 2>/dev/null) || fail "不能在临时文件夹【$tmp】中建立文件夹，没有改动任何文件"
echo "$$" > "$work/pid" || fail "临时文件夹空间不足：不能写入临时文件夹【$tmp】，没有改动任何文件；请清理该文件夹后重新升级"
# What is listed and unpacked is one copy, read once from the file this
# started from: the file at "$0" may be another by now.
if ! cause=$(cat <&3 2>&1 > "$work/upgrader"); then
  note "$cause"
  case "$cause" in
    *"No space left"*) fail "临时文件夹空间不足：不能写入临时文件夹【$tmp】，没有改动任何文件；请清理该文件夹后重新升级" ;;
  esac
  fail "不能读取$self，没有改动任何文件"
fi
exec 3<&-
line=$(awk '/^__PAYLOAD__$/ { print NR + 1; exit }' "$work/upgrader") || fail "不能读取$self，没有改动任何文件"
[ -n "$line" ] || fail "升级程序已损坏，没有改动任何文件"
# Only plain files and folders without set-id bits are installed, under names
# without control characters (the listing writes them as "\n" and the like).
listing=$(tail -n +"$line" "$work/upgrader" | tar -tvzf - --quoting-style=escape 2>/dev/null) \
  || fail "升级程序已损坏，没有改动任何文件"
# The name of a listing line: what follows the mode, owner, size, date and
# time, without the target of a link.
entry_name='{ n = $0; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ +[^ ]+ /, "", n); sub(/ (->|link to) .*$/, "", n) }'
is_odd='{ t = substr($1, 1, 1); odd = (t != "-" && t != "d") || substr($1, 4, 1) ~ /[sS]/ || substr($1, 7, 1) ~ /[sS]/ }'
odd=$(printf '%s\n' "$listing" | awk "$entry_name $is_odd"' odd { print n; exit }')
if [ -n "$odd" ]; then
  note "$(printf '%s\n' "$listing" | awk "$is_odd"' odd { print }')"
  fail "升级程序含有不能安装的文件【$odd】（链接、设备或带有 setuid 或 setgid 权限的文件），没有改动任何文件"
fi
odd=$(printf '%s\n' "$listing" | awk "$entry_name"' n ~ /\\/ { print n; exit }')
if [ -n "$odd" ]; then
  fail "升级程序含有名称中带有换行符等控制字符的文件【$odd】，没有改动任何文件"
fi
mkdir "$work/p"
if ! cause=$(tail -n +"$line" "$work/upgrader" | tar -xzf - -C "$work/p" --no-same-owner --no-same-permissions 2>&1); then
  note "$cause"
  case "$cause" in
    # GNU tar tells a full disk as a write cut short, without the system's words.
    *"No space left"* | *"Wrote only"*)
      had=""
      case "$free_kb" in '' | *[!0-9]*) ;; *) had="（解开前有 $((free_kb / 1024)) MB 可用）" ;; esac
      fail "临时文件夹空间不足：解开升级文件需要 $(((need_kb + 1023) / 1024)) MB，临时文件夹【$tmp】在解开时已满$had，没有改动任何文件；请清理该文件夹后重新升级" ;;
  esac
  fail "升级程序已损坏，没有改动任何文件"
fi
[ -z "$(find "$work/p" ! -type f ! -type d)" ] || fail "升级程序含有不能安装的文件（链接或设备），没有改动任何文件"
stage="检查安装目录"
# Every folder a file goes into must take a write before the first file is
# replaced. The probe runs in a subshell: a redirection that fails ends only it.
(cd "$work/p" && find bin "share/$app" -type d) > "$work/folders" || fail "升级程序已损坏，没有改动任何文件"
while IFS= read -r d; do
  probe="$target/$d/.upgrade-probe.$$"
  if ! (make_folder "$target/$d" && : > "$probe" && rm -f "$probe") 2>/dev/null; then
    fail "当前用户不能写入安装目录【$target/$d】，没有改动任何文件；请用能写入安装目录的账户运行本软件后再升级"
  fi
done < "$work/folders"
# Each file is written beside its place and renamed over it, so a file is
# either the old one or the new one; install.ini is the installation's own.
stage="替换程序文件"
changed="部分文件可能已替换，请重新升级"
(cd "$work/p" && find bin "share/$app" -type f ! -name install.ini ! -name .upgrade-running) > "$work/files" \
  || fail "升级程序已损坏，$changed"
while IFS= read -r f; do
  case "$f" in
    bin/*) mode=0755 ;;
    *) mode=0644 ;;
  esac
  rm -f "$target/$f.new" 2>/dev/null || true
  if ! cause=$( (cp "$work/p/$f" "$target/$f.new" && chmod "$mode" "$target/$f.new" \
    && { [ -z "$owner" ] || chown "$owner" "$target/$f.new"; }) 2>&1); then
    rm -f "$target/$f.new" 2>/dev/null || true
    note "$cause"
    case "$cause" in
      *"No space left"*) fail "安装目录空间不足，不能写入文件【$target/$f】，$changed" ;;
    esac
    fail "不能写入文件【$target/$f】，$changed"
  fi
  mv -f "$target/$f.new" "$target/$f" 2>/dev/null || fail "不能替换文件【$target/$f】，$changed"
done < "$work/files"
stage="完成"
echo "$(date '+%F %T') upgrade done"
exit 0
__PAYLOAD__
HEADER
sed -i "s/^need_kb=@PAYLOAD_KB@\$/need_kb=$payload_kb/" "$upgrader"
cat "$work/payload.tgz" >> "$upgrader"
chmod +x "$upgrader"

openssl pkeyutl -sign -rawin -inkey "$key" -in "$upgrader" -out "$upgrader.sig"

notes_text=""
[ -z "$notes" ] || notes_text=$(cat "$notes")
python3 - "$serial" "$title" "$notes_text" > "$out/clt.ini" <<'PY'
import json, sys
print(json.dumps({"version": sys.argv[1], "title": sys.argv[2], "content": sys.argv[3]}, ensure_ascii=False))
PY

public=$(openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64)
echo "release written to $out"
echo "UpgradePublicKey=$public"
