"""The page in a real browser: headless Chromium against telvigil-web on a
week of calls TELVIG made on the simulated machine; what the page shows is
held against the history read with sqlite3.

    browser_test.py CASE TELVIGIL_WEB TELVIG

Exits 77 (skipped) when Chromium is missing, unless TELVIGIL_REQUIRE_CHROMIUM
is set (as in CI), where that is a failure.
"""
import collections
import datetime
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import fixture  # noqa: E402

XSS_NAME = "<img src=x onerror=alert(1)>"
# Set before any page script runs: the payload's alert() would raise the flag.
GUARD = "window.__xss = false; window.alert = function () { window.__xss = true; };"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, file=sys.stderr)
    return condition


def query(history, sql, *args):
    with fixture.store(history) as db:
        return [tuple(row) for row in db.execute(sql, args)]


def rows_on_page(b):
    """The calls table's rows: data attributes and the cells' text."""
    return b.eval("""[...document.querySelectorAll('#calls tbody tr.call')].map(r => ({
        id: Number(r.dataset.id), pattern: r.dataset.pattern, number: r.dataset.number,
        taken: r.dataset.taken, cells: [...r.cells].map(c => c.textContent.trim()),
        link: (r.querySelector('a.number') || {}).href || null}))""")


def navigation_status(b):
    return b.eval("performance.getEntriesByType('navigation')[0].responseStatus")


class Case:
    def __init__(self, web_program, telvig, folder):
        self.web_program, self.telvig, self.folder = web_program, telvig, folder
        self.history, self.callers = fixture.make_week(telvig, folder)

    def web(self, **options):
        return fixture.Web(self.web_program, self.history, self.callers, **options)

    def browser(self):
        b = cdp.Browser()
        try:
            b.command("Page.addScriptToEvaluateOnNewDocument", {"source": GUARD})
        except cdp.BrowserError:
            b.close()
            raise
        return b


def case_calls(t):
    """The week's calls, newest first, each row as the history has it."""
    stored = query(t.history, "SELECT id, time, pattern, bursts, rings, answering_machine, taken, number, name,"
                              " line FROM calls ORDER BY time DESC, id DESC")
    with t.web() as web, t.browser() as b:
        b.open(web.url + "/calls")
        rows = rows_on_page(b)
        check(len(rows) == len(stored), "%d rows on the page, %d calls in the history" % (len(rows), len(stored)))
        check([r["id"] for r in rows] == [s[0] for s in stored],
              "rows not the history's newest first: %s" % [r["id"] for r in rows])
        by_id = {r["id"]: r for r in rows}
        for ident, when, pattern, bursts, rings, machine, taken, number, name, line in stored:
            row = by_id.get(ident)
            if not row:
                continue
            cells = row["cells"]
            if not check(len(cells) == 9, "call %d: %d cells, not 9" % (ident, len(cells))):
                continue
            wanted = {"pattern": (cells[1], pattern), "bursts": (cells[2], str(bursts)),
                      "rings": (cells[3], str(rings)), "number": (cells[6], number),
                      "name": (cells[7], name), "line": (cells[8], line),
                      "data-pattern": (row["pattern"], pattern), "data-number": (row["number"], number),
                      "data-taken": (row["taken"], taken)}
            for what, (shown, value) in wanted.items():
                check(shown == value, "call %d: %s %r, the history says %r" % (ident, what, shown, value))
            # The time cell in whatever form, but with the call's minute in it.
            check(when[11:16] in cells[0], "call %d: time cell %r lacks %s" % (ident, cells[0], when[11:16]))
            check(taken == "" or taken in cells[5], "call %d: taken cell %r, not %r" % (ident, cells[5], taken))
            check(bool(cells[4]) == bool(machine), "call %d: answering-machine cell %r, the history says %d"
                  % (ident, cells[4], machine))
            if number:
                link = urllib.parse.urlsplit(row["link"] or "")
                check(link.path == "/calls" and urllib.parse.parse_qs(link.query).get("number") == [number],
                      "call %d: number link %r" % (ident, row["link"]))


