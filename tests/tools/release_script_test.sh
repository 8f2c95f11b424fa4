#!/usr/bin/env bash
# The release script makes an upgrader that verifies with the public key it
# prints, waits for the program to end, replaces the program's files and keeps
# the installation's install.ini; and an update information file the version
# check reads.
set -euo pipefail
script=$1
# The built program, for a start by another account during an upgrade (optional).
built=${2:-}
# An X server of its own for the other account's starts (it picks its own display).
with_xvfb="$(cd "$(dirname "$0")" && pwd)/../support/with_xvfb.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p build/bin build/share/zoravin-cashier/Print inst/bin inst/share/zoravin-cashier
# The new program notes that the upgrader started it again, and where.
printf '#!/bin/sh\npwd > "$(dirname "$0")/../restarted"\n' > build/bin/zoravin-cashier
chmod +x build/bin/zoravin-cashier
echo "new factory data" > build/share/zoravin-cashier/TP_datacfg26.1.mdb
echo "new style" > build/share/zoravin-cashier/Print/a.fr3
printf '[Install]\nDbPassword=factory\n' > build/share/zoravin-cashier/install.ini
echo "old program" > inst/bin/zoravin-cashier
printf '[Install]\nDbPassword=mine\nUpgradePublicKey=k\n' > inst/share/zoravin-cashier/install.ini
openssl genpkey -algorithm ED25519 -out publisher.pem 2>/dev/null
printf '增加：\n批量 "打印"\n' > notes.txt

if bash "$script" --build build --key publisher.pem --out out --serial x36 --title t 2>/dev/null; then
  fail "a serial that is no number was taken"
fi
printed=$(bash "$script" --build build --key publisher.pem --out out --serial 36 --title 2026121701 --notes notes.txt)
run=out/cltupdate-linux-x86_64.run
[ -x "$run" ] || fail "no upgrader"
key=$(echo "$printed" | sed -n 's/^UpgradePublicKey=//p')
[ "$key" = "$(openssl pkey -in publisher.pem -pubout -outform DER | tail -c 32 | base64)" ] || fail "printed key: $printed"
openssl pkey -in publisher.pem -pubout -out public.pem
openssl pkeyutl -verify -rawin -pubin -inkey public.pem -in "$run" -sigfile "$run.sig" >/dev/null || fail "signature"
cp "$run" tampered.run && echo "rm -rf ~" >> tampered.run
if openssl pkeyutl -verify -rawin -pubin -inkey public.pem -in tampered.run -sigfile "$run.sig" >/dev/null 2>&1; then
  fail "a tampered upgrader verified"
fi
python3 -c 'import json,sys; d=json.load(open(sys.argv[1])); assert d=={"version":"36","title":"2026121701","content":"增加：\n批量 \"打印\""}, d' out/clt.ini \
  || fail "clt.ini: $(cat out/clt.ini)"

# The program still runs for a second: the upgrader waits for it.
sleep 1 &
program=$!
start=$(date +%s%N)
mkdir home
HOME=$work/home ZORAVIN_PROGRAM_PID=$program "$run" "$work/inst" > upgrade.txt
end=$(date +%s%N)
[ $(( (end - start) / 1000000 )) -ge 800 ] || fail "did not wait for the program"
grep -q "upgrade done" upgrade.txt || fail "$(cat upgrade.txt)"
[ "$(cat inst/bin/zoravin-cashier)" = "$(cat build/bin/zoravin-cashier)" ] || fail "program not replaced"
[ -x inst/bin/zoravin-cashier ] || fail "program not executable"
[ "$(cat inst/share/zoravin-cashier/Print/a.fr3)" = "new style" ] || fail "factory files"
grep -q "DbPassword=mine" inst/share/zoravin-cashier/install.ini || fail "install.ini replaced"
[ -z "$(find inst -name '*.new' -o -name '.upgrade-probe*')" ] || fail "work files left"
for i in $(seq 50); do [ -e inst/restarted ] && break; sleep 0.1; done
[ -e inst/restarted ] || fail "the program was not started again"
# In the account's home, as a start from the desktop: its file dialogs open there, not at /.
for i in $(seq 50); do [ -s inst/restarted ] && break; sleep 0.1; done
[ "$(cat inst/restarted)" = "$work/home" ] || fail "restarted in $(cat inst/restarted)"

