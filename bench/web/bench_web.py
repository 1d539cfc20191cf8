#!/usr/bin/env python3
"""The browser build's figures, against a real varnholt-server on loopback:

  first load    bytes the network moved (compressed, as sent) from navigation to
                the sign-in screen, before any content is downloaded;
  to Menu       seconds from navigation to the menu for a signed-in player (the
                download pass included), beside the desktop game's start to the
                menu against the same server: headless (its frames run as fast as
                they go, so the game's own waits, the start screen's 3 s and the
                download pass's pace, pass in less than real time) and in a window
                under Xvfb at the game's 30 frames a second (the fair comparison:
                the same waits in real time), and the ratios;
  frames        the work of each game frame in the level after a player's start
                (download pass, menu, music playing, Play) while the bot plays it
                (SwiftShader, headless): median, 99th percentile and the longest,
                in ms, and the frames whose work or whose gap to the last one
                passed 50 ms;
  memory        the wasm memory and the JS heap in the level, with the content and
                the music loaded, in MB.

    bench_web.py SERVER_BIN GAME_BIN [--level-seconds N]
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "e2e", "web"))
from cdp import Browser, Page  # noqa: E402
from browser_e2e import Game, register  # noqa: E402
from varnholt_server import Server  # noqa: E402

SIGN_UP = register("bench") + '''
    type Email "bench"
    type Password "secret1"
    click SignInButton
    until Menu 300
'''


def windowed_boot(game, data, server, cert):
    """Seconds from the desktop game's start in a window under Xvfb to its menu
    (its "scene: Menu" line); None without xvfb-run."""
    if not shutil.which("xvfb-run"):
        return None
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    start = time.time()
    p = subprocess.Popen(["xvfb-run", "-a", "-s", "-screen 0 1280x800x24", game, "--windowed",
                          "--data-dir", data, "--https-base", server.origin, "--http-base",
                          server.origin, "--ca-file", cert],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env,
                         start_new_session=True)
    try:
        for line in p.stdout:
            if line.startswith(b"scene: Menu"):
                return time.time() - start
        raise RuntimeError("the desktop game in a window ended before its menu")
    finally:
        os.killpg(p.pid, signal.SIGTERM)
        p.wait(30)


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
        windowed = windowed_boot(args.game, data, server, cert)
        print(f"to Menu: browser {browser_boot:.2f} s, desktop headless {native_boot:.2f} s "
              f"(ratio {browser_boot / native_boot:.2f})" +
              (f", desktop in a window {windowed:.2f} s (ratio {browser_boot / windowed:.2f})"
               if windowed else ", no desktop window (xvfb-run is missing)"))

        # The level as a player reaches it (the download pass, the menu and its
        # music, Play), the bot playing: each frame's work, then the memory.
        game.open(play + "?autoplay&autoplay-restart")
        game.scene("Menu", 300)
        page.wait(5)
        game.script("click PlayButton\nuntil City 60")
        page.wait(5)
        page.evaluate("UTF8ToString(Module._varnholt_frame_stats())")
        page.wait(args.level_seconds)
        stats = page.evaluate("UTF8ToString(Module._varnholt_frame_stats())").split()
        count, median, p99, worst, slow, gaps, widest = stats
        print(f"frames in the level (bot, {args.level_seconds:.0f} s): {count} frames, "
              f"median {float(median):.2f} ms, 99th percentile {float(p99):.2f} ms, longest "
              f"{float(worst):.2f} ms; {slow} worked over 50 ms, {gaps} came over 50 ms after "
              f"the last (the widest gap {float(widest):.1f} ms)")
        drawing = [line for line in page.console if line.startswith("Drawing ")]
        print("drawing: " + (drawing[-1] if drawing else "not said"))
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