def case_filter(t):
    """The filter form gives exactly the calls of a pattern, a day, the blocked."""
    patterns = [p for (p,) in query(t.history, "SELECT DISTINCT pattern FROM calls ORDER BY 1")]
    day = query(t.history, "SELECT substr(time, 1, 10), count(*) FROM calls GROUP BY 1 ORDER BY 2 DESC")[0][0]
    cases = [("pattern", p, "pattern = ?", p) for p in patterns] + [
        ("day", day, "substr(time, 1, 10) = ?", day),
        ("kind", "blocked", "taken = ?", "blocked")]
    check(len(patterns) == 3, "the week should have all three patterns: %s" % patterns)
    with t.web() as web, t.browser() as b:
        for field, value, where, arg in cases:
            wanted = sorted(i for (i,) in query(t.history, "SELECT id FROM calls WHERE " + where, arg))
            b.open(web.url + "/calls")
            if field == "kind":
                b.eval("document.querySelector('#filter select[name=kind]').value = %s" % json.dumps(value))
            else:
                b.type("#filter input[name=%s]" % field, value)
            b.submit("#filter")
            query_text = urllib.parse.urlsplit(b.eval("location.href")).query
            check(urllib.parse.parse_qs(query_text).get(field) == [value],
                  "%s=%s: the form sent %r" % (field, value, query_text))
            shown = sorted(r["id"] for r in rows_on_page(b))
            check(wanted and shown == wanted, "%s=%s: rows %s, the history's %s" % (field, value, shown, wanted))


def case_plots(t):
    """One bar group a day for the last 30 days with the history's counts;
    calls by hour; the answering machine's share."""
    today = datetime.date.today()
    days = [(today - datetime.timedelta(days=n)).isoformat() for n in range(29, -1, -1)]
    per_day = collections.Counter()
    patterns = collections.defaultdict(set)
    for when, pattern in query(t.history, "SELECT substr(time, 1, 10), pattern FROM calls"):
        per_day[when] += 1
        patterns[when].add(pattern)
    per_hour = dict(query(t.history, "SELECT CAST(substr(time, 12, 2) AS INTEGER), count(*) FROM calls GROUP BY 1"))
    total, machine = query(t.history, "SELECT count(*), sum(answering_machine) FROM calls")[0]
    check(len([d for d in per_day if d in days]) == 7, "the week is not inside the last 30 days: %s" % sorted(per_day))
    with t.web() as web, t.browser() as b:
        b.open(web.url + "/plots")
        groups = b.eval("""[...document.querySelectorAll('svg#per-day g.day')].map(g => [g.dataset.day,
            Number(g.dataset.calls), g.querySelectorAll('rect').length])""")
        check([g[0] for g in groups] == days, "per-day groups %s, not the last 30 days oldest first"
              % [g[0] for g in groups])
        for day, calls, rects in groups:
            check(calls == per_day.get(day, 0), "%s: %d calls on the plot, %d in the history"
                  % (day, calls, per_day.get(day, 0)))
            check(rects == len(patterns.get(day, ())), "%s: %d bars, %d patterns called"
                  % (day, rects, len(patterns.get(day, ()))))
        hours = b.eval("""[...document.querySelectorAll('svg#by-hour g.hour')].map(g => [Number(g.dataset.hour),
            Number(g.dataset.calls)])""")
        check(hours == [[h, per_hour.get(h, 0)] for h in range(24)], "calls by hour %s, the history's %s"
              % (hours, per_hour))
        share = b.eval("Number(document.querySelector('svg#answering-machine').dataset.share)")
        check(abs(share - machine / total) < 0.006, "answering-machine share %s, the history's %.3f"
              % (share, machine / total))


# Records in the page each change of the ringing element, [ms, text or
# null], and whether an img element with the caller's "src" ever came.
WATCH_RINGING = """window.__ringing = []; window.__img = false;
(() => {
  const now = () => { const e = document.querySelector('#now .line[data-line="kitchen"] .ringing');
                      return e ? e.textContent : null; };
  let last = now();
  window.__ringing.push([Date.now(), last]);
  new MutationObserver(() => {
    const v = now();
    if (v !== last) { last = v; window.__ringing.push([Date.now(), v]); }
    if (document.querySelector('img[src="y"]')) window.__img = true;
  }).observe(document.documentElement, {subtree: true, childList: true, characterData: true, attributes: true});
})(); true"""


