#!/usr/bin/env bash
# A real background run: the program returns at once with 0, one copy stays
# behind holding the lock, a second run finds it and ends without a second
# copy, and a copy stopped with the README's command ends at once and leaves
# the way free for a new one. Ports that cannot be watched and lock places
# that are not the user's own are refused and install nothing.
set -u
. "$(dirname "$0")/ringhold_lib.sh"

printf '# a quiet line\n' >"$tmp/line.scn"

# Bad arguments: usage, 255, nothing left behind.
timeout 10 "$bin" 60 1 </dev/null >"$tmp/usage" 2>&1
rc=$?
[[ $rc == 255 ]] || fail "60 1: exit $rc"
grep -qF "        (minutes can be 1-59)" "$tmp/usage" || fail "60 1: no minutes line in: $(cat "$tmp/usage")"
grep -qF "Ringhold (minutes to wait) (comport)" "$tmp/usage" || fail "60 1: no usage in: $(cat "$tmp/usage")"
[[ -z $(copies) ]] || fail "60 1 left a copy behind"

# Nowhere to keep the lock: an error, not a copy that cannot be found again.
XDG_RUNTIME_DIR=$tmp/missing timeout 10 "$bin" 5 2 </dev/null >"$tmp/nolock" 2>&1
rc=$?
[[ $rc == 1 ]] || fail "missing runtime directory: exit $rc"
grep -qF "Ringhold cannot stay resident" "$tmp/nolock" || fail "missing runtime directory: $(cat "$tmp/nolock")"
[[ -z $(run=$tmp/missing copies) ]] || fail "missing runtime directory left a copy behind"

# Ports whose carrier cannot be read: refused like a bad argument, in
# RINGHOLD's own words, naming the device (and not in TELVIG's words about
# rings).
for device in /dev/null /dev/telvigil-no-such-device; do
  TELVIGIL_COM3=$device timeout 10 "$bin" 5 3 </dev/null >"$tmp/unwatchable" 2>&1
  rc=$?
  [[ $rc == 255 ]] || fail "COM3 on $device: exit $rc"
  if [[ $device == /dev/null ]]; then
    why="the device has no modem-status lines, so no carrier can be seen"
  else
    why="the port cannot be opened"
  fi
  [[ "$(tr -d '\r' <"$tmp/unwatchable")" == "Ringhold cannot watch COM3 ($device): $why; nothing installed" ]] ||
    fail "COM3 on $device: $(cat "$tmp/unwatchable")"
  [[ -z $(copies) ]] || fail "COM3 on $device left a copy behind"
done

# A lock place that is not the user's own: refused, exit 1, left alone,
# before the install line says that the line is watched. Each message names
# what it refused.
squat=$tmp/squat
mkdir -m 700 "$squat"
echo keep >"$tmp/victim"
if [[ $(id -u) == 0 ]]; then
  echo 1 >"$squat/telvigil-ringhold.lock"
  chown 65534 "$squat/telvigil-ringhold.lock"
  squatted=("the lock file $squat/telvigil-ringhold.lock is not this user's own file")
else
  ln -s "$tmp/victim" "$squat/telvigil-ringhold.lock"
  squatted=("the lock file $squat/telvigil-ringhold.lock is a symbolic link")
fi
squatted+=("the lock file $squat/telvigil-ringhold.lock is a hard link"
  "the wake pipe $squat/telvigil-ringhold.wake is a symbolic link")