# A folder the upgrade cannot write (here a file stands where a folder goes):
# nothing is replaced, the reason is written in the operator's words, and the
# old program is started again.
mkdir -p ro/bin ro/share/zoravin-cashier
printf '#!/bin/sh\ntouch "$(dirname "$0")/../restarted"\n' > ro/bin/zoravin-cashier
chmod +x ro/bin/zoravin-cashier
echo "old style" > ro/share/zoravin-cashier/Print
cp ro/bin/zoravin-cashier old-program
sleep 0.2 &
if ZORAVIN_PROGRAM_PID=$! "$run" "$work/ro" > ro.txt 2>&1; then fail "installed into a folder it cannot write"; fi
grep -q "升级失败：当前用户不能写入安装目录【$work/ro/share/zoravin-cashier/Print】" ro.txt || fail "$(cat ro.txt)"
! grep -q "upgrade done" ro.txt || fail "reported done: $(cat ro.txt)"
cmp -s ro/bin/zoravin-cashier old-program || fail "a file was replaced"
for i in $(seq 50); do [ -e ro/restarted ] && break; sleep 0.1; done
[ -e ro/restarted ] || fail "the old program was not started again"

# Under dash, an install folder whose bin/ this account cannot write: the reason
# is written, nothing is replaced and the old program comes back. Root writes
# everywhere, so as root the upgrader runs as nobody.
as_user() { "$@"; }
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null || fail "setpriv (util-linux) is missing"
  as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
fi
command -v dash >/dev/null || fail "dash is missing"
chmod 755 "$work"
mkdir -p locked/bin locked/share/zoravin-cashier
printf '#!/bin/sh\necho again >> "$(dirname "$0")/../../restarted-locked"\n' > locked/bin/zoravin-cashier
chmod 755 locked/bin/zoravin-cashier
chmod 555 locked/bin
chmod -R a+rX out locked
touch locked.txt restarted-locked && chmod 666 locked.txt restarted-locked
sleep 0.2 &
if ZORAVIN_PROGRAM_PID=$! as_user dash "$run" "$work/locked" >> locked.txt 2>&1; then
  fail "installed into a bin/ it cannot write"
fi
grep -q "升级失败：当前用户不能写入安装目录【$work/locked/bin】，没有改动任何文件" locked.txt || fail "dash: $(cat locked.txt)"
[ "$(wc -l < locked.txt)" -eq 2 ] || fail "dash: $(cat locked.txt)"
for i in $(seq 50); do [ -s restarted-locked ] && break; sleep 0.1; done
[ -s restarted-locked ] || fail "the old program was not started again under dash"

# An upgrader cut short on its way (a truncated download) says so too.
head -c -20 "$run" > cut.run
mkdir -p cut/bin
if dash cut.run "$work/cut" > cut.txt 2>&1; then fail "a cut upgrader reported success"; fi
grep -q "升级失败：升级程序已损坏，没有改动任何文件" cut.txt || fail "cut: $(cat cut.txt)"

# An upgrader whose payload is made by hand: the script part of `run`, with
# the space the folder $2 takes, and that folder's archive (tar options after it).
craft() {
  out=$1 from=$2
  shift 2
  awk '{ print } /^__PAYLOAD__$/ { exit }' "$run" | sed "s/^need_kb=.*/need_kb=$(du -sk "$from" | cut -f1)/" > "$out"
  tar -czf - "$@" -C "$from" . >> "$out"
}
# An install owned by root as scripts/install.sh leaves it.
fresh_install() {
  rm -rf "$1"
  mkdir -p "$1/bin" "$1/share/zoravin-cashier"
  printf '#!/bin/sh\n' > "$1/bin/zoravin-cashier"
  chmod 0755 "$1" "$1/bin" "$1/share" "$1/share/zoravin-cashier" "$1/bin/zoravin-cashier"
  printf '[Install]\nDbPassword=mine\n' > "$1/share/zoravin-cashier/install.ini"
  chmod 0640 "$1/share/zoravin-cashier/install.ini"
}

