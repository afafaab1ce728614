"""Pictures of telvigil-web for the README: the Now page with a call ringing,
Calls, one number's page, Plots and Screening, 1100 pixels wide, on the
browser tests' simulated week of calls.

    tests/browser/screenshots.py TELVIGIL_WEB TELVIG [FOLDER]

FOLDER defaults to docs/screenshots in the source tree.
"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import fixture  # noqa: E402

PAGES = [("calls.png", "/calls"), ("number.png", "/calls?number=5550142"), ("plots.png", "/plots"),
         ("screening.png", "/screening")]


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: screenshots.py TELVIGIL_WEB TELVIG [FOLDER]", file=sys.stderr)
        return 2
    web_program, telvig = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = sys.argv[3] if len(sys.argv) == 4 else os.path.join(os.path.dirname(__file__), "..", "..", "docs",
                                                             "screenshots")
    os.makedirs(out, exist_ok=True)
    folder = tempfile.mkdtemp(prefix="telvigil-screenshots-")
    try:
        history, callers = fixture.make_week(telvig, folder)
        # Named from the folder, as a user would: the pages show the names.
        with fixture.Web(web_program, "history.db", "callers.txt", cwd=folder) as web, \
                cdp.Browser(width=1100) as b:
            b.open(web.url + "/")
            # A call from a named caller, long enough to be caught ringing
            # once its caller ID is in (after the second ring).
            with fixture.LiveTelvig(telvig, folder, history, callers, ['at +8 ring LL 6 from 5550142 "JONES ANN"']):
                b.wait_until("(document.querySelector('#now .ringing') || {}).textContent?.includes('5550142')", 30)
                b.screenshot(os.path.join(out, "now.png"))
            for name, path in PAGES:
                b.open(web.url + path)
                b.screenshot(os.path.join(out, name))
        print("screenshots in " + os.path.abspath(out))
        return 0
    except (cdp.BrowserError, fixture.FixtureError) as error:
        print("screenshots.py: %s" % error, file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
