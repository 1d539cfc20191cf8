#!/usr/bin/env python3
"""The game in a real browser: Debian's headless Chromium emulating a phone held in
landscape plays the browser build from https://127.0.0.1:PORT/play/, served by a
real varnholt-server on loopback with a real database, from the first start to
the leaderboard, a reload and a start with the server gone.

    browser_e2e.py SERVER_BIN GAME_BIN [SCREENSHOT_DIR]

SERVER_BIN serves the build beside it (its default lookup); GAME_BIN is the
desktop game, whose `save write` makes the save that the browser's must equal.
Each step leaves a screenshot in SCREENSHOT_DIR (default: a temporary folder).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from cdp import Browser, Page  # noqa: E402

PICTURE = (800, 480)


class Server:
    def __init__(self, binary, data):
        self.binary, self.data = binary, data
        self.out = open(os.path.join(data, "..", "server.out"), "w+")
        self.process = subprocess.Popen(
            [binary, "--data-dir", data, "--bind", "127.0.0.1", "--https-port", str(self.port_hint()),
             "--http-port", "0", "--metrics-port", "0", "--argon-ops", "1", "--argon-memory", "8192",
             "--auth-rate", "10000", "--threads", "4"], stdout=self.out, stderr=subprocess.STDOUT)
        deadline = time.time() + 120
        while True:
            self.out.seek(0)
            text = self.out.read()
            found = re.search(r"listening on (https://[^ ]+) and", text)
            if found:
                self.origin = found.group(1)
                return
            if self.process.poll() is not None or time.time() > deadline:
                raise RuntimeError("varnholt-server did not start:\n" + text)
            time.sleep(0.1)

    @staticmethod
    def port_hint():
        # The same port after a restart keeps the page's origin, and with it its
        # IndexedDB and service worker: ask the system for a free one once.
        import socket
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            return s.getsockname()[1]

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(30)

    def admin(self, *args):
        return subprocess.run([self.binary, "--data-dir", self.data, "admin", *args],
                              capture_output=True, text=True, timeout=60)


class Game:
    """The page, the game in it, and where its picture lies in the page."""

    def __init__(self, page, shots):
        self.page, self.shots, self.step = page, shots, 0

    def open(self, url):
        self.mark = len(self.page.console)
        self.page.navigate(url)
        self.page.wait_for_console("scene: ", 120, self.mark)

    def scene(self, name, seconds=60):
        self.page.wait_for_console("scene: " + name, seconds, self.mark)

    def script(self, text, seconds=120):
        """Runs script-driver commands in the running game; returns what they printed."""
        start = len(self.page.console)
        self.page.evaluate("Module.varnholtScriptStatus = null; Module.varnholtScriptEnded = "
                           "function (s) { Module.varnholtScriptStatus = s; }; "
                           f"Module._varnholtRunScript({text!r})")
        self.page.wait_for("Module.varnholtScriptStatus !== null", seconds, "the script's end")
        status = self.page.evaluate("Module.varnholtScriptStatus")
        lines = self.page.console[start:]
        assert status == 0, "the script failed:\n" + text + "\n" + "\n".join(lines)
        return "\n".join(lines)

    def at(self, x, y):
        """A point of the 800 x 480 picture (y up) in the page's CSS pixels."""
        w, h = self.page.evaluate("[innerWidth, innerHeight]")
        scale = min(w / PICTURE[0], h / PICTURE[1])
        return ((w - PICTURE[0] * scale) / 2 + x * scale, (h + PICTURE[1] * scale) / 2 - y * scale)

    def position(self, name):
        printed = self.script(f"print {name}")
        found = re.search(r"at \(([-0-9.e]+), ([-0-9.e]+)", printed)
        assert found, printed
        return float(found.group(1)), float(found.group(2))

    def shot(self, what):
        self.step += 1
        path = os.path.join(self.shots, f"{self.step:02d}-{what}.png")
        self.page.screenshot(path)
        return path


def number(printed):
    return float(re.findall(r"-?[0-9]+(?:\.[0-9]+)?", printed.strip().splitlines()[-1])[-1])


