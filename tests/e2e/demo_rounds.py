#!/usr/bin/env python3
"""The demo's rounds on the simulated machine, as scripts/demo runs them: a
calls round started at each second of the minute, then the quiet round
after it, started once scripts/demo-schedule takes its start. Every feature
is seen at work within the first SEEN_BY seconds of the calls round's start,
well before the screen blanker's 3 minutes, and each round ends with the
configuration abort before its own 3 minutes are up. A start that
demo-schedule refuses costs the demo a short wait only.

    demo_rounds.py TELVIG DEMO_SCHEDULE EXAMPLES_DIR
"""

import os
import subprocess
import sys
import tempfile

BLANKER = 180.0  # seconds without a key before the screen blanks
SEEN_BY = 165.0  # every feature seen by then, counted from the demo's start
RESTART = 3.0    # from one round's end to the next start the demo asks for (about 2.7 s measured)
OPENED = 0.7     # TELVIG opens the port this long after its start: the line counts from then


def seconds_of(stamp):
    h, m, s = stamp.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def stamp_of(seconds):
    s = int(seconds)
    return f"{s // 3600:02d}:{s // 60 % 60:02d}:{s % 60:02d}"


def schedule(tools, kind, start):
    made = subprocess.run([tools["schedule"], kind, stamp_of(start), os.path.join(tools["examples"], "demo.cfg")],
                          capture_output=True)
    if made.returncode == 3:
        return None
    if made.returncode != 0:
        raise AssertionError(f"demo-schedule {kind} {stamp_of(start)}: exit code {made.returncode}")
    return made.stdout


def run_round(tools, kind, start, config, folder):
    """The round's exit code, its events [(seconds after its start, text)]
    and the lines it logged."""
    for name in ("run.log", "DEMO.LOG"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    with open(os.path.join(folder, "DEMO.CFG"), "wb") as f:
        f.write(config)
    line_file = "demo-line.scn" if kind == "calls" else "demo-quiet.scn"
    with open(os.path.join(tools["examples"], line_file)) as f:
        line = f.read()
    with open(os.path.join(folder, "run.scn"), "w") as f:
        f.write(f"start 1996-07-04 {stamp_of(start)}\nlimit 1996-07-04 23:59:00\ntranscript run.log\n"
                f"at +{OPENED} dialtone on\n" + line)
    env = {k: v for k, v in os.environ.items() if not k.startswith("TELVIGIL_")}
    env.update(TELVIGIL_SIM="run.scn")
    done = subprocess.run([tools["telvig"], "/C:DEMO.CFG", "/G:M"], cwd=folder, env=env, capture_output=True,
                          timeout=60)
    events = []
    with open(os.path.join(folder, "run.log"), encoding="utf-8", errors="replace") as f:
        for text in f:
            parts = text.split(None, 1)
            if len(parts) == 2 and parts[0].count(":") == 2:
                events.append((seconds_of(parts[0]) - start, parts[1].strip()))
    log_path = os.path.join(folder, "DEMO.LOG")
    log = open(log_path, encoding="ascii").read().splitlines() if os.path.exists(log_path) else []
    return done.returncode, events, log


def first(events, *fragments, after=None):
    return next((t for t, text in events
                 if all(f in text for f in fragments) and (after is None or t > after)), None)


def seen(calls, quiet, quiet_start):
    """When each feature was first seen, in seconds after the calls round's
    start (None: never)."""
    _, ev, _ = calls
    _, qev, _ = quiet
    on = first(ev, "JOURNAL", "forwarding=on", "forwarding_kind=private")
    abh = first(qev, "JOURNAL", "taken=answer-beep-hangup")
    return {
        "an SL call": first(ev, "JOURNAL", "call pattern=SL"),
        "an SS call the answering machine took": first(ev, "JOURNAL", "call pattern=SS", "answering_machine=yes"),
        "an LL call": first(ev, "JOURNAL", "call pattern=LL"),
        "the notification dialled": first(ev, "> ATQD"),
        "forwarding switched on": on,
        "a forwarded call's reminder burst": first(ev, "LINE RING", "FORWARDED", after=on),
        "forwarding switched off": first(ev, "JOURNAL", "forwarding=off", "forwarding_kind=private", after=on),
        "a wake-up call": first(ev, "> ATE1Q0S8=2D"),
        "answer-beep-hangup taking a call": None if abh is None else quiet_start + abh,
    }


def check_round(kind, outcome, expected_log):
    code, events, log = outcome
    problems = []
    ended = first(events, "EXIT")
    if code != 255:
        problems.append(f"exit code {code}, not the configuration abort's 255")
    if ended is None or ended >= BLANKER:
        problems.append(f"the round ends at {ended} s, not before the screen blanks")
    for text in expected_log:
        if not any(line.startswith(text) for line in log):
            problems.append(f"no log line \"{text} ...\" (logged: {log})")
    return [f"{kind} round: {p}" for p in problems]


def main():
    telvig, schedule_script, examples = (os.path.abspath(a) for a in sys.argv[1:4])
    tools = {"telvig": telvig, "schedule": schedule_script, "examples": examples}
    failures = []
    latest = {}
    waits = {"calls": [], "quiet": []}
    base = 14 * 3600
    with tempfile.TemporaryDirectory() as folder:
        accepted = []
        for second in range(60):
            start = base + second
            config = schedule(tools, "calls", start)
            if config is None:
                continue
            accepted.append(second)
            calls = run_round(tools, "calls", start, config, folder)
            where = f"start at second {second}"
            failures += [f"{where}: {p}" for p in check_round(
                "calls", calls, ["Incoming Call SL 6 rings", "Incoming Call SS 4 rings", "Incoming Call LL 1 rings"])]
            ended = first(calls[1], "EXIT")
            if ended is None:
                continue
            # The demo asks again a second at a time until the quiet round may start.
            quiet_start = start + ended + RESTART
            wait = 0
            while (quiet_config := schedule(tools, "quiet", quiet_start)) is None and wait < 60:
                quiet_start += 1
                wait += 1
            waits["quiet"].append(wait)
            quiet = run_round(tools, "quiet", quiet_start, quiet_config, folder)
            failures += [f"{where}: {p}" for p in check_round("quiet", quiet, ["A-B-H Call SS", "A-B-H Call SL"])]
            for feature, t in seen(calls, quiet, quiet_start - start).items():
                if t is None:
                    failures.append(f"{where}: never seen: {feature}")
                    continue
                latest[feature] = max(latest.get(feature, 0.0), t)
                if t >= SEEN_BY:
                    failures.append(f"{where}: {feature} seen only {t:.1f} s after the start")
        # The demo waits a second at a time for a start it may take.
        gaps = [(b - a) % 60 for a, b in zip(accepted, accepted[1:] + accepted[:1])]
        waits["calls"] = gaps
        if not accepted or max(gaps) > 10:
            failures.append(f"calls: starts are refused for up to {max(gaps, default=60)} s at a time")
        if max(waits["quiet"], default=0) > 10:
            failures.append(f"quiet: the demo waits up to {max(waits['quiet'])} s for its start")
        # A round does not cross midnight.
        for kind, stamp in (("calls", "23:58:20"), ("quiet", "23:59:10")):
            late = subprocess.run([schedule_script, kind, stamp, os.path.join(examples, "demo.cfg")],
                                  capture_output=True)
            if late.returncode != 3:
                failures.append(f"a {kind} round at {stamp} is not refused (exit code {late.returncode})")
    for feature, t in sorted(latest.items(), key=lambda item: item[1]):
        print(f"{feature}: seen by {t:.1f} s at the latest")
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