def first(changes, test):
    return next((when for when, value in changes if test(value)), None)


def case_live(t):
    """A call ringing now: on the Now page within a second of TELVIG's
    ringing row, its number within a second of the number's row, gone within
    a second of the row's end; the caller's markup shown as text."""
    number, name = "5550155", "<img src=y>"
    with t.web() as web, t.browser() as b:
        b.open(web.url + "/")
        check(b.eval("!!document.querySelector('#now')"), "no #now on the Now page")
        b.eval(WATCH_RINGING)
        store_changes = []
        with fixture.LiveTelvig(t.telvig, t.folder, t.history, t.callers,
                                ['at +8 ring LL 2 from %s "%s"' % (number, name)]) as live:
            with fixture.store(t.history) as db:
                last, deadline = None, time.monotonic() + 40
                while time.monotonic() < deadline:
                    row = db.execute("SELECT number, name FROM ringing WHERE line = ?", (fixture.LINE,)).fetchone()
                    row = tuple(row) if row else None
                    if row != last:
                        store_changes.append((time.time(), row))
                        last = row
                        if row is None and len(store_changes) > 1:
                            break
                    time.sleep(0.01)
            # The page's last change may follow the row's end.
            time.sleep(1.2)
            page = [(when / 1000.0, value) for when, value in b.eval("window.__ringing")]
            # Whether TELVIG is monitoring is known only from a history that has its lines.
            state = b.eval("(document.querySelector('#now .line[data-line=\"kitchen\"]') || {dataset: {}}).dataset.state")
            lines = query(t.history, "SELECT count(*) FROM sqlite_master WHERE name = 'lines'")[0][0]
            check(state == ("monitoring" if lines else "unknown"), "TELVIG monitoring, the line's state %r (%s)"
                  % (state, "with a lines table" if lines else "no lines table"))
            img_made = b.eval("window.__img")
            tail = live.tail
        rang = first(store_changes, lambda row: row is not None)
        numbered = first(store_changes, lambda row: row is not None and row[0] == number)
        ended = store_changes[-1][0] if store_changes[-1][1] is None and rang else None
        if not check(rang and numbered and ended, "TELVIG did not ring, give the number and end: %s (its screen: %r)"
                     % (store_changes, tail[-300:])):
            return
        seen = first(page, lambda v: v is not None)
        seen_number = first(page, lambda v: v is not None and number in v and name in v)
        gone = first([c for c in page if c[0] > seen], lambda v: v is None) if seen else None
        for what, at_store, at_page in (("ringing", rang, seen), ("its number and name", numbered, seen_number),
                                        ("the end of the call", ended, gone)):
            if check(at_page is not None, "%s never shown on the Now page: %s" % (what, page)):
                delay = at_page - at_store
                print("%s: %.0f ms after the history" % (what, delay * 1000))
                check(-0.05 < delay < 1.0, "%s shown %.3f s after the history" % (what, delay))
        check(not img_made, "the caller's name became an img element")


def callers_lines(t):
    with open(t.callers) as f:
        return [line.rstrip("\n") for line in f]


def rule_for(lines, digits, action):
    """Whether a rule line matches DIGITS with ACTION (blanks and - ignored)."""
    for line in lines:
        words = line.split()
        if words and not line.startswith("#") and action in words:
            match = "".join(words[:words.index(action)]).replace("-", "")
            if match == digits:
                return True
    return False