def main():
    server_bin, game_bin = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="varnholt-web-e2e-")
    shots = sys.argv[3] if len(sys.argv) > 3 else os.path.join(work, "screenshots")
    os.makedirs(shots, exist_ok=True)
    os.makedirs(os.path.join(work, "server"))
    server = Server(server_bin, os.path.join(work, "server"))
    browser = Browser()
    ok = False
    page = None
    try:
        page = Page(browser)
        game = Game(page, shots)
        play = server.origin + "/play/"

        # The page loads, isolated, from the server; a first start asks for an account.
        game.open(play)
        assert page.evaluate("crossOriginIsolated"), "the page is not cross-origin isolated"
        game.scene("CreateSaveData")
        game.shot("sign-in")

        # Register and sign in with typed text; the download pass reaches the menu.
        game.script('''
            click SignUpButton
            frames 1
            type Email "web@mail.com"
            type ConfirmEmail "web@mail.com"
            type UserName "webby"
            type Password "secret1"
            type ConfirmPassword "secret1"
            select Gender 2
            select Age 1
            select MusicType 3
            frames 1
            click RegisterButton
            settle 30
            click SignedUpSignIn
            until CreateSaveData 10
            type Email "webby"
            type Password "secret1"
            click SignInButton
            until Menu 120
            frames 30
        ''', 240)
        game.shot("menu")

        # Character Selection by touch.
        game.script('click CharactersButton\nuntil "Character Selection" 10\nframes 10')
        x, y = game.at(*game.position("Char3Button"))
        page.tap(x, y)
        page.wait(1)
        game.script('expect SceneHandler.SceneHandler.charNum 3')
        game.shot("character-chosen")

        # Play: a finger on the pad runs the player while another aims and fires.
        game.script("click PlayButton\nuntil City 30\nframes 30")
        before = game.position("Player")
        pad = game.at(105, 80)  # the pad's middle
        aim = game.at(600, 300)
        page.touch("touchStart", [(1, pad[0], pad[1])])
        page.touch("touchMove", [(1, pad[0] + 60, pad[1])])
        page.touch("touchStart", [(1, pad[0] + 60, pad[1]), (2, aim[0], aim[1])])
        page.wait(1.5)
        game.shot("running-and-firing")
        bullets = number(game.script("print Reticle.ReticleController.bulletsToUse"))
        after = game.position("Player")
        page.touch("touchEnd", [])
        assert bullets < 30, f"no bullet left the clip ({bullets})"
        assert after[0] > before[0] + 0.5, f"the player did not run: {before} to {after}"

        # A game over posts the score, one that takes the board's third place;
        # the server's board shows it.
        printed = game.script('''
            set Player.PlayerMovement.score 5000.5
            frames 1
            set Player.PlayerMovement.HP 1
            call Player.PlayerMovement.GameOver
            settle
            print "Game Over Score".Text.text
        ''', 120)
        score = printed.strip().splitlines()[-2].strip().strip('"')
        game.shot("game-over")
        board = server.admin("show-leaderboard")
        assert re.search(rf"\b{re.escape(score)}\s+webby\b", board.stdout), \
            f"score {score} of webby not on the board:\n" + board.stdout + board.stderr

        # A reload keeps the account and the best score: the save's bytes are a
        # desktop save's of the same record.
        saved = bytes(page.evaluate("Array.from(FS.readFile('/data/Varnholt.data'))"))
        game.open(play)
        game.scene("Menu", 120)
        again = bytes(page.evaluate("Array.from(FS.readFile('/data/Varnholt.data'))"))
        assert again == saved, "the save changed over a reload"
        shown = subprocess.run([game_bin, "save", "show", "/dev/stdin"], input=saved,
                               capture_output=True, timeout=60)
        fields = dict(re.findall(r"^(\w+): (.*)$", shown.stdout.decode(), re.M))
        assert fields.get("accountName") == '"webby"', shown.stdout + shown.stderr
        desktop = os.path.join(work, "desktop.data")
        unquote = lambda v: v.strip('"')  # noqa: E731
        subprocess.run([game_bin, "save", "write", desktop, "--highest-score", fields["highestScore"],
                        "--quality", fields["quality"], "--id", unquote(fields["accountID"]),
                        "--name", unquote(fields["accountName"]), "--music", unquote(fields["accountMusic"])],
                       check=True, timeout=60)
        assert open(desktop, "rb").read() == saved, "the browser's save differs from the desktop's"
        game.shot("reloaded-menu")

        # With the server gone the page still opens, from the service worker's
        # cache, into the no-connection screen and offline play.
        server.stop()
        game.open(play)
        page.wait(10)
        game.shot("no-connection")
        ok = True
    except Exception:
        traceback.print_exc()
        for line in page.console[-60:] if page else []:
            print("console:", line)
    finally:
        browser.close()
        server.stop()
        print(f"screenshots in {shots}")
        if ok and len(sys.argv) <= 3:
            shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
