"""Headless Chromium driven over the DevTools protocol on a pipe.

Chromium started with --remote-debugging-pipe reads commands from its fd 3
and writes answers and events to its fd 4, each one JSON text ended by a
NUL byte. A reader thread splits what comes on fd 4 into messages: answers
go to the waiting command, events into a list that waits can look back on
(a load may be over before anyone asks for it). Everything runs in one
page, attached in "flat" mode, so that every command names its session.
"""
import base64
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

FLAGS = ["--headless", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
         "--disable-background-networking", "--disable-extensions", "--disable-sync",
         "--remote-debugging-pipe",
         # A container's small /dev/shm would make the renderers crash.
         "--disable-dev-shm-usage"]


class BrowserError(Exception):
    pass


def find_chromium():
    """The chromium program, or None: the CHROMIUM variable, then the PATH."""
    wanted = os.environ.get("CHROMIUM") or "chromium"
    return shutil.which(wanted) or shutil.which("chromium-browser")


class Browser:
    def __init__(self, program=None, width=1100, height=800):
        program = program or find_chromium()
        if not program or not os.access(program, os.X_OK):
            raise BrowserError("Chromium not found (%s): install Debian's chromium (scripts/deps)"
                               % (program or "chromium on the PATH"))
        self.profile = tempfile.mkdtemp(prefix="telvigil-chromium-")
        self.stderr = open(os.path.join(self.profile, "stderr.txt"), "w+b")
        flags = FLAGS + ["--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # the sandbox refuses to run as root
        to_child, self.to_browser = os.pipe()
        self.from_browser, from_child = os.pipe()

        def fds_3_and_4():
            # Copies first: the pipe ends may themselves be fds 3 and 4.
            a, b = os.dup(to_child), os.dup(from_child)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.process = subprocess.Popen([program] + flags, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr,
                                        preexec_fn=fds_3_and_4, pass_fds=(3, 4), start_new_session=True)
        os.close(to_child)
        os.close(from_child)
        self.lock = threading.Condition()
        self.answers, self.events, self.next_id, self.ended = {}, [], 0, False
        threading.Thread(target=self._read, daemon=True).start()
        try:
            target = self.command("Target.createTarget", {"url": "about:blank"}, session=False)
            self.session = self.command("Target.attachToTarget", {"targetId": target["targetId"],
                                                                  "flatten": True}, session=False)["sessionId"]
            for domain in ("Page", "Runtime"):
                self.command(domain + ".enable")
            self.resize(width, height)
        except BaseException:
            self.close()
            raise

    def _read(self):
        buffer = b""
        while True:
            try:
                data = os.read(self.from_browser, 65536)
            except OSError:
                data = b""
            if not data:
                break
            buffer += data
            *messages, buffer = buffer.split(b"\0")
            with self.lock:
                for text in messages:
                    message = json.loads(text)
                    if "id" in message:
                        self.answers[message["id"]] = message
                    else:
                        self.events.append(message)
                self.lock.notify_all()
        with self.lock:
            self.ended = True
            self.lock.notify_all()

    def _died(self):
        self.stderr.seek(0)
        # Its complaints about a missing D-Bus say nothing about the end.
        last = [line for line in self.stderr.read().decode(errors="replace").splitlines()
                if line.strip() and "dbus" not in line][-5:]
        return BrowserError("Chromium ended (exit code %s); its last words: %s"
                            % (self.process.poll(), " | ".join(last) or "none"))

    def command(self, method, params=None, session=True, timeout=15):
        with self.lock:
            self.next_id += 1
            ident = self.next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        try:
            os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        except OSError:
            raise self._died() from None
        deadline = time.monotonic() + timeout
        with self.lock:
            while ident not in self.answers:
                if self.ended:
                    raise self._died()
                if not self.lock.wait(deadline - time.monotonic()):
                    raise BrowserError("no answer to %s within %d s" % (method, timeout))
            answer = self.answers.pop(ident)
        if "error" in answer:
            raise BrowserError("%s: %s" % (method, answer["error"].get("message")))
        return answer.get("result", {})

    def mark(self):
        """A place in the event list: wait_event looks only after it."""
        with self.lock:
            return len(self.events)

    def wait_event(self, method, after, timeout=15):
        deadline = time.monotonic() + timeout
        with self.lock:
            while True:
                for event in self.events[after:]:
                    if event.get("method") == method:
                        return event
                if self.ended:
                    raise self._died()
                if not self.lock.wait(max(0.0, deadline - time.monotonic())):
                    raise BrowserError("no %s within %d s" % (method, timeout))

    def open(self, url):
        after = self.mark()
        result = self.command("Page.navigate", {"url": url})
        if result.get("errorText"):
            raise BrowserError("%s: %s" % (url, result["errorText"]))
        self.wait_event("Page.loadEventFired", after)

    def eval(self, script):
        """The value of a JavaScript expression (a promise is awaited)."""
        result = self.command("Runtime.evaluate", {"expression": script, "returnByValue": True,
                                                   "awaitPromise": True})
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise BrowserError("script failed: %s\n%s" % (
                details.get("exception", {}).get("description", details.get("text")), script))
        return result["result"].get("value")

    def wait_until(self, script, timeout=10, step=0.02):
        """Waits until the expression is true; its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.eval(script)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("still false after %g s: %s" % (timeout, script))
            time.sleep(step)

    def click(self, selector, wait_load=False):
        """A mouse click in the middle of the element, as a user's."""
        box = self.eval("(() => { const e = document.querySelector(%s); if (!e) return null;"
                        " e.scrollIntoView({block: 'center'}); const r = e.getBoundingClientRect();"
                        " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
        if box is None:
            raise BrowserError("nothing to click: " + selector)
        after = self.mark()
        for kind in ("mousePressed", "mouseReleased"):
            self.command("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                                      "button": "left", "clickCount": 1})
        if wait_load:
            self.wait_event("Page.loadEventFired", after)

    def type(self, selector, text):
        """Focuses the field, selects what it holds and types the text over
        it; a date or time field gets the value as its picker would give it."""
        kind = self.eval("(() => { const e = document.querySelector(%s); if (!e) return null;"
                         " e.focus(); if (e.select && !/date|time|month|week/.test(e.type)) e.select();"
                         " return e.type || ''; })()" % json.dumps(selector))
        if kind is None:
            raise BrowserError("no field " + selector)
        if re.search("date|time|month|week", kind):
            self.eval("(() => { const e = document.querySelector(%s); e.value = %s;"
                      " for (const t of ['input', 'change']) e.dispatchEvent(new Event(t, {bubbles: true})); })()"
                      % (json.dumps(selector), json.dumps(text)))
        else:
            self.command("Input.insertText", {"text": text})

    def submit(self, selector):
        """Submits the form as its first submit button would, and waits for the page."""
        after = self.mark()
        if not self.eval("(() => { const f = document.querySelector(%s); if (!f) return false;"
                         " f.requestSubmit(); return true; })()" % json.dumps(selector)):
            raise BrowserError("no form " + selector)
        self.wait_event("Page.loadEventFired", after)

    def resize(self, width, height):
        self.command("Emulation.setDeviceMetricsOverride", {"width": width, "height": height,
                                                            "deviceScaleFactor": 1, "mobile": False})

    def screenshot(self, path, width=1100):
        """The whole page, WIDTH pixels wide, as a PNG file."""
        # Measured in a short window: the page is at least as tall as the window.
        self.resize(width, 100)
        height = self.eval("Math.ceil(document.documentElement.getBoundingClientRect().height)"
                           " + parseFloat(getComputedStyle(document.body).marginBottom || 0)")
        self.resize(width, max(200, min(int(height), 4000)))
        data = self.command("Page.captureScreenshot", {"format": "png"})["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))

    def close(self):
        # The whole group: the renderers and helpers Chromium started too.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.process.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        for fd in (self.to_browser, self.from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        self.stderr.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
