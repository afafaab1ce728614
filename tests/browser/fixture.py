"""What the browser tests and the screenshots stand on: a week of calls made
by TELVIG on the simulated machine, telvigil-web serving it, and TELVIG in
real time on a pseudo-terminal with a simulated line, for the live view.

The simulated clock starts where its scenario says, so the week is put
just before the day the fixture is built: the seven days before today,
well inside the page's last 30 days even when the tests run past midnight.
"""
import datetime
import fcntl
import os
import pty
import re
import select
import signal
import sqlite3
import struct
import subprocess
import termios
import threading
import time

EXAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples")
LINE = "kitchen"

# The callers file the week runs with. A caller-ID name is at most 15
# characters on the line, so the long markup name comes from here: it
# stands for the caller's name in the history, as a name typed by a user.
CALLERS = """# screening
555-0666 block
5550142 name Aunt Jo
5550199 name <img src=x onerror=alert(1)>
"""

# Who calls during the week, in turn: (number, name on the line); "" for
# no caller ID, "P" for a private number.
CALLERS_ON_LINE = [
    ("5550142", "JONES ANN"),
    ("5550155", "PIZZA PALACE"),
    ("5550666", "SPAM CO"),
    ("5550123", None),
    ("5550188", "DR MILLER"),
    ("5550199", "WHO KNOWS"),
    ("5550142", "JONES ANN"),
    ("P", None),
    ("5550177", "<b>BOLD</b>"),
    ("5550155", "PIZZA PALACE"),
    ("", None),
]
# A call: pattern and rings (LL 4 and SS 2 are 4 bursts, the answering
# machine's count in the demo configuration).
RINGS = [("LL", 2), ("SS", 1), ("SL", 1), ("LL", 4), ("SS", 2), ("LL", 1), ("SL", 2)]
CALLS_PER_DAY = [3, 5, 2, 6, 4, 7, 3]


class FixtureError(Exception):
    pass


def prepare_folder(folder):
    """The demo configuration, and TELVIG installed before (no introduction)."""
    os.makedirs(os.path.join(folder, "state", "telvigil"), exist_ok=True)
    open(os.path.join(folder, "state", "telvigil", "telvig.installed"), "w").close()
    with open(os.path.join(EXAMPLES, "demo.cfg"), "rb") as source:
        config = source.read()
    with open(os.path.join(folder, "LINEX.CFG"), "wb") as out:
        out.write(config)


def telvig_env(folder, history, callers):
    env = dict(os.environ)
    for key in ("TELVIGIL_SIM", "TELVIGIL_COM1", "TELVIGIL_COM2", "TELVIGIL_COM3", "TELVIGIL_COM4"):
        env.pop(key, None)
    env.update(XDG_STATE_HOME=os.path.join(folder, "state"), TELVIGIL_HISTORY=history,
               TELVIGIL_CALLERS=callers, TELVIGIL_CALLER_ID="on", TELVIGIL_LINE=LINE)
    return env


def ring_statement(pattern, rings, number, name):
    text = "ring %s %d" % (pattern, rings)
    if number:
        text += " from " + number
        if name:
            text += ' "%s"' % name
    return text


