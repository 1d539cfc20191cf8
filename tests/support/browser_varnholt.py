#!/usr/bin/env python3
"""The browser build of the game run like the desktop game from a command line,
for the suites that play one build's games back on another: the same arguments
and the same output, and the game's exit status.

    browser_varnholt.py --server SERVER_BIN -- GAME_ARGUMENTS...

A real varnholt-server on loopback serves the build beside it (its default
lookup) to Debian's headless Chromium, and the page's address carries the
arguments (the page turns ?name=value into --name=value). The files the game
reads (--replay, --script) are put in the page's own storage first (an address
has room for a short script only), and those it
writes (--record) are brought back from there; --data-dir is a folder of the
page's. What the game prints to standard output and error comes back on ours.
"""
import argparse
import base64
import os
import shutil
import signal
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, Page  # noqa: E402
from varnholt_server import Server  # noqa: E402

INPUTS = ("replay", "script")
OUTPUTS = ("record",)
INSIDE = "/data/host"

# Longer than any game the suites play: a bot's 6000 frames take a minute or two.
RUN_SECONDS = 1800


def parse(words):
    """The game's options as (name, value) pairs; a switch's value is None."""
    options = []
    i = 0
    while i < len(words):
        word = words[i]
        if not word.startswith("--"):
            raise SystemExit(f"browser_varnholt: {word!r} is not an option; the page takes options only")
        name, equals, value = word[2:].partition("=")
        if not equals:
            if i + 1 < len(words) and not words[i + 1].startswith("--"):
                value = words[i + 1]
                i += 1
            else:
                value = None
        options.append((name, value))
        i += 1
    return options


def open_game(page, url):
    """Navigates to the game at `url`, a page that is the game's."""
    # The page left behind (whose run has ended too) must not answer for this one.
    page.evaluate("window.varnholtLeft = true")
    page.navigate(url)
    page.wait_for("!window.varnholtLeft && document.readyState !== 'loading'", 60, "the page at " + url)
    # A page that is not the game's (the server refused the address, say) would
    # never end: it says why instead.
    if not page.evaluate("typeof Module === 'object'"):
        raise RuntimeError("the page is not the game's: " + str(page.evaluate("document.body.innerText")))


def ended(page, seconds):
    """Waits for the game's main() to return; its status."""
    end = time.time() + seconds
    while time.time() < end:
        # An evaluation waits while main() runs, so the wait is the run's own.
        status = page.evaluate("typeof Module === 'object' ? Module.varnholtExitStatus : undefined",
                               timeout=max(1, end - time.time()))
        if isinstance(status, int):
            return status
        page.wait(0.2)
    raise TimeoutError(f"the game did not end within {seconds} s")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--server", required=True)
    parser.add_argument("game", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    words = args.game[1:] if args.game[:1] == ["--"] else args.game
    options = parse(words)

    work = tempfile.mkdtemp(prefix="varnholt-in-browser-")
    os.makedirs(os.path.join(work, "server"))
    server = browser = None
    try:
        server = Server(args.server, os.path.join(work, "server"))
        if "no browser build in" in open(os.path.join(work, "server.out")).read():
            raise RuntimeError("there is no browser build to serve: build the web preset (scripts/build)")
        browser = Browser()
        page = Page(browser)
        play = server.origin + "/play/"

        query, inputs, outputs = [], {}, {}
        for name, value in options:
            if name in INPUTS:
                inside = f"{INSIDE}/in/{os.path.basename(value)}"
                inputs[inside] = value
                value = inside
            elif name in OUTPUTS:
                inside = f"{INSIDE}/out/{os.path.basename(value)}"
                outputs[inside] = value
                value = inside
            elif name == "data-dir":
                value = f"{INSIDE}/data"
            # The page takes a script's text by default, and one in its storage so.
            query.append(("script-file" if name == "script" else name, "" if value is None else value))

        if inputs or outputs:
            # A run that does nothing opens the storage; the files (and the
            # folders for those to come) go in and are kept in IndexedDB, where
            # the game's run finds them.
            open_game(page, play + "?headless&frames=0")
            ended(page, 120)
            for inside in outputs:
                page.evaluate(f"FS.mkdirTree({os.path.dirname(inside)!r})")
            for inside, outside in inputs.items():
                with open(outside, "rb") as f:
                    data = base64.b64encode(f.read()).decode()
                page.evaluate(f"FS.mkdirTree({os.path.dirname(inside)!r}); FS.writeFile({inside!r}, "
                              f"Uint8Array.from(atob({data!r}), function (c) {{ return c.charCodeAt(0); }}))")
            page.evaluate("new Promise(function (done, failed) { FS.syncfs(false, function (e) { "
                          "e ? failed(String(e)) : done(true); }); })")

        start = len(page.console)
        open_game(page, play + "?" + urllib.parse.urlencode(query, quote_via=urllib.parse.quote))
        status = ended(page, RUN_SECONDS)
        page.wait(0.2)
        for line, kind in zip(page.console[start:], page.console_types[start:]):
            print(line, file=sys.stdout if kind in ("log", "info", "debug") else sys.stderr)

        for inside, outside in outputs.items():
            data = page.evaluate(f"(function () {{ try {{ var b = FS.readFile({inside!r}); }} catch (e) "
                                 "{ return null; } var s = ''; for (var i = 0; i < b.length; i += 32768) "
                                 "s += String.fromCharCode.apply(null, b.subarray(i, i + 32768)); "
                                 "return btoa(s); })()")
            if data is not None:
                with open(outside, "wb") as f:
                    f.write(base64.b64decode(data))
        return status
    except Exception as e:  # the browser or the server failed us, not the game
        print(f"browser_varnholt: {e}", file=sys.stderr)
        if browser and server:
            print(open(os.path.join(work, "server.out")).read(), file=sys.stderr)
        return 125
    finally:
        if browser:
            browser.close()
        if server:
            server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    # Stopped from outside (a test's timeout), the browser and the server go too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.stdout.reconfigure(line_buffering=True)
    sys.exit(main())
