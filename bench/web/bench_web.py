#!/usr/bin/env python3
"""The browser build's figures, against a real varnholt-server on loopback:

  first load    bytes the network moved (compressed, as sent) from navigation to
                the sign-in screen, before any content is downloaded;
  to Menu       seconds from navigation to the menu for a signed-in player (the
                download pass included), beside the desktop game's headless start
                to the menu against the same server, and their ratio;
  frames        the work of each game frame in the level while the bot plays it
                (SwiftShader, headless): median and 99th percentile, in ms;
  memory        the wasm memory and the JS heap in the level, in MB.

    bench_web.py SERVER_BIN GAME_BIN [--level-seconds N]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e", "web"))
from cdp import Browser, Page  # noqa: E402
from browser_e2e import Game, Server  # noqa: E402

SIGN_UP = '''
    click SignUpButton
    frames 1
    type Email "bench@mail.com"
    type ConfirmEmail "bench@mail.com"
    type UserName "bench"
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
    type Email "bench"
    type Password "secret1"
    click SignInButton
    until Menu 300
'''


def main():
    parser = argparse.ArgumentParser(description="The browser build's figures")
    parser.add_argument("server")
    parser.add_argument("game")
    parser.add_argument("--level-seconds", type=float, default=60)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="varnholt-bench-web-")
    os.makedirs(os.path.join(work, "server"))
    server = Server(args.server, os.path.join(work, "server"))
    browser = Browser()
    try:
        page = Page(browser)
        game = Game(page, work)
        play = server.origin + "/play/"

        # The first load: every byte the network moved until the sign-in screen.
        page.call("Network.setCacheDisabled", cacheDisabled=True)
        start = time.time()
        game.open(play)
        game.scene("CreateSaveData", 300)
        loaded = time.time() - start
        page.wait(1)
        moved = sum(e["params"]["encodedDataLength"] for e in browser.events
                    if e.get("method") == "Network.loadingFinished")
        browser.events.clear()
        page.call("Network.setCacheDisabled", cacheDisabled=False)
        print(f"first load: {moved / 1e6:.2f} MB moved (compressed), sign-in shown after {loaded:.1f} s")

        # A signed-in start to the menu, the browser's and the desktop's.
        game.script(SIGN_UP, 400)
        saved = bytes(page.evaluate("Array.from(FS.readFile('/data/Varnholt.data'))"))
        start = time.time()
        game.open(play)
        game.scene("Menu", 300)
        browser_boot = time.time() - start
        data = os.path.join(work, "desktop")
        os.makedirs(data)
        with open(os.path.join(data, "Varnholt.data"), "wb") as f:
            f.write(saved)
        script = os.path.join(work, "boot.script")
        with open(script, "w") as f:
            f.write("until Menu 300\n")
        cert = os.path.join(server.data, "tls", "cert.pem")
        start = time.time()
        subprocess.run([args.game, "--headless", "--script", script, "--data-dir", data,
                        "--https-base", server.origin, "--http-base", server.origin, "--ca-file", cert],
                       check=True, capture_output=True, timeout=600)
        native_boot = time.time() - start
        print(f"to Menu: browser {browser_boot:.2f} s, desktop headless {native_boot:.2f} s, "
              f"ratio {browser_boot / native_boot:.2f}")

        # The level while the bot plays it: each frame's work, then the memory.
        game.open(play + "?autoplay&autoplay-restart&scene=City")
        game.scene("City", 120)
        page.wait(5)
        page.evaluate("UTF8ToString(Module._varnholt_frame_stats())")
        page.wait(args.level_seconds)
        count, median, p99, worst = page.evaluate("UTF8ToString(Module._varnholt_frame_stats())").split()
        print(f"frames in the level (bot, {args.level_seconds:.0f} s): {count} frames, median {float(median):.2f} ms, "
              f"99th percentile {float(p99):.2f} ms, longest {float(worst):.2f} ms")
        wasm = page.evaluate("wasmMemory.buffer.byteLength")
        heap = page.evaluate("performance.memory ? performance.memory.usedJSHeapSize : 0")
        print(f"memory in the level: wasm {wasm / 2**20:.0f} MB + JS heap {heap / 2**20:.0f} MB "
              f"= {(wasm + heap) / 2**20:.0f} MB")
    finally:
        browser.close()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
