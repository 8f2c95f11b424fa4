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
tar -czf "$work/payload.tgz" -C "$work/payload" .

upgrader="$out/cltupdate-linux-x86_64.run"
cat > "$upgrader" <<'HEADER'
#!/bin/sh
# Upgrader of the Zoravin cashier program: installs the program files it
# carries into the install folder given as its argument, once the program
# whose process id is in ZORAVIN_PROGRAM_PID has ended, then starts the
# program again. It ends with the line "upgrade done", or with a line
# "升级失败：<reason>" that the program shows at its next start: every way out
# but the last line writes one (written for POSIX sh; Debian's is dash).
set -eu
target=${1:?usage: $0 INSTALL_FOLDER}
app=zoravin-cashier
pid=${ZORAVIN_PROGRAM_PID:-}
stage="准备升级"
changed="没有改动任何文件"
work=""
reported=0
ours=0
echo "$(date '+%F %T') upgrade of $target (upgrader process $$)"
fail() {
  reported=1
  echo "$(date '+%F %T') 升级失败：$*"
  exit 1
}
# The program (old or new) comes back once the upgrader is through.
restart() {
  if [ -n "$pid" ] && [ -x "$target/bin/$app" ]; then
    (cd / && setsid "$target/bin/$app" </dev/null >/dev/null 2>&1 &)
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
stage="解开升级文件"
work=$(mktemp -d) || fail "不能建立临时文件夹，没有改动任何文件"
line=$(awk '/^__PAYLOAD__$/ { print NR + 1; exit }' "$0") || fail "不能读取升级程序【$0】，没有改动任何文件"
[ -n "$line" ] || fail "升级程序已损坏，没有改动任何文件"
tail -n +"$line" "$0" | tar -xzf - -C "$work" 2>/dev/null || fail "升级程序已损坏，没有改动任何文件"
stage="检查安装目录"
mkdir -p "$target/share/$app" 2>/dev/null \
  || fail "当前用户不能写入安装目录【$target/share】，没有改动任何文件；请用能写入安装目录的账户运行本软件后再升级"
# Every folder a file goes into must take a write before the first file is
# replaced. The probe runs in a subshell: a redirection that fails ends only it.
(cd "$work" && find bin "share/$app" -type d) > "$work/.folders" || fail "升级程序已损坏，没有改动任何文件"
while IFS= read -r d; do
  probe="$target/$d/.upgrade-probe.$$"
  if ! (mkdir -p "$target/$d" && : > "$probe" && rm -f "$probe") 2>/dev/null; then
    fail "当前用户不能写入安装目录【$target/$d】，没有改动任何文件；请用能写入安装目录的账户运行本软件后再升级"
  fi
done < "$work/.folders"
# Each file is written beside its place and renamed over it, so a file is
# either the old one or the new one; install.ini is the installation's own.
stage="替换程序文件"
changed="部分文件可能已替换，请重新升级"
(cd "$work" && find bin "share/$app" -type f ! -name install.ini) > "$work/.files" || fail "升级程序已损坏，$changed"
while IFS= read -r f; do
  if ! cause=$(cp -p "$work/$f" "$target/$f.new" 2>&1); then
    rm -f "$target/$f.new" 2>/dev/null || true
    fail "不能写入文件【$target/$f】：$cause；$changed"
  fi
  mv -f "$target/$f.new" "$target/$f" 2>/dev/null || fail "不能替换文件【$target/$f】，$changed"
done < "$work/.files"
stage="完成"
echo "$(date '+%F %T') upgrade done"
exit 0
__PAYLOAD__
HEADER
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