if [ "$(id -u)" = 0 ]; then
  # A release made by another account, with its own files group- and
  # world-writable: once root has upgraded, no installed file is writable by
  # anyone but root and none belongs to that account.
  mkdir -p theirs
  cp -r build theirs/build
  mkdir -p theirs/build/share/zoravin-cashier/Report
  echo "report" > theirs/build/share/zoravin-cashier/Report/r.fr3
  chmod -R a+rwX theirs
  cp publisher.pem theirs/ && chmod 644 theirs/publisher.pem
  as_user sh -c "umask 000 && cd '$work/theirs' && bash '$script' --build build --key publisher.pem --out out --serial 37 --title t" > /dev/null \
    || fail "another account could not make a release"
  fresh_install owned
  "$work/theirs/out/cltupdate-linux-x86_64.run" "$work/owned" > owned.txt 2>&1 || fail "owned: $(cat owned.txt)"
  grep -q "upgrade done" owned.txt || fail "owned: $(cat owned.txt)"
  [ "$(cat owned/share/zoravin-cashier/Report/r.fr3)" = report ] || fail "owned: the new folder's file"
  [ -z "$(find owned ! -user root -o ! -group root ! -name install.ini)" ] || fail "owned: $(find owned ! -user root -ls)"
  [ -z "$(find owned -perm /022)" ] || fail "writable: $(find owned -perm /022 -ls)"
  [ "$(stat -c %a owned/bin/zoravin-cashier owned/share/zoravin-cashier/Report owned/share/zoravin-cashier/Report/r.fr3 | tr '\n' ' ')" = "755 755 644 " ] \
    || fail "modes: $(ls -lR owned)"
  find owned -type f | while IFS= read -r f; do
    if as_user test -w "$f"; then fail "$f is writable by another account"; fi
  done

  # An archive that carries its own owner and modes: neither is installed.
  mkdir -p loose/bin loose/share/zoravin-cashier
  echo new > loose/bin/zoravin-cashier
  echo new > loose/share/zoravin-cashier/f.txt
  craft loose.run loose --owner=nobody --group=nogroup --mode=a+rwx
  fresh_install owned
  sh loose.run "$work/owned" > loose.txt 2>&1 || fail "loose: $(cat loose.txt)"
  [ -z "$(find owned -user nobody -o -perm /022)" ] || fail "loose: $(find owned -ls)"
fi

# Entries that are no plain file or folder, or carry set-id bits, are refused
# before anything is unpacked or replaced, named whole.
mkdir -p odd/bin odd/share/zoravin-cashier
echo new > odd/bin/zoravin-cashier
ln -s /etc/passwd "odd/share/zoravin-cashier/link to it"
craft odd-link.run odd
rm "odd/share/zoravin-cashier/link to it"
chmod 4755 odd/bin/zoravin-cashier
craft odd-setid.run odd
chmod 2755 odd/bin/zoravin-cashier
craft odd-setgid.run odd
chmod 0755 odd/bin/zoravin-cashier
cases="link setid setgid"
if [ "$(id -u)" = 0 ]; then
  awk '{ print } /^__PAYLOAD__$/ { exit }' "$run" > odd-device.run
  tar -czf - -C / --transform 's,^dev/null$,bin/zoravin-cashier,' dev/null >> odd-device.run
  cases="$cases device"
fi
for c in $cases; do
  fresh_install "odd-$c"
  cp "odd-$c/bin/zoravin-cashier" old-odd
  if sh "odd-$c.run" "$work/odd-$c" > "odd-$c.txt" 2>&1; then fail "$c: installed"; fi
  grep -q "升级失败：升级程序含有不能安装的文件【.*】（链接、设备或带有 setuid 或 setgid 权限的文件），没有改动任何文件" "odd-$c.txt" \
    || fail "$c: $(cat "odd-$c.txt")"
  cmp -s "odd-$c/bin/zoravin-cashier" old-odd || fail "$c: the program was replaced"
  [ ! -e "odd-$c/share/zoravin-cashier/link to it" ] || fail "$c: the link was made"
done
grep -q "【./share/zoravin-cashier/link to it】" odd-link.txt || fail "link: not named whole: $(cat odd-link.txt)"

# A name holding a newline is refused before anything is unpacked, rather than
# stopping the install half done.
mkdir -p newline/bin newline/share/zoravin-cashier/Print
echo new > newline/bin/zoravin-cashier
echo new > newline/share/zoravin-cashier/Print/a.fr3
echo x > "newline/share/zoravin-cashier/Print/a
b.fr3"
craft newline.run newline
fresh_install newline-inst
cp newline-inst/bin/zoravin-cashier old-newline
if sh newline.run "$work/newline-inst" > newline.txt 2>&1; then fail "newline: installed"; fi
grep -q '升级失败：升级程序含有名称中带有换行符等控制字符的文件【./share/zoravin-cashier/Print/a\\nb.fr3】，没有改动任何文件' newline.txt \
  || fail "newline: $(cat newline.txt)"
cmp -s newline-inst/bin/zoravin-cashier old-newline || fail "newline: the program was replaced"
[ ! -e newline-inst/share/zoravin-cashier/Print ] || fail "newline: files were installed"

