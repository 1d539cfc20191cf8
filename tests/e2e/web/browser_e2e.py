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
import json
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
from varnholt_server import Server  # noqa: E402

PICTURE = (800, 480)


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

    def tap(self, name):
        """A finger on the element `name`, where the page shows it."""
        self.page.tap(*self.at(*self.position(name)))
        self.page.wait(0.3)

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


def register(name, password="secret1"):
    """The script that creates the account `name` on the sign-up form and
    comes back to the sign-in screen."""
    return f'''
    click SignUpButton
    frames 1
    type Email "{name}@mail.com"
    type ConfirmEmail "{name}@mail.com"
    type UserName "{name}"
    type Password "{password}"
    type ConfirmPassword "{password}"
    select Gender 2
    select Age 1
    select MusicType 3
    frames 1
    click RegisterButton
    settle 30
    click SignedUpSignIn
    until CreateSaveData 10
'''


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

        # It installs as an app: the browser finds nothing in the way, and the
        # manifest names the game, its icons, landscape and full screen.
        page.wait_for("navigator.serviceWorker.controller !== null", 30, "the service worker")
        errors = page.call("Page.getInstallabilityErrors")["installabilityErrors"]
        assert not errors, f"the page does not install: {errors}"
        manifest = page.call("Page.getAppManifest")
        assert not manifest["errors"], manifest["errors"]
        data = json.loads(manifest["data"])
        assert data["name"] == "Varnholt" and data["display"] == "fullscreen" and \
            data["orientation"] == "landscape", data
        sizes = {icon["sizes"] for icon in data["icons"]}
        assert {"192x192", "512x512"} <= sizes, data["icons"]

        # Register (the script driver fills the form), then sign in typed on
        # the keyboard with fingers on the fields and the button; the download
        # pass reaches the menu.
        game.script(register("webby") + "frames 5\n", 240)
        for field, text in (("Email", "webby"), ("Password", "secret1")):
            game.tap(field)
            page.type_text(text)
        page.wait(0.5)
        typed = game.script("print Email.InputField.text")
        assert '"webby"' in typed, "the keys did not reach the field:\n" + typed
        game.shot("signing-in")
        game.tap("SignInButton")
        game.script("until Menu 120\nframes 30", 240)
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
        # cache, into the no-connection screen; offline play reaches the level.
        server.stop()
        answered = len(page.responses)
        game.open(play)
        game.scene("NoConnection", 120)
        game.script("settle 30")
        page_answer = [r for r in page.responses[answered:] if r["url"].rstrip("/").endswith("/play")]
        assert page_answer and page_answer[0].get("fromServiceWorker"), \
            f"the page did not come from the service worker's cache: {page_answer}"
        game.shot("no-connection")
        game.tap("PlayOffline")
        game.scene("Menu", 30)
        game.script("click PlayButton\nuntil City 60\nframes 30")
        game.shot("offline-level")
        ok = True
    except Exception:
        traceback.print_exc()
        for line in page.console[-60:] if page else []:
            print("console:", line)
    finally:
        browser.close()
        server.stop()
        print(f"screenshots in {shots}")
        # A passing run removes its folder, unless the screenshots went into it.
        if ok and not shots.startswith(work):
            shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed" if ok else "0 passed, 1 failed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
