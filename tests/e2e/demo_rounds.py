#!/usr/bin/env python3
"""The demo's rounds on the simulated machine, for every second of the minute
a round may start at: each feature is seen at work, and the configuration
abort ends the round before the screen blanker's 3 minutes. A start that
scripts/demo-schedule refuses costs the demo a short wait only.

    demo_rounds.py TELVIG DEMO_SCHEDULE EXAMPLES_DIR
"""

import os
import subprocess
import sys
import tempfile

BLANKER = 180.0  # seconds without a key before the screen blanks


def seconds_of(stamp):
    h, m, s = stamp.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def run_round(telvig, schedule, examples, kind, second, folder):
    start = f"14:00:{second:02d}"
    made = subprocess.run([schedule, kind, start, os.path.join(examples, "demo.cfg")], capture_output=True)
    if made.returncode == 3:
        return None
    if made.returncode != 0:
        raise AssertionError(f"demo-schedule {kind} {start}: exit code {made.returncode}")
    for name in ("run.log", "DEMO.LOG"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    with open(os.path.join(folder, "DEMO.CFG"), "wb") as f:
        f.write(made.stdout)
    with open(os.path.join(examples, "demo-line.scn")) as f:
        line = f.read()
    with open(os.path.join(folder, "run.scn"), "w") as f:
        f.write(f"start 1996-07-04 {start}\nlimit 1996-07-04 14:15:00\ntranscript run.log\n" + line)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TELVIGIL_")}
    env.update(TELVIGIL_JOURNAL="0", TELVIGIL_SIM="run.scn")
    done = subprocess.run([telvig, "/C:DEMO.CFG", "/G:M"], cwd=folder, env=env, capture_output=True, timeout=60)
    t0 = seconds_of(start)
    events = []  # (seconds after the start, text)
    with open(os.path.join(folder, "run.log"), encoding="utf-8", errors="replace") as f:
        for text in f:
            parts = text.split(None, 1)
            if len(parts) == 2 and parts[0].count(":") == 2:
                events.append((seconds_of(parts[0]) - t0, parts[1].strip()))
    log_path = os.path.join(folder, "DEMO.LOG")
    log = open(log_path, encoding="ascii").read() if os.path.exists(log_path) else ""
    return done.returncode, events, log


def first(events, fragment):
    return next((t for t, text in events if fragment in text), None)


def check(kind, second, outcome):
    code, events, log = outcome
    problems = []
    ended = first(events, "EXIT")
    if code != 255:
        problems.append(f"exit code {code}, not the configuration abort's 255")
    if ended is None or ended >= BLANKER:
        problems.append(f"the round ends at {ended} s, not before the screen blanks")
    if kind == "calls":
        for pattern in ("SS", "SL", "LL"):
            if f"Incoming Call {pattern} " not in log:
                problems.append(f"no {pattern} call logged")
        if "Incoming Call LL 4 rings" not in log:
            problems.append("no call for the answering machine")
        if first(events, "> ATE1Q0S8=2D") is None:
            problems.append("no wake-up call")
        if first(events, "> ATQD") is None:
            problems.append("no notification dialled")
    else:
        on = first(events, "LINE FORWARD ON")
        off = next((t for t, text in events if "LINE FORWARD OFF" in text and on is not None and t > on), None)
        answered = first(events, "LINE ANSWER")
        if on is None:
            problems.append("forwarding never switched on")
        if off is None:
            problems.append("forwarding never switched off")
        if answered is None or off is None or answered < off:
            problems.append("answer-beep-hangup took no call after forwarding")
        if "A-B-H Call " not in log:
            problems.append("no answer-beep-hangup call logged")
    return [f"{kind} round at second {second}: {p}" for p in problems]


def main():
    telvig, schedule, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for kind in ("calls", "features"):
            accepted = []
            for second in range(60):
                outcome = run_round(telvig, schedule, examples, kind, second, folder)
                if outcome is None:
                    continue
                accepted.append(second)
                failures += check(kind, second, outcome)
            # The demo waits a second at a time for a start it may take.
            gaps = [(b - a) % 60 for a, b in zip(accepted, accepted[1:] + accepted[:1])]
            if not accepted or max(gaps) > 20:
                failures.append(f"{kind}: starts are refused for up to {max(gaps, default=60)} s at a time")
        # A round does not cross midnight.
        late = subprocess.run([schedule, "calls", "23:59:20", os.path.join(examples, "demo.cfg")],
                              capture_output=True)
        if late.returncode != 3:
            failures.append(f"a round at 23:59:20 is not refused (exit code {late.returncode})")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
