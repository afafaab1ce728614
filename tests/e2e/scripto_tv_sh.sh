#!/usr/bin/env bash
# tv.sh as SCRIPTO writes it, run with stand-in telvig and ringhold programs:
# the branch taken for each exit code and tv.sh's own exit status, the stop
# on a code TELVIG does not give (a missing program, a crash), the cycle of
# the schedule scenarios, and the refusal to run while a setting is still
# empty.
set -u
bin=$(readlink -f "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
umask 022  # tv.sh is then mode 0755
ulimit -c 0  # the stand-in's crash leaves no core file
unset TELVIGIL_SIM
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# Stand-ins: telvig takes its exit codes one by one from $CODES (0 when none
# is left; 139 is a real crash), each program writes what it was run with to
# $LOG.
cat >telvig <<'SH'
#!/bin/sh
echo "telvig $*" >>"$LOG"
code=$(head -n 1 "$CODES")
tail -n +2 "$CODES" >"$CODES.rest" && mv "$CODES.rest" "$CODES"
[ "$code" = 139 ] && kill -s SEGV $$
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

# run DIR "CODES..." EXPECTED [STATUS [MESSAGE]]: what ran, as "; "-joined
# lines, tv.sh's exit status (0 unless given) and what it said on standard
# error (nothing unless given).
run() {
  : >"$LOG"
  printf '%s\n' $2 >"$CODES"
  local got ended
  (cd "$1" && timeout 20 sh ./tv.sh >/dev/null 2>"$tmp/stderr")
  ended=$?
  [ "$ended" = "${4:-0}" ] || fail "$1 with codes $2: tv.sh ended with $ended, expected ${4:-0}"
  got=$(paste -sd ';' "$LOG" | sed 's/;/; /g')
  [ "$got" = "$3" ] || fail "$1 with codes $2: ran '$got', expected '$3'"
  if [ -n "${5:-}" ]; then
    grep -qF -- "$5" "$tmp/stderr" || fail "$1 with codes $2: said '$(cat "$tmp/stderr")', expected '$5'"
  else
    [ -s "$tmp/stderr" ] && fail "$1 with codes $2: said '$(cat "$tmp/stderr")'"
  fi
}

# Scenario 1, three of its variants: each exit code once, then 0. A column
# is what ran (stop: TELVIG only, then tv.sh stops on a code TELVIG cannot
# give) and tv.sh's exit status; the message is what a stop says.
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
for dir in two one none; do eval "stop_$dir=\$quit_$dir"; done
# run_cell DIR CODE WHAT/STATUS MESSAGE
run_cell() {
  local what=${3%/*} status=${3#*/} message=
  [ "$what" = stop ] && message="ended with $2: $4"
  run "$1" "$2" "$(eval echo "\"\$${what}_$1\"")" "$status" "$message"
}
# code two      one      none     message of a stop   (DOS: a test is "this code or above")
while read -r code two one none why; do
  run_cell two "$code" "$two" "$why"
  run_cell one "$code" "$one" "$why"
  run_cell none "$code" "$none" "$why"
done <<'TABLE'
255  quit/0   quit/0   quit/0   -
253  host/0   fax/0    host/0   -
252  fax/0    fax/0    host/0   -
251  quit/251 host/0   host/0   -
12   quit/12  host/0   host/0   -
11   quit/11  host/0   fax/0    -
3    quit/3   quit/3   quit/3   -
2    quit/2   quit/2   quit/2   -
1    quit/1   quit/1   quit/1   -
0    quit/0   quit/0   quit/0   -
127  stop/127 stop/127 stop/127 it was not found
126  stop/126 stop/126 stop/126 it cannot be run (not executable)
139  stop/139 stop/139 stop/139 it was killed by signal 11 (SIGSEGV)
137  stop/137 stop/137 stop/137 it was killed by signal 9 (SIGKILL)
254  stop/254 stop/254 stop/254 TELVIG has no such exit code
20   stop/20  stop/20  stop/20  TELVIG has no such exit code
7    stop/7   stop/7   stop/7   TELVIG has no such exit code
TABLE

# TELVIG missing (not on PATH, or named by TELVIG=) or not executable, in
# each shell: tv.sh says so and stops at once, without a hand-over.
: >"$tmp/not-executable"
for shell in sh bash; do
  for case in "PATH=/usr/bin:/bin|127|it was not found; tv.sh stops." \
    "TELVIG=$tmp/missing|127|it was not found; tv.sh stops." \
    "TELVIG=$tmp/not-executable|126|it cannot be run (not executable); tv.sh stops."; do
    setting=${case%%|*} rest=${case#*|}
    code=${rest%%|*} why=${rest#*|}
    : >"$LOG"
    (cd none && env -u TELVIG "$setting" timeout 20 "$shell" ./tv.sh >/dev/null 2>"$tmp/stderr")
    ended=$?
    [ "$ended" = "$code" ] || fail "$shell with $setting: tv.sh ended with $ended, expected $code"
    grep -qF "ended with $code: $why" "$tmp/stderr" || fail "$shell with $setting said '$(cat "$tmp/stderr")'"
    [ -s "$LOG" ] && fail "$shell with $setting still ran: $(paste -sd ' ' "$LOG")"
  done
done

# The schedule scenarios go round on 255 and stop on anything else.
write_script am-pm 2
write_script three 3
write_script fwd 4
run am-pm "255 255 1" "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M; telvig /C:AM.CFG /G:M" 1
run am-pm "255 139" "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M" 139 "ended with 139: it was killed by signal 11"
run three "255 255 255 0" \
  "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M; telvig /C:EVENING.CFG /G:M; telvig /C:AM.CFG /G:M"
run three "255 12" "telvig /C:AM.CFG /G:M; telvig /C:PM.CFG /G:M" 12
run fwd "255 255 0" "telvig /G:M /C:FWD.CFG; telvig /G:M /C:PFWD.CFG; telvig /G:M /C:FWD.CFG"
run fwd "3" "telvig /G:M /C:FWD.CFG" 3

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

[ "$status" = 0 ] && echo "ok: tv.sh branches, exit statuses, stops, cycles and refusals"
exit "$status"
