#!/usr/bin/env bash
# The real telvig in tmux with COM1 on a pseudo-terminal that a helper holds
# open as the "modem": the helper closes its end while monitoring runs (the
# adapter unplugged). The next command finds the device gone: the screen
# says so, the clock box goes on, and the port is reopened every 2 s; once a
# new device is behind the name, monitoring goes on there. Gone again,
# Alt-Q gives up at once and the menu comes back. Every wait is bounded;
# without tmux or python3 the test is skipped (77).
#   telvig_pty.sh TELVIG
set -u
command -v tmux >/dev/null 2>&1 || exit 77
command -v python3 >/dev/null 2>&1 || exit 77
source "$(dirname "$0")/telvig_lib.sh"

fresh_config
not_first_run

# The modem: a pty behind the link $tmp/modem; what it receives goes to
# modem.N (N counts the devices); "close" and "open" in the control file
# unplug it (the name goes with it, as a USB device's does) and put a new
# one in.
cat >modem.py <<'PY'
import os, pty, sys, time
link, control = sys.argv[1], sys.argv[2]
master, count, seen = None, 0, ""
def plug():
    global master, count
    master, slave = pty.openpty()
    name = os.ttyname(slave)
    os.close(slave)
    count += 1
    tmp = link + ".new"
    os.symlink(name, tmp)
    os.replace(tmp, link)
plug()
deadline = time.time() + 170
while time.time() < deadline:
    try:
        wanted = open(control).read().strip()
    except OSError:
        wanted = ""
    if wanted != seen:
        seen = wanted
        if wanted == "close" and master is not None:
            # The name goes first: the freed pty number may soon belong to
            # another program, and the name must not lead there.
            os.unlink(link)
            os.close(master)
            master = None
        elif wanted == "open" and master is None:
            plug()
    if master is not None:
        try:
            import select
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                data = os.read(master, 4096)
                with open("modem.%d" % count, "ab") as out:
                    out.write(data)
        except OSError:
            time.sleep(0.05)
    else:
        time.sleep(0.05)
PY
: >control
python3 modem.py "$tmp/modem" "$tmp/control" &
helper=$!
for _ in $(seq 1 50); do [ -L modem ] && break; sleep 0.1; done

use_tmux telvig-pty
trap 'kill $helper 2>/dev/null; wait $helper 2>/dev/null; tmux kill-server 2>/dev/null; rm -rf "$tmp"' EXIT
# received N TEXT [SECONDS]: device N got TEXT.
received() {
  for _ in $(seq 1 $(( ${3:-10} * 10 ))); do
    grep -qF -- "$2" "modem.$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
# The clock box: its text is the time now (or a minute before, at a turn).
clock_is_now() {
  local shown now before
  shown=$(capture | sed -n 3p | grep -oE '│[ap][ 1][0-9]:[0-5][0-9]│' | tr -d '│')
  now=$(date +%H:%M)
  before=$(date -d '1 minute ago' +%H:%M)
  for t in "$now" "$before"; do
    local h=${t%:*} m=${t#*:} label
    h=$((10#$h))
    if ((h == 0)); then label="a12"; elif ((h < 12)); then label=$(printf 'a%2d' "$h");
    elif ((h == 12)); then label="p12"; else label=$(printf 'p%2d' $((h - 12))); fi
    [ "$shown" = "$label:$m" ] && return 0
  done
  echo "clock box shows '$shown' at $now" >&2
  return 1
}

start_shell || exit 1
tmux send-keys -t "$session" "cd $tmp && XDG_STATE_HOME=$tmp/state TELVIGIL_COM1=$tmp/modem '$bin' /G:M; echo rc=\$?" Enter

step 'M O N I T O R I N G' 15 "monitoring screen not shown"
received 1 'ATX4S0=0E0Q1' 15 || fail "the modem never got the monitor-mode command: $(cat -A modem.1 2>&1)"

# Unplugged; Alt-N forces a scheduler pass, whose last command finds it gone.
echo close >control
sleep 0.5
tmux send-keys -t "$session" M-n
step 'COM 1 lost - reopening every 2 s - Alt-Q or Alt-M gives up' 10 "no notice of the lost port"
sleep 2.5
clock_is_now || fail "the clock box did not go on while the port was lost"

# A device behind the name again: reopened, quiet mode sent, notice gone.
echo open >control
received 2 'ATX4S0=0E0Q1' 10 || fail "the port was not reopened on the new device: $(cat -A modem.2 2>&1)"
for _ in $(seq 1 30); do capture | grep -qF 'COM 1 lost' || break; sleep 0.1; done
capture | grep -qF 'COM 1 lost' && fail "the notice stayed after the port came back"
capture | grep -qF 'M O N I T O R I N G' || fail "monitoring did not go on after the port came back"
# Monitoring goes on there: the next forced pass reaches the new device.
: >modem.2
tmux send-keys -t "$session" M-f
received 2 'ATX4S0=0E0Q1' 10 || fail "no pass reached the new device after the reopen"

# Gone again: Alt-Q gives up at once (no command of its own can reach the
# modem), and the menu comes back.
echo close >control
sleep 0.5
tmux send-keys -t "$session" M-w
tmux send-keys -t "$session" M-n
step 'COM 1 lost' 10 "no notice of the port lost a second time"
t0=$(date +%s%N)
tmux send-keys -t "$session" M-q
step 'Return' 5 "Alt-Q did not give up on the lost port"
took=$(( ($(date +%s%N) - t0) / 1000000 ))
(( took < 3000 )) || fail "Alt-Q took $took ms to act"
tmux send-keys -t "$session" d
step_exit rc 10 "telvig did not end after D"
capture | grep -qx 'rc=0' || fail "exit code after D not 0"
finish
