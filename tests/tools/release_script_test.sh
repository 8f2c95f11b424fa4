#!/usr/bin/env bash
# The release script makes an upgrader that verifies with the public key it
# prints, waits for the program to end, replaces the program's files and keeps
# the installation's install.ini; and an update information file the version
# check reads.
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p build/bin build/share/zoravin-cashier/Print inst/bin inst/share/zoravin-cashier
# The new program notes that the upgrader started it again.
printf '#!/bin/sh\ntouch "$(dirname "$0")/../restarted"\n' > build/bin/zoravin-cashier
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
ZORAVIN_PROGRAM_PID=$program "$run" "$work/inst" > upgrade.txt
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

# A folder that is no installation is left alone.
mkdir other
if "$run" "$work/other" > other.txt 2>&1; then fail "installed into a folder without bin/"; fi
[ -z "$(ls other)" ] || fail "wrote into a folder without bin/"
echo "release script: ok"
