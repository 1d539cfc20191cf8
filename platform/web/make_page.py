#!/usr/bin/env python3
"""Makes the folder that varnholt-server serves at /play/ from emscripten's output.

The game's files get their content's hash in their names (varnholt.1a2b3c4d5e6f.wasm),
so that they can be cached for good, and the page, the service worker and the
manifest, which keep their names, are told the new ones. Every file that gzip
shrinks gets a .gz sibling for the server to send as it is. The icons are drawn
here, in code. Files of an earlier build that no longer belong are removed.
"""
import argparse
import gzip
import hashlib
import json
import math
import os
import struct
import zlib

GAME_FILES = ["varnholt.js", "varnholt.wasm", "varnholt.worker.js", "varnholt.data"]
COMPRESSED = (".js", ".wasm", ".data", ".html", ".webmanifest")


def png(width, height, pixel):
    """A PNG of RGBA pixels, pixel(x, y) giving each as four bytes."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def icon(size, maskable):
    """The game's icon: a night sky over a city's roofs, and the yellow reticle.
    A maskable icon keeps the reticle within the middle 80 % that every mask shows."""
    roofs = [0.62, 0.55, 0.7, 0.5, 0.66, 0.58, 0.74, 0.52]
    inset = 0.1 if maskable else 0.0
    radius = 0.22 * size

    def pixel(x, y):
        u, v = (x + 0.5) / size, (y + 0.5) / size
        if not maskable:
            # Rounded corners, transparent outside.
            r = 0.18
            cx, cy = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
            if math.hypot(u - cx, v - cy) > r:
                return b"\0\0\0\0"
        sky = (int(20 + 30 * v), int(24 + 40 * v), int(60 + 70 * v))
        colour = sky
        column = min(int(u * len(roofs)), len(roofs) - 1)
        if v > roofs[column] + inset * 0.5:
            colour = (18, 18, 28)
            # Lit windows in a grid on the buildings.
            wx, wy = (u * len(roofs) * 3) % 1.0, (v * 24) % 1.0
            if 0.35 < wx < 0.7 and 0.3 < wy < 0.7 and (int(u * 97) + int(v * 31)) % 3 == 0:
                colour = (230, 190, 90)
        d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size * 0.45)
        ring = abs(d - radius) < size * 0.025
        cross = (abs(x + 0.5 - size / 2) < size * 0.018 or abs(y + 0.5 - size * 0.45) < size * 0.018) \
            and d < radius * 1.45 and d > radius * 0.35
        if ring or cross:
            colour = (255, 214, 40)
        return bytes((colour[0], colour[1], colour[2], 255))

    return png(size, size, pixel)


def content_name(name, data):
    digest = hashlib.sha256(data).hexdigest()[:12]
    stem, dot, ext = name.partition(".")
    return f"{stem}.{digest}.{ext}"


def write(out, name, data, written):
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
    written.add(name)
    if name.endswith(COMPRESSED):
        packed = gzip.compress(data, 9, mtime=0)
        if len(packed) < len(data):
            with open(os.path.join(out, name + ".gz"), "wb") as f:
                f.write(packed)
            written.add(name + ".gz")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="the folder emscripten wrote varnholt.* to")
    parser.add_argument("--page", required=True, help="the page's sources (platform/web/page)")
    parser.add_argument("--out", required=True, help="the folder to make")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    written = set()

    names = {}
    for name in GAME_FILES:
        path = os.path.join(args.build, name)
        if not os.path.exists(path):
            continue
        with open(path, "rb") as f:
            data = f.read()
        names[name] = content_name(name, data)
        write(args.out, names[name], data, written)

    icons = {"icon-192.png": icon(192, False), "icon-512.png": icon(512, False),
             "icon-maskable-512.png": icon(512, True)}
    for name, data in icons.items():
        write(args.out, name, data, written)

    def source(name):
        with open(os.path.join(args.page, name), encoding="utf-8") as f:
            return f.read()

    page = source("index.html").replace("/*FILES*/{}", json.dumps(names, sort_keys=True))
    write(args.out, "index.html", page.encode(), written)
    write(args.out, "manifest.webmanifest", source("manifest.webmanifest").encode(), written)
    cached = ["./", "index.html", "manifest.webmanifest"] + sorted(icons) + sorted(names.values())
    version = hashlib.sha256("".join(sorted(names.values())).encode() + page.encode()).hexdigest()[:12]
    worker = source("sw.js").replace("/*FILES*/[]", json.dumps(cached)).replace("/*VERSION*/", version)
    write(args.out, "sw.js", worker.encode(), written)

    for name in os.listdir(args.out):
        if name not in written:
            os.remove(os.path.join(args.out, name))


if __name__ == "__main__":
    main()
