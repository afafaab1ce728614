# Shared by the ringhold e2e scripts: a private runtime directory, a harmless
# restart command and a simulated line on COM2, and a way to find the
# background copies this run started (and only those).

bin=$(readlink -f "$1")
tmp=$(mktemp -d)
run=$tmp/run
mkdir -m 700 "$run"
status=0

export XDG_RUNTIME_DIR=$run
export TELVIGIL_RESTART="touch $tmp/restarted"
export TELVIGIL_COM2="sim:$tmp/line.scn"
unset TELVIGIL_SIM

fail() {
  echo "FAIL: $*" >&2
  status=1
}

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Pids of ringhold processes that run with this script's runtime directory.
copies() {
  local p comm
  for p in /proc/[0-9]*; do
    read -r comm 2>/dev/null <"$p/comm" || continue
    [[ $comm == "${bin##*/}" ]] || continue
    [[ "$(readlink "$p/exe" 2>/dev/null)" == "$bin" ]] || continue
    if tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qxF "XDG_RUNTIME_DIR=$run"; then
      echo "${p#/proc/}"
    fi
  done
}

# Waits up to $1 seconds until the number of copies is $2.
wait_copies() {
  local deadline=$(( $(now_ms) + $1 * 1000 ))
  while (( $(now_ms) < deadline )); do
    [[ $(copies | wc -l) == "$2" ]] && return 0
    sleep 0.2
  done
  return 1
}

# Runs "ringhold 5 2", which must return 0 and leave one background copy.
install_copy() {
  timeout 10 "$bin" 5 2 </dev/null >"$tmp/out" 2>&1
  local rc=$?
  [[ $rc == 0 ]] || fail "exit $rc: $(cat "$tmp/out")"
  wait_copies 5 1 || fail "$(copies | wc -l) background copies, expected 1"
}

cleanup() {
  local p
  for p in $(copies); do kill "$p" 2>/dev/null; done
  wait_copies 5 0 || for p in $(copies); do kill -9 "$p" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT
