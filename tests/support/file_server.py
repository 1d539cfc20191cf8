#!/usr/bin/env python3
"""A small HTTP/1.1 file server on loopback for the client's tests.

Serves the files below --root, and a few paths of its own:
  /status/N      answers with status N and the body "status N" (and with
                 ?retry-after=S, the header "Retry-After: S")
  /stall         sends the headers and half a body, then goes quiet
  /claims/N      says its body is N bytes long, sends 5 and closes
  /connections   the number of connections accepted so far (this one included)
  /requests      the targets (path and query) asked for so far, one a line
A file PATH.status beside PATH holds "STATUS [RETRY_AFTER]": PATH is answered
with that status (and Retry-After), its body the file's.
With --cert and --key it speaks TLS. Prints "PORT n" once it listens.
"""
import argparse
import http.server
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        super().setup()
        # Headers and body go out in separate writes; without this each answer
        # waits out the client's delayed acknowledgement.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        with self.server.lock:
            self.server.connections += 1

    def log_message(self, *args):
        pass

    def reply(self, status, body, content_type="text/plain", extra=()):
        if isinstance(body, str):
            body = body.encode()
        data = b"" if status in (204, 304) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in extra:
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        if path == "/requests":
            with self.server.lock:
                return self.reply(200, "".join(t + "\n" for t in self.server.requests))
        with self.server.lock:
            self.server.requests.append(self.path)
        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
            extra = [("Retry-After", v) for v in query.get("retry-after", [])]
            return self.reply(code, "status %d" % code, extra=extra)
        if path == "/connections":
            return self.reply(200, str(self.server.connections))
        if path.startswith("/claims/"):
            self.send_response(200)
            self.send_header("Content-Length", path[len("/claims/"):])
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"short")
            self.wfile.flush()
            self.close_connection = True
            return
        if path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"x" * 50)
            self.wfile.flush()
            time.sleep(3600)
            return
        local = self.translate_path(path)
        if os.path.isfile(local + ".status"):
            with open(local + ".status") as f:
                fields = f.read().split()
            body = b""
            if os.path.isfile(local):
                with open(local, "rb") as f:
                    body = f.read()
            extra = [("Retry-After", v) for v in fields[1:2]]
            return self.reply(int(fields[0]), body, extra=extra)
        if os.path.isfile(local):
            # The file as it is now, in one read. The base class streams the open
            # file to its end after sending its length, so a test that rewrites the
            # file meanwhile gets the extra bytes sent ahead of the next answer on
            # the connection.
            with open(local, "rb") as f:
                return self.reply(200, f.read(), self.guess_type(local))
        return super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.connections = 0
        self.requests = []
        self.lock = threading.Lock()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    os.chdir(args.root)
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