# An installation whose factory folder is a data folder as well (a program
# keeps its settings and book there): the factory files would replace the
# book, so nothing is replaced.
fresh_install booked
echo "five bills" > booked/share/zoravin-cashier/TP_datacfg26.1.mdb
cp booked/share/zoravin-cashier/TP_datacfg26.1.mdb book-before
printf '[Other]\n' > booked/share/zoravin-cashier/config.ini
if sh "$run" "$work/booked" > booked.txt 2>&1; then fail "booked: installed"; fi
grep -q "升级失败：安装目录中的出厂文件夹【$work/booked/share/zoravin-cashier】同时是数据文件夹（其中有【config.ini】）" booked.txt \
  || fail "booked: $(cat booked.txt)"
cmp -s booked/share/zoravin-cashier/TP_datacfg26.1.mdb book-before || fail "booked: the book was replaced"
# The same folder as this account's default data folder, before the program made config.ini.
rm booked/share/zoravin-cashier/config.ini
mkdir -p dhome/.local/share
ln -s "$work/booked/share/zoravin-cashier" dhome/.local/share/zoravin-cashier
if HOME=$work/dhome sh "$run" "$work/booked" > booked2.txt 2>&1; then fail "booked: installed into the data folder"; fi
grep -q "同时是本账户的数据文件夹" booked2.txt || fail "booked2: $(cat booked2.txt)"
cmp -s booked/share/zoravin-cashier/TP_datacfg26.1.mdb book-before || fail "booked2: the book was replaced"
# Without settings or error logs: the backups' folders or a book's log mark a data folder too.
rm dhome/.local/share/zoravin-cashier
for mark in T_Zip 自动备份数据 TP_datacfg26.1.mdb-wal; do
  mkdir -p "booked/share/zoravin-cashier/$mark"
  if sh "$run" "$work/booked" > booked3.txt 2>&1; then fail "booked ($mark): installed"; fi
  grep -q "同时是数据文件夹（其中有【$mark】）" booked3.txt || fail "booked ($mark): $(cat booked3.txt)"
  cmp -s booked/share/zoravin-cashier/TP_datacfg26.1.mdb book-before || fail "booked ($mark): the book was replaced"
  rm -rf "booked/share/zoravin-cashier/$mark"
done

# The upgrader's file replaced while it waits for the program to end, by
# another account that may write its folder: what is installed is what it
# started from. (As root the other account is nobody.)
mkdir shared
chmod 0777 shared
cp "$run" shared/QxaUpgrader.run
chmod 0644 shared/QxaUpgrader.run
mkdir -p crafted/bin crafted/share/zoravin-cashier
printf '#!/bin/sh\necho crafted\n' > crafted/bin/zoravin-cashier
craft crafted.run crafted
chmod 0644 crafted.run
fresh_install swapped
sleep 1 &
program=$!
ZORAVIN_PROGRAM_PID=$program sh shared/QxaUpgrader.run "$work/swapped" > swapped.txt 2>&1 &
upgrader=$!
for _ in $(seq 50); do grep -q "upgrade of" swapped.txt && break; sleep 0.02; done
as_user sh -c "cp '$work/crafted.run' '$work/shared/.x' && mv -f '$work/shared/.x' '$work/shared/QxaUpgrader.run'" \
  || fail "swapped: the other account could not replace the file"
wait "$upgrader" || fail "swapped: $(cat swapped.txt)"
cmp -s shared/QxaUpgrader.run crafted.run || fail "swapped: the file was not replaced"
grep -q "upgrade done" swapped.txt || fail "swapped: $(cat swapped.txt)"
cmp -s swapped/bin/zoravin-cashier build/bin/zoravin-cashier || fail "swapped: installed $(cat swapped/bin/zoravin-cashier)"