def post(url, fields, headers=None):
    request = urllib.request.Request(url, urllib.parse.urlencode(fields).encode(), headers or {})
    try:
        with NO_REDIRECTS.open(request, timeout=10) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def case_block(t):
    """A block from the number panel and one from the add-rule form go into
    the callers file, a bad rule and a request without the form's token do
    not, and TELVIG on the simulated machine then blocks those callers."""
    original = callers_lines(t)
    noon = datetime.datetime.combine(datetime.date.today(), datetime.time(12, 0))
    calls = [(noon + datetime.timedelta(minutes=1), 'ring LL 2 from 5550155 "PIZZA PALACE"'),
             (noon + datetime.timedelta(minutes=2), 'ring LL 2 from 5550188 "DR MILLER"'),
             (noon + datetime.timedelta(minutes=3), 'ring LL 2 from 5550142 "JONES ANN"')]
    before = fixture.run_sim(t.telvig, t.folder, t.history, t.callers, noon, calls)
    check(len(before) == 3 and all(line.startswith("Incoming Call") for line in before),
          "before the rules every call should ring through: %s" % before)
    with t.web() as web, t.browser() as b:
        b.open(web.url + "/calls?number=5550155")
        check(b.eval("!!document.querySelector('form#number-rule input[name=csrf]')"), "no number panel with csrf")
        back = b.eval("document.querySelector('form#number-rule input[name=back]').value")
        b.click("form#number-rule button[name=action][value=block]", wait_load=True)
        check(navigation_status(b) == 200, "after the block: status %s" % navigation_status(b))
        here = b.eval("location.pathname + location.search")
        check(here == back, "after the block the browser is at %s, not back at %s" % (here, back))
        check(rule_for(callers_lines(t), "5550155", "block"), "no block rule for 5550155: %s" % callers_lines(t))

        b.open(web.url + "/screening")
        b.type("#add-rule input[name=match]", "555-0188")
        b.eval("document.querySelector('#add-rule select[name=action]').value = 'block'")
        b.submit("#add-rule")
        lines = callers_lines(t)
        check(rule_for(lines, "5550188", "block"), "no block rule for 555-0188: %s" % lines)
        listed = b.eval("[...document.querySelectorAll('#rules tr.rule')].map(r => r.cells[0].textContent.replace(/[- ]/g, '')"
                        " + '|' + r.cells[1].textContent.trim())")
        check("5550188|block" in listed, "the new rule not listed: %s" % listed)
        check(all(line in lines for line in original), "rules lost: %s became %s" % (original, lines))

        b.open(web.url + "/screening")
        b.type("#add-rule input[name=match]", "not a number")
        b.submit("#add-rule")
        check(navigation_status(b) == 400, "a bad rule: status %s, not 400" % navigation_status(b))
        check(callers_lines(t) == lines, "a bad rule changed the file: %s" % callers_lines(t))
        # Another site's form has no csrf token.
        status = post(web.url + "/screening", {"op": "add", "match": "5550142", "action": "block"})
        check(400 <= status < 500, "a post without csrf: status %d" % status)
        check(callers_lines(t) == lines, "a post without csrf changed the file: %s" % callers_lines(t))

    after = fixture.run_sim(t.telvig, t.folder, t.history, t.callers, noon + datetime.timedelta(hours=1),
                            [(when + datetime.timedelta(hours=1), what) for when, what in calls])
    check(len(after) == 3, "three calls expected in the log: %s" % after)
    if len(after) == 3:
        check(after[0].startswith("Blocked Call") and "5550155" in after[0], "5550155 not blocked: %s" % after[0])
        check(after[1].startswith("Blocked Call") and "5550188" in after[1], "5550188 not blocked: %s" % after[1])
        check(after[2].startswith("Incoming Call"), "5550142 should ring through: %s" % after[2])


def case_escape(t):
    """Names from the line and from the callers file show as text and run nothing."""
    with t.web() as web, t.browser() as b:
        for path, names in (("/calls", [XSS_NAME, "<b>BOLD</b>"]), ("/calls?number=5550199", [XSS_NAME]),
                            ("/calls?number=5550177", ["<b>BOLD</b>"]), ("/screening", [XSS_NAME])):
            after = b.mark()
            b.open(web.url + path)
            time.sleep(0.3)  # an image's error would come by now
            text = b.eval("document.body.textContent")
            for name in names:
                check(name in text, "%s: %s not shown as its characters" % (path, name))
            check(not b.eval("!!document.querySelector('img[src=x]')"), "%s: an img element from the name" % path)
            check(not b.eval("[...document.querySelectorAll('b')].some(e => e.textContent == 'BOLD')"),
                  "%s: a b element from the name" % path)
            check(b.eval("window.__xss") is False, "%s: the name's script ran" % path)
            with b.lock:
                dialogs = [e for e in b.events[after:] if e.get("method") == "Page.javascriptDialogOpening"]
            check(not dialogs, "%s: a dialog opened: %s" % (path, dialogs))
        names = b.eval("""[...document.querySelectorAll('#rules tr.rule')].map(r => r.cells[2].textContent.trim())""")
        check(XSS_NAME in names, "the rule's label not shown as text in the rules: %s" % names)
        b.open(web.url + "/calls?number=5550199")
        cells = b.eval("[...document.querySelectorAll('#calls tbody tr.call')].map(r => r.cells[7].textContent)")
        check(cells and all(c == XSS_NAME for c in cells), "name cells: %s" % cells)