def run_sim(telvig, folder, history, callers, start, statements):
    """TELVIG /G:M on the simulated machine from START through the "at"
    statements, then Alt-Q and D; the new lines of its call log."""
    log = os.path.join(folder, "DEMO.LOG")
    before = open(log, "rb").read() if os.path.exists(log) else b""
    scenario = os.path.join(folder, "run.scn")
    last = statements[-1][0] if statements else start
    with open(scenario, "w") as out:
        out.write("start %s\ntranscript run.log\n" % start.strftime("%Y-%m-%d %H:%M:%S"))
        for when, what in statements:
            out.write("at %s %s\n" % (when.strftime("%Y-%m-%d %H:%M:%S"), what))
        out.write("at %s key ALT-Q\nat +5 key d\n" % (last + datetime.timedelta(minutes=10)).strftime(
            "%Y-%m-%d %H:%M:%S"))
    env = telvig_env(folder, history, callers)
    env["TELVIGIL_SIM"] = scenario
    done = subprocess.run([telvig, "/G:M"], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        raise FixtureError("TELVIG on the simulated machine ended with %d: %s" % (
            done.returncode, (done.stdout + done.stderr).decode(errors="replace")[-800:]))
    after = open(log, "rb").read() if os.path.exists(log) else b""
    # The log is reset when it has been read; what is new is what follows the old text.
    new = after[len(before):] if after.startswith(before) else after
    return new.decode("cp437").splitlines()


def make_week(telvig, folder, today=None):
    """The week's history in FOLDER/history.db; returns (history, callers)."""
    today = today or datetime.date.today()
    prepare_folder(folder)
    history = os.path.join(folder, "history.db")
    callers = os.path.join(folder, "callers.txt")
    with open(callers, "w") as out:
        out.write(CALLERS)
    first = datetime.datetime.combine(today - datetime.timedelta(days=7), datetime.time(7, 0))
    statements, k = [], 0
    for day, count in enumerate(CALLS_PER_DAY):
        for i in range(count):
            # Spread over the day, from 08:10 to 22:00 at the latest, never near midnight.
            when = first + datetime.timedelta(days=day, hours=1 + day % 3 + i * 11 // count, minutes=10 + 7 * i)
            pattern, rings = RINGS[k % len(RINGS)]
            number, name = CALLERS_ON_LINE[k % len(CALLERS_ON_LINE)]
            statements.append((when, ring_statement(pattern, rings, number, name)))
            k += 1
    run_sim(telvig, folder, history, callers, first, statements)
    with store(history) as db:
        rows = db.execute("SELECT count(*) FROM calls").fetchone()[0]
    if rows != len(statements):
        raise FixtureError("the week has %d calls, the history %d" % (len(statements), rows))
    return history, callers


class store:
    """The history read-only, as a reader beside TELVIG: `with store(f) as db`."""

    def __init__(self, history):
        self.db = sqlite3.connect("file:%s?mode=ro" % history, uri=True, timeout=2)
        self.db.row_factory = sqlite3.Row

    def __enter__(self):
        return self.db

    def __exit__(self, *exc):
        self.db.close()


class Web:
    """telvigil-web on a free port; `url` is where it listens."""

    def __init__(self, program, history, callers, listen="127.0.0.1:0", token=None, cwd=None):
        args = [program, "--listen", listen, "--history", history, "--callers", callers]
        if token:
            args += ["--token", token]
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, start_new_session=True, cwd=cwd)
        ready, _, _ = select.select([self.process.stdout], [], [], 10)
        line = self.process.stdout.readline().decode(errors="replace") if ready else ""
        found = re.search(r"listening on http://[^:/]+:(\d+)/", line)
        if not found:
            if self.process.poll() is None:
                self.process.kill()
            code = self.process.wait()
            said = self.process.stderr.read().decode(errors="replace").strip()
            self.close()
            raise FixtureError("telvigil-web did not say where it listens (%r; exit code %s; %s)" % (
                line, code, said))
        self.port = int(found.group(1))
        self.url = "http://127.0.0.1:%d" % self.port

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.process.stderr.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class LiveTelvig:
    """TELVIG monitoring (/G:M) in real time on an 80 x 25 pseudo-terminal,
    COM1 a simulated line playing LINE_STATEMENTS ("at +N ring ...", counted
    from the port's opening). What it draws is read and dropped, so that it
    never waits on a full terminal."""

    def __init__(self, telvig, folder, history, callers, line_statements):
        line = os.path.join(folder, "line.scn")
        with open(line, "w") as out:
            out.write("".join(s + "\n" for s in line_statements))
        env = telvig_env(folder, history, callers)
        env.update(TELVIGIL_COM1="sim:" + line, TERM="xterm-256color")
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(folder)
                os.execve(telvig, [telvig, "/G:M"], env)
            finally:
                os._exit(127)
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.tail = b""
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.tail = (self.tail + data)[-4000:]

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if os.waitpid(self.pid, os.WNOHANG)[0]:
                break
            time.sleep(0.05)
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        self.reader.join(2)
        os.close(self.master)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