for expected in "${squatted[@]}"; do
  case $expected in
    *"hard link") rm -f "$squat"/*; cp "$tmp/victim" "$squat/victim"; ln "$squat/victim" "$squat/telvigil-ringhold.lock" ;;
    *"wake pipe"*) rm -f "$squat"/*; ln -s "$tmp/victim" "$squat/telvigil-ringhold.wake" ;;
  esac
  XDG_RUNTIME_DIR=$squat timeout 10 "$bin" 5 2 </dev/null >"$tmp/squatted" 2>&1
  rc=$?
  [[ $rc == 1 ]] || fail "$expected: exit $rc"
  [[ "$(tr -d '\r' <"$tmp/squatted")" == "Ringhold cannot stay resident ($expected)" ]] ||
    fail "$expected: $(cat "$tmp/squatted")"
  [[ -z $(run=$squat copies) ]] || fail "$expected: left a copy behind"
  [[ "$(cat "$tmp/victim")" == keep ]] || fail "$expected: the linked file was changed"
  [[ ! -e $squat/victim || "$(cat "$squat/victim")" == keep ]] || fail "$expected: the linked file was changed"
done
rm -f "$squat"/*
chmod 777 "$squat"
XDG_RUNTIME_DIR=$squat timeout 10 "$bin" 5 2 </dev/null >"$tmp/open" 2>&1
rc=$?
[[ $rc == 1 ]] || fail "folder others may write: exit $rc"
grep -qF "may be written by other users" "$tmp/open" || fail "folder others may write: $(cat "$tmp/open")"
[[ -z $(run=$squat copies) ]] || fail "folder others may write left a copy behind"

t0=$(now_ms)
timeout 10 "$bin" 5 2 </dev/null >"$tmp/out1" 2>&1
rc=$?
took=$(( $(now_ms) - t0 ))
[[ $rc == 0 ]] || fail "first run: exit $rc"
(( took < 3000 )) || fail "first run took $took ms to return"
wait_copies 5 1 || fail "first run: $(copies | wc -l) background copies, expected 1"
first=$(copies)
lock=$run/telvigil-ringhold.lock
[[ "$(cat "$lock" 2>/dev/null)" == "$first" ]] || fail "lock $lock holds '$(cat "$lock" 2>/dev/null)', expected '$first'"

t0=$(now_ms)
timeout 10 "$bin" 5 2 </dev/null >"$tmp/out2" 2>&1
rc=$?
took=$(( $(now_ms) - t0 ))
[[ $rc == 0 ]] || fail "second run: exit $rc"
(( took < 3000 )) || fail "second run took $took ms to return"
sleep 1
[[ "$(copies)" == "$first" ]] || fail "after the second run: copies '$(copies | tr '\n' ' ')', expected '$first'"

# The copy is asked before the port is looked at: by now the other software
# may hold the port, or its device may be gone, and the copy still watches.
for device in /dev/telvigil-no-such-device /dev/null; do
  TELVIGIL_COM2=$device timeout 10 "$bin" 5 2 </dev/null >"$tmp/out2" 2>&1
  rc=$?
  [[ $rc == 0 ]] || fail "second run with COM2 on $device: exit $rc: $(cat "$tmp/out2")"
  [[ ! -s $tmp/out2 ]] || fail "second run with COM2 on $device said: $(cat "$tmp/out2")"
done
[[ "$(copies)" == "$first" ]] || fail "after the runs on other devices: copies '$(copies | tr '\n' ' ')', expected '$first'"

# Stopped as a user would, with the README's command (it signals only the
# process that holds the lock file open): the copy ends at once, not at its
# next wake-up 30 s later, and takes its lock file with it.
fuser -k -TERM "$XDG_RUNTIME_DIR/telvigil-ringhold.lock" >/dev/null 2>&1
wait_copies 3 0 || fail "the copy did not stop within 3 s of being killed"
[[ ! -e $lock ]] || fail "the stopped copy left $lock behind"

# The lock went with the stopped copy: a new run installs again.
timeout 10 "$bin" 1 2 </dev/null >"$tmp/out3" 2>&1
rc=$?
[[ $rc == 0 ]] || fail "third run: exit $rc"
wait_copies 5 1 || fail "third run: $(copies | wc -l) background copies, expected 1"
[[ "$(copies)" != "$first" ]] || fail "third run: still the first copy"

[[ ! -e $tmp/restarted ]] || fail "restarted although no deadline passed"
[[ $status == 0 ]] && echo "ok"
exit $status