class NoRedirects(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None


NO_REDIRECTS = urllib.request.build_opener(NoRedirects)


def fetch(url, headers=None):
    """(status, Location, body) without following a redirect."""
    try:
        with NO_REDIRECTS.open(urllib.request.Request(url, headers=headers or {}), timeout=10) as answer:
            return answer.status, answer.headers.get("Location"), answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers.get("Location"), error.read()


def case_token(t):
    """Beyond loopback: refused without --token; with it, every request
    without the token is refused, the API takes the header, and the login
    page lets the browser in."""
    refused = subprocess.run([t.web_program, "--listen", "0.0.0.0:0", "--history", t.history,
                              "--callers", t.callers], capture_output=True, timeout=10)
    check(refused.returncode == 2 and refused.stderr.strip(), "0.0.0.0 without --token: exit code %d, %r"
          % (refused.returncode, refused.stderr))
    secret = "tv-7c1e9a04d2"
    token = os.path.join(t.folder, "token")
    with open(token, "w") as out:
        out.write(secret + "\n")
    os.chmod(token, 0o600)
    total = query(t.history, "SELECT count(*) FROM calls")[0][0]
    with t.web(listen="0.0.0.0:0", token=token) as web:
        status, location, _ = fetch(web.url + "/calls")
        check(status == 303 and location and urllib.parse.urlsplit(location).path == "/login",
              "/calls without the token: %s %s" % (status, location))
        for headers in ({}, {"Authorization": "Bearer wrong"}):
            status, _, _ = fetch(web.url + "/api/calls", headers)
            check(status == 401, "/api/calls with %s: %s, not 401" % (headers, status))
        status, _, body = fetch(web.url + "/api/calls", {"Authorization": "Bearer " + secret})
        check(status == 200 and len(json.loads(body)["calls"]) == total, "/api/calls with the token: %s" % status)
        with t.browser() as b:
            b.open(web.url + "/calls")
            check(b.eval("location.pathname") == "/login", "the browser not sent to /login")
            check(not b.eval("!!document.querySelector('#calls')"), "calls shown before the login")
            b.type("#login input[name=token]", "wrong")
            b.submit("#login")
            b.open(web.url + "/calls")
            check(b.eval("location.pathname") == "/login", "a wrong token let the browser in")
            b.type("#login input[name=token]", secret)
            b.submit("#login")
            check(b.eval("location.pathname") == "/", "after the login: %s, not /" % b.eval("location.pathname"))
            check("telvigil_token" not in b.eval("document.cookie"), "the token cookie is not HttpOnly")
            b.open(web.url + "/calls")
            shown = b.eval("document.querySelectorAll('#calls tbody tr.call').length")
            check(shown == total, "after the login %d rows, %d calls" % (shown, total))


CASES = {name[5:]: case for name, case in globals().items() if name.startswith("case_")}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print("usage: browser_test.py %s TELVIGIL_WEB TELVIG" % "|".join(CASES), file=sys.stderr)
        return 2
    if not cdp.find_chromium():
        if os.environ.get("TELVIGIL_REQUIRE_CHROMIUM"):
            print("FAIL: Chromium not found, and this run needs it (install Debian's chromium)", file=sys.stderr)
            return 1
        print("Chromium not found: skipped", file=sys.stderr)
        return 77
    # Ended from outside (ctest's timeout): the browser, the server and TELVIG go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("FAIL: ended by SIGTERM"))
    folder = tempfile.mkdtemp(prefix="telvigil-browser-")
    try:
        CASES[sys.argv[1]](Case(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3]), folder))
    except (cdp.BrowserError, fixture.FixtureError) as error:
        failures.append(str(error))
        print("FAIL: %s" % error, file=sys.stderr)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