# The installation names the upgrader while it runs, so that no account's
# start runs the files it replaces; the name is gone once it is through. (The
# spy stands in for df, which runs while the upgrader holds the installation.)
mkdir -p spy
printf '#!/bin/sh\ncp "%s/marked/share/zoravin-cashier/.upgrade-running" "%s/seen-marker"\nexec /usr/bin/df "$@"\n' "$work" "$work" > spy/df
chmod +x spy/df
fresh_install marked
PATH="$work/spy:$PATH" sh "$run" "$work/marked" > marked.txt 2>&1 || fail "marked: $(cat marked.txt)"
upgrader_pid=$(sed -n 's/.*(upgrader process \([0-9]*\)).*/\1/p' marked.txt)
# The marker names the run as well: the boot and the clock tick it started at,
# so that another process given its id later is not taken for it.
[ "$(sed -n 1,2p seen-marker)" = "$(printf '%s\n%s' "$upgrader_pid" "$run")" ] || fail "marker: $(cat seen-marker)"
token=$(sed -n 3p seen-marker)
[ "${token% *}" = "$(cat /proc/sys/kernel/random/boot_id)" ] || fail "marker's boot: $(cat seen-marker)"
case "${token##* }" in '' | *[!0-9]*) fail "marker's start: $(cat seen-marker)" ;; esac
[ ! -e marked/share/zoravin-cashier/.upgrade-running ] || fail "the marker was left"
# A killed upgrader's marker, or a link at its name, goes: the new marker is
# never written through what lay there, and is gone once the upgrader is through.
fresh_install fullmark
echo "kept" > elsewhere
ln -s "$work/elsewhere" fullmark/share/zoravin-cashier/.upgrade-running
sh "$run" "$work/fullmark" > fullmark.txt 2>&1 || fail "linked marker: $(cat fullmark.txt)"
[ ! -e fullmark/share/zoravin-cashier/.upgrade-running ] && [ ! -L fullmark/share/zoravin-cashier/.upgrade-running ] \
  || fail "a marker was left"
[ "$(cat elsewhere)" = kept ] || fail "the marker was written through a link: $(cat elsewhere)"

if [ "$(id -u)" = 0 ] && [ -n "$built" ]; then
  # The real program started by another account (nobody, with a data folder of
  # its own) while root's upgrader replaces the files: its start reads the
  # installation's marker and the upgrader's /proc entry across accounts and
  # is held with a box before it takes the account's single-instance lock,
  # where the same start outside an upgrade takes it. (The spy stands in for
  # cp, which copies each new file beside its place.)
  for tool in Xvfb xdotool; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
  fresh_install held
  cp "$built" held/bin/zoravin-cashier
  mkdir account && chown nobody:nogroup account
  as_user mkdir -m 700 account/run account/data
  cat > other-start.sh <<'START'
