#!/usr/bin/env bash
# A restart command that fails does not end the watch unseen: the copy says
# so on the standard error it was started with (here a file) and stays
# resident, holding its lock, to try again a minute later (the minute is
# timed on the simulated machine). The call from 2 s to 3 s is seen by a
# second run at about 3.5 s and its end by a third at about 6.5 s, which
# brings the restart then. Once with `false`, once with a script that
# counts its runs.
set -u
. "$(dirname "$0")/ringhold_lib.sh"

printf 'at +2 carrier on\nat +3 carrier off\n' >"$tmp/line.scn"
printf 'echo tried >>%s/tries\nexit 1\n' "$tmp" >"$tmp/fail.sh"

for TELVIGIL_RESTART in false "sh $tmp/fail.sh"; do
  export TELVIGIL_RESTART
  rm -f "$tmp/tries"
  install_copy
  first=$(copies)
  sleep 3.5
  timeout 10 "$bin" 5 2 </dev/null >"$tmp/out2" 2>&1 || fail "$TELVIGIL_RESTART: second run: exit $?"
  sleep 3
  timeout 10 "$bin" 5 2 </dev/null >"$tmp/out3" 2>&1 || fail "$TELVIGIL_RESTART: third run: exit $?"

  said="Ringhold: restart failed (attempt 1): \`$TELVIGIL_RESTART\` ended with exit status 1; trying again in a minute"
  deadline=$(( $(now_ms) + 5000 ))
  while ! grep -qxF "$said" "$tmp/out" && (( $(now_ms) < deadline )); do sleep 0.1; done
  grep -qxF "$said" "$tmp/out" || fail "$TELVIGIL_RESTART: the failure was not said: $(cat "$tmp/out")"

  # Still resident, with its lock, and tried once: the next try is a minute
  # away, not a loop. A run meanwhile finds the copy.
  sleep 2
  [[ "$(copies)" == "$first" ]] || fail "$TELVIGIL_RESTART: copies '$(copies | tr '\n' ' ')', expected '$first'"
  [[ "$(cat "$run/telvigil-ringhold.lock" 2>/dev/null)" == "$first" ]] ||
    fail "$TELVIGIL_RESTART: the lock went with the failed restart"
  if [[ $TELVIGIL_RESTART != false ]]; then
    [[ "$(wc -l <"$tmp/tries")" == 1 ]] || fail "$(wc -l <"$tmp/tries") tries within 2 s, expected 1"
  fi
  timeout 10 "$bin" 5 2 </dev/null >"$tmp/out4" 2>&1 || fail "$TELVIGIL_RESTART: a run after the failure: exit $?"
  [[ ! -s $tmp/out4 ]] || fail "$TELVIGIL_RESTART: a run after the failure said: $(cat "$tmp/out4")"
  [[ "$(copies)" == "$first" ]] || fail "$TELVIGIL_RESTART: a run after the failure installed another copy"

  # Stopped as the README says: it ends without trying again.
  fuser -k -TERM "$run/telvigil-ringhold.lock" >/dev/null 2>&1
  wait_copies 3 0 || fail "$TELVIGIL_RESTART: the copy did not stop within 3 s of being killed"
  if [[ $TELVIGIL_RESTART != false ]]; then
    [[ "$(wc -l <"$tmp/tries")" == 1 ]] || fail "tried again when stopped"
  fi
done
[[ $status == 0 ]] && echo "ok"
exit $status
