"""A real varnholt-server on loopback for the browser suites: its own data
folder (and database), the fast password hashing of the tests, and the HTTPS
origin it serves /play/ at."""
import os
import re
import socket
import subprocess
import time


class Server:
    def __init__(self, binary, data, extra=()):
        self.binary, self.data = binary, data
        self.out = open(os.path.join(data, "..", "server.out"), "w+")
        self.process = subprocess.Popen(
            [binary, "--data-dir", data, "--bind", "127.0.0.1", "--https-port", str(self.port_hint()),
             "--http-port", "0", "--argon-ops", "1", "--argon-memory", "8192", "--auth-rate", "10000",
             "--threads", "4", "--metrics-port", "0", *extra], stdout=self.out, stderr=subprocess.STDOUT)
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
