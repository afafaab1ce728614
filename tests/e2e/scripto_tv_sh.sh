#!/usr/bin/env bash
# tv.sh as SCRIPTO writes it, run with stand-in telvig and ringhold programs:
# the branch taken for each exit code, the cycle of the schedule scenarios,
# and the refusal to run while a setting is still empty.
set -u
bin=$(readlink -f "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
umask 022  # tv.sh is then mode 0755
unset TELVIGIL_SIM
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Stand-ins: telvig takes its exit codes one by one from $CODES (0 when none
# is left), each program writes what it was run with to $LOG.
cat >telvig <<'SH'
#!/bin/sh
echo "telvig $*" >>"$LOG"
code=$(head -n 1 "$CODES")
tail -n +2 "$CODES" >"$CODES.rest" && mv "$CODES.rest" "$CODES"
exit "${code:-0}"
SH
cat >ringhold <<'SH'
#!/bin/sh
echo "ringhold $*" >>"$LOG"
SH
chmod +x telvig ringhold
export TELVIG=$tmp/telvig RINGHOLD=$tmp/ringhold LOG=$tmp/log CODES=$tmp/codes

# write_script DIR KEYS: SCRIPTO on the simulated machine in DIR, with the
# keys from the scenario page on (the pages before and the closing Y added).
write_script() {
  mkdir -p "$1"
  {
    echo "start 1996-07-04 14:00:00"
    for key in C C C C F $2 Y; do echo "at +5 key $key"; done
  } >"$1/run.scn"
  (cd "$1" && TELVIGIL_SIM=run.scn timeout 60 "$bin" >/dev/null 2>&1) || fail "scripto with $2 did not end with 0"
  [ "$(stat -c %a "$1/tv.sh")" = 755 ] || fail "$1/tv.sh is not mode 0755"
}

# fill DIR: the settings a user edits.
fill() {
  sed -i -e 's/^HOST_PORT=$/HOST_PORT=1/' -e 's/^FAX_PORT=$/FAX_PORT=2/' \
    -e "s/^HOST_COMMAND=\$/HOST_COMMAND='echo host >>\"\$LOG\"'/" \
    -e "s/^FAX_COMMAND=\$/FAX_COMMAND='echo fax >>\"\$LOG\"'/" "$1/tv.sh"
}

# run DIR "CODES..." EXPECTED: what ran, as "; "-joined lines.
run() {
  : >"$LOG"
  printf '%s\n' $2 >"$CODES"
  (cd "$1" && timeout 20 sh ./tv.sh >/dev/null 2>&1) || fail "$1: tv.sh with codes $2 failed"
  local got
  got=$(paste -sd ';' "$LOG" | sed 's/;/; /g')
  [ "$got" = "$3" ] || fail "$1 with codes $2: ran '$got', expected '$3'"
}

# Scenario 1, three of its variants: each exit code once, then 0.
write_script two "1 Y 2"
write_script one "1 Y 1"
write_script none "1 N"
for dir in two one none; do fill "$dir"; done
quit_two="telvig /G:M /AA:SSSL"
host_two="$quit_two; ringhold 1 1; host; $quit_two"
fax_two="$quit_two; ringhold 5 2; fax; $quit_two"
quit_one="telvig /G:M /S:1 /AA:SS"
host_one="$quit_one; ringhold 1 1; host; $quit_one"
fax_one="$quit_one; ringhold 5 2; fax; $quit_one"
quit_none="telvig /G:M /S:12"
host_none="$quit_none; ringhold 1 1; host; $quit_none"
fax_none="$quit_none; ringhold 5 2; fax; $quit_none"
# code     two          one          none       (DOS: a test is "this code or above")
while read -r code two one none; do
  run two "$code" "$(eval echo "\"\$${two}_two\"")"
  run one "$code" "$(eval echo "\"\$${one}_one\"")"
  run none "$code" "$(eval echo "\"\$${none}_none\"")"
done <<'TABLE'
255 quit quit quit
253 host fax  host
252 fax  fax  host
251 quit host host
12  quit host host
11  quit host fax
0   quit quit quit
TABLE

# The schedule scenarios go round on 255 and stop on anything else.
write_script am-pm 2
write_script three 3
write_script fwd 4
run am-pm "255 255 7" "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M; telvig /C:AM.CFG /G:M"
run three "255 255 255 0" \
  "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M; telvig /C:EVENING.CFG /G:M; telvig /C:AM.CFG /G:M"
run three "255 12" "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M"
run fwd "255 255 0" "telvig /G:M /C:FWD.CFG; telvig /G:M /C:PFWD.CFG; telvig /G:M /C:FWD.CFG"

# Not yet edited, or a port that is no COM port: it says what and runs nothing.
write_script fresh "1 E"
: >"$LOG"
(cd fresh && sh ./tv.sh >out 2>&1) && fail "tv.sh ran with its settings empty"
grep -q "HOST_PORT is not set" fresh/out || fail "tv.sh did not name HOST_PORT: $(cat fresh/out)"
fill fresh
sed -i 's/^FAX_PORT=2$/FAX_PORT=#/' fresh/tv.sh
(cd fresh && sh ./tv.sh >out 2>&1) && fail "tv.sh ran with FAX_PORT=#"
grep -q "FAX_PORT must be a COM port number 1-4" fresh/out || fail "tv.sh did not refuse FAX_PORT=#: $(cat fresh/out)"
[ -s "$LOG" ] && fail "a refusing tv.sh still ran: $(cat "$LOG")"

[ "$status" = 0 ] && echo "ok: tv.sh branches, cycles and refusals"
exit "$status"
