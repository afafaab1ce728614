#!/usr/bin/env bash
# Whole SETUPWZ runs on the simulated machine, and TELVIG started with the
# PRIVATE.CFG it wrote.
#   setupwz_sim.sh SETUPWZ TELVIG
set -u
telvig=$(readlink -f "$2")
source "$(dirname "$0")/telvig_lib.sh"

# keys WORD...: the scenario body for one key a second; "+N" waits N
# seconds more (a screen dump then).
keys() {
  echo 'modem 2'
  for k in "$@"; do
    case $k in
      +*) echo "at $k screen" ;;
      *) echo "at +1 key $k" ;;
    esac
  done
}

# All "no" with the modem on COM2, then the notes to the file.
run_sim "$(keys C C C C S +20 C Q N N N 0 T Y U N N N C N C N R K W W E)\n"
[ "$rc" -eq 0 ] || fail "setupwz: exit code $rc"
[ "$(wc -l <PRIVATE.CFG)" -eq 66 ] || fail "PRIVATE.CFG has $(wc -l <PRIVATE.CFG) lines"
[ "$(sed -n 1p PRIVATE.CFG)" = $'COMPORT= 2 \r' ] || fail "COMPORT line: $(sed -n 1p PRIVATE.CFG | cat -A)"
[ -s NOTES.TV ] || fail "no NOTES.TV"
grep -q ' EXIT 0$' run.log || fail "transcript does not end with EXIT 0"
cp PRIVATE.CFG wizard.cfg

# TELVIG takes it with /C: (any case), saves it from its configuration menu
# and leaves: the values stay those SETUPWZ wrote.
wizard=$bin
bin=$telvig
run_sim "$(keys c 0 d)\n" /c:private.cfg
bin=$wizard
[ "$rc" -eq 0 ] || fail "telvig /C:PRIVATE.CFG: exit code $rc"
[ "$(wc -l <PRIVATE.CFG)" -eq 66 ] || fail "TELVIG's PRIVATE.CFG has $(wc -l <PRIVATE.CFG) lines"
cmp -s wizard.cfg PRIVATE.CFG && fail "TELVIG did not save the file"
# Only the spacing of the sections that were off and of the timing rows
# differs between the two writers.
norm() { sed -e 's/^ 0  0  / 0  0 /' -e 's/^  86399/ 86399/' "$1"; }
diff <(norm wizard.cfg) <(norm PRIVATE.CFG) >/dev/null || fail "TELVIG read other values: $(diff <(norm wizard.cfg) <(norm PRIVATE.CFG) | head)"

# A quit on the call-log page: exit 0, nothing written.
rm -f PRIVATE.CFG NOTES.TV
run_sim "$(keys C C C C S +20 C Q N N Q)\n"
[ "$rc" -eq 0 ] || fail "quit: exit code $rc"
[ -e PRIVATE.CFG ] && fail "quit wrote PRIVATE.CFG"
[ -e NOTES.TV ] && fail "quit wrote NOTES.TV"
exit $status