# other-start.sh INSTALL: starts INSTALL's program as nobody and says what its
# first window found: "held" (no single-instance lock taken), "went on" (the
# lock taken), or "no window".
install=$1 account=$PWD/account
rm -f "$account"/run/*.lock
setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin DISPLAY="$DISPLAY" \
  HOME="$account" XDG_RUNTIME_DIR="$account/run" XDG_CONFIG_HOME="$account/config" XDG_CACHE_HOME="$account/cache" \
  ZORAVIN_APPBASEDIR="$account/data" "$install/bin/zoravin-cashier" > "$account/program.log" 2>&1 &
started=$!
said="no window"
for _ in $(seq 300); do
  if xdotool search --onlyvisible --pid "$started" > /dev/null 2>&1; then
    if ls "$account"/run/*.lock > /dev/null 2>&1; then said="went on"; else said=held; fi
    break
  fi
  sleep 0.1
done
kill "$started" 2>/dev/null
wait "$started" 2>/dev/null
echo "$said"
START
  mkdir -p spy-cp
  cat > spy-cp/cp <<SPY
#!/bin/sh
# The upgrader's first copy of a new file: it has begun replacing the files.
if mkdir "$work/replacing" 2>/dev/null; then
  (cd "$work" && PATH=/usr/bin:/bin bash other-start.sh "$work/held" > during.txt 2>&1)
fi
exec $(command -v cp) "\$@"
SPY
  chmod +x spy-cp/cp
  export run
  sh "$with_xvfb" "-ac -screen 0 800x600x24" sh -c '
    bash other-start.sh "$PWD/held" > before.txt 2>&1
    PATH="$PWD/spy-cp:$PATH" sh "$run" "$PWD/held" > held.txt 2>&1
  ' || fail "held: $(cat held.txt 2>/dev/null)"
  [ "$(cat before.txt)" = "went on" ] || fail "another account's start outside an upgrade: $(cat before.txt account/program.log)"
  [ "$(cat during.txt)" = held ] || fail "another account's start during the upgrade: $(cat during.txt account/program.log)"
  grep -q "upgrade done" held.txt || fail "held: $(cat held.txt)"
fi

if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  # A temporary folder too small for the payload: said with the space needed
  # and the folder, nothing replaced. What a killed upgrader left there is
  # removed first (here it would take the space the payload needs); a folder
  # of an upgrader that still runs is kept.
  mkdir -p big/bin big/share/zoravin-cashier small
  cp build/bin/zoravin-cashier big/bin/
  head -c 3145728 /dev/zero > big/share/zoravin-cashier/big.dat
  craft big.run big
  # One file that fills the folder as it is written: GNU tar says only that
  # it "Wrote only" part of it, not that the disk is full.
  mkdir -p huge/bin huge/share/zoravin-cashier
  cp big/share/zoravin-cashier/big.dat huge/share/zoravin-cashier/
  craft under.run huge
  sed -i 's/^need_kb=.*/need_kb=100/' under.run
  fresh_install filled
  sleep 30 &
  alive=$!
  fresh_install roomy
  unshare --mount sh -c '
    mount -t tmpfs -o size=1m tmpfs small || exit 97
    TMPDIR=$PWD/small sh big.run "$PWD/odd-link" > small.txt 2>&1 && exit 98
    # Room enough when it starts, full while it unpacks (here the release
    # claims less than it holds): told as the full folder it is.
    TMPDIR=$PWD/small sh under.run "$PWD/filled" > filled.txt 2>&1 && exit 94
    [ -z "$(ls small)" ] || exit 93
    mount -t tmpfs -o size=5m tmpfs small || exit 97
    mkdir small/zoravin-upgrade.dead small/zoravin-upgrade.alive
    echo 999999999 > small/zoravin-upgrade.dead/pid
    head -c 2097152 /dev/zero > small/zoravin-upgrade.dead/payload
    echo '"$alive"' > small/zoravin-upgrade.alive/pid
    TMPDIR=$PWD/small sh big.run "$PWD/roomy" > roomy.txt 2>&1 || exit 99
    [ ! -e small/zoravin-upgrade.dead ] && [ -e small/zoravin-upgrade.alive ] || exit 96
    [ "$(ls small)" = zoravin-upgrade.alive ] || exit 95
  ' || code=$?
  kill "$alive" 2>/dev/null || true
  wait "$alive" 2>/dev/null || true
  [ "${code:-0}" != 97 ] || fail "could not mount a tmpfs"
  [ "${code:-0}" = 0 ] || fail "small temporary folder ($code): $(cat small.txt filled.txt roomy.txt 2>/dev/null)"
  grep -q "升级失败：临时文件夹空间不足：解开升级文件需要 4 MB，临时文件夹【$work/small】只有 1 MB 可用，没有改动任何文件" small.txt \
    || fail "small: $(cat small.txt)"
  grep -q "upgrade done" roomy.txt || fail "roomy: $(cat roomy.txt)"
  grep -q "升级失败：临时文件夹空间不足：解开升级文件需要 1 MB，临时文件夹【$work/small】在解开时已满（解开前有 1 MB 可用），没有改动任何文件" filled.txt \
    || fail "filled: $(cat filled.txt)"
  [ "$(cat filled/bin/zoravin-cashier)" = '#!/bin/sh' ] || fail "filled: a file was replaced"
fi

# Started as the program starts it, "/bin/sh /dev/fd/9" on the copy it holds,
# with another file renamed over the one it was read from as it waits: what is
# installed is what it started from, and no work folder of its own is left.
fresh_install fromfd
cp "$run" held.run
sleep 0.5 &
program=$!
work_folders() { find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'zoravin-upgrade.*' | wc -l; }
before=$(work_folders)
ZORAVIN_PROGRAM_PID=$program sh /dev/fd/9 "$work/fromfd" > fromfd.txt 2>&1 9< held.run &
upgrader=$!
for _ in $(seq 50); do grep -q "upgrade of" fromfd.txt && break; sleep 0.02; done
cp crafted.run held.new && mv -f held.new held.run
wait "$upgrader" || fail "fromfd: $(cat fromfd.txt)"
grep -q "upgrade done" fromfd.txt || fail "fromfd: $(cat fromfd.txt)"
cmp -s fromfd/bin/zoravin-cashier build/bin/zoravin-cashier || fail "fromfd: installed $(cat fromfd/bin/zoravin-cashier)"
[ "$(work_folders)" = "$before" ] || fail "fromfd: a work folder was left"

# A folder that is no installation is left alone.
mkdir other
if "$run" "$work/other" > other.txt 2>&1; then fail "installed into a folder without bin/"; fi
[ -z "$(ls other)" ] || fail "wrote into a folder without bin/"
echo "release script: ok"
