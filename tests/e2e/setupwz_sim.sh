#!/usr/bin/env bash
# Whole SETUPWZ runs on the simulated machine, and TELVIG started with the
# PRIVATE.CFG it wrote.
#   setupwz_sim.sh SETUPWZ TELVIG
set -u
setupwz=$(readlink -f "$1")
telvig=$(readlink -f "$2")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_STATE_HOME=$tmp/state
unset TELVIGIL_SIM TELVIGIL_COM1 TELVIGIL_COM2 TELVIGIL_COM3 TELVIGIL_COM4
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

# run PROGRAM KEYS ARGS...: one key a second from 14:00 on; sets rc.
run() {
  local prog=$1 keys=$2
  shift 2
  {
    echo 'start 1996-07-04 14:00:00'
    echo 'transcript run.log'
    echo 'modem 2'
    for k in $keys; do
      case $k in
        +*) echo "at $k key ENTER" | sed 's/ key ENTER$/ screen/' ;;
        *) echo "at +1 key $k" ;;
      esac
    done
  } >run.scn
  TELVIGIL_SIM=run.scn timeout 60 "$prog" "$@" >out.txt 2>&1
  rc=$?
}

# All "no" with the modem on COM2, then the notes to the file.
run "$setupwz" "C C C C S +20 C Q N N N 0 T Y U N N N C N C N R K W W E"
[ "$rc" -eq 0 ] || fail "setupwz: exit code $rc"
[ "$(wc -l <PRIVATE.CFG)" -eq 66 ] || fail "PRIVATE.CFG has $(wc -l <PRIVATE.CFG) lines"
[ "$(sed -n 1p PRIVATE.CFG)" = $'COMPORT= 2 \r' ] || fail "COMPORT line: $(sed -n 1p PRIVATE.CFG | cat -A)"
[ -s NOTES.TV ] || fail "no NOTES.TV"
grep -q ' EXIT 0$' run.log || fail "transcript does not end with EXIT 0"
cp PRIVATE.CFG wizard.cfg

# TELVIG takes it with /C: (any case), saves it from its configuration menu
# and leaves: the values stay those SETUPWZ wrote.
run "$telvig" "c 0 d" /c:private.cfg
[ "$rc" -eq 0 ] || fail "telvig /C:PRIVATE.CFG: exit code $rc"
[ "$(wc -l <PRIVATE.CFG)" -eq 66 ] || fail "TELVIG's PRIVATE.CFG has $(wc -l <PRIVATE.CFG) lines"
# Only the spacing of the sections that were off and of the timing rows
# differs between the two writers.
norm() { sed -e 's/^ 0  0  / 0  0 /' -e 's/^  86399/ 86399/' "$1"; }
diff <(norm wizard.cfg) <(norm PRIVATE.CFG) >/dev/null || fail "TELVIG read other values: $(diff <(norm wizard.cfg) <(norm PRIVATE.CFG) | head)"

# A quit on the call-log page: exit 0, nothing written.
rm -f PRIVATE.CFG NOTES.TV
run "$setupwz" "C C C C S +20 C Q N N Q"
[ "$rc" -eq 0 ] || fail "quit: exit code $rc"
[ -e PRIVATE.CFG ] && fail "quit wrote PRIVATE.CFG"
[ -e NOTES.TV ] && fail "quit wrote NOTES.TV"
exit $status
