"""A vxmark serve process for the page tests, and a line-protocol client of
its TCP port written here (not the station's own classes)."""
import os
import queue
import random
import re
import socket
import subprocess
import threading
import time


def page_port():
    """A free port below the range the system hands out for outgoing
    connections, so that no client of another test takes it while the
    station restarts on it."""
    low = 32768
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range", encoding="ascii") as f:
            low = int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        pass
    for _ in range(200):
        port = random.randrange(10000, max(10001, low))
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    raise RuntimeError("no free port below %d" % low)


class Station:
    """vxmark serve with its operator page, in a fresh home and jobs folder."""

    def __init__(self, vxmark, work, http_port=0):
        self.vxmark = vxmark
        self.home = os.path.join(work, "home")
        self.jobs = os.path.join(work, "jobs")
        self.log_path = os.path.join(work, "station.out")
        self.asked_http_port = http_port
        self.http_port = http_port
        self.process = None

    def start(self, document="page.vxdoc", timeout=30):
        env = dict(os.environ)
        env.pop("VX_HOME", None)
        shim = os.environ.get("VX_PRELOAD")
        if shim:
            env["LD_PRELOAD"] = shim
        self.out = open(self.log_path, "a", encoding="utf-8")
        self.process = subprocess.Popen(
            [self.vxmark, "--home", self.home, "serve", document, "--jobs", self.jobs, "--name", "cell-1",
             "--listen", "127.0.0.1:0", "--modbus", "off", "--http", "127.0.0.1:%d" % self.asked_http_port],
            stdout=subprocess.PIPE, stderr=self.out, env=env, text=True)
        lines = queue.Queue()
        threading.Thread(target=self._read, args=(lines,), daemon=True).start()
        deadline = time.monotonic() + timeout
        self.tcp_port = None
        self.http_port = 0  # the port it reports
        while time.monotonic() < deadline:
            try:
                line = lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                break
            if line is None:
                break
            m = re.match(r"listening on 127\.0\.0\.1:(\d+)", line)
            if m:
                self.tcp_port = int(m.group(1))
            m = re.match(r"operator page on http://127\.0\.0\.1:(\d+)/", line)
            if m:
                self.http_port = int(m.group(1))
            # The state line after the ports: everything listens.
            if line.startswith("state:") and self.tcp_port and self.http_port:
                return self
        raise RuntimeError("vxmark serve did not start; see " + self.log_path)

    def _read(self, lines):
        for line in self.process.stdout:
            self.out.write(line)
            self.out.flush()
            lines.put(line.strip())
        lines.put(None)

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.http_port

    @property
    def token(self):
        with open(os.path.join(self.home, "station.token"), encoding="utf-8") as f:
            return f.read().strip()

    def stop(self, timeout=60):
        """SIGTERM, as systemd stops it; the exit code."""
        self.process.terminate()
        code = self.process.wait(timeout=timeout)
        self.out.close()
        return code


class LineClient:
    """A subscribed client of the station's TCP port: replies and events
    kept apart, each event with the time it arrived."""

    def __init__(self, station):
        self.sock = socket.create_connection(("127.0.0.1", station.tcp_port), timeout=30)
        self.file = self.sock.makefile("rwb")
        self.replies = queue.Queue()
        self.events = queue.Queue()
        self.hello = self.file.readline().decode().strip()
        threading.Thread(target=self._read, daemon=True).start()
        assert self.command("AUTH " + station.token) == "OK authenticated"
        assert self.command("SUBSCRIBE") == "OK subscribed"

    def _read(self):
        for raw in self.file:
            line = raw.decode().rstrip("\r\n")
            if line.startswith("EVT "):
                self.events.put((time.monotonic(), line))
            else:
                self.replies.put(line)

    def command(self, line, timeout=30):
        self.file.write((line + "\n").encode())
        self.file.flush()
        return self.replies.get(timeout=timeout)

    def event(self, pattern, timeout=30):
        """The first event matching pattern (older ones are passed): (arrival, match)."""
        deadline = time.monotonic() + timeout
        while True:
            at, line = self.events.get(timeout=max(0.01, deadline - time.monotonic()))
            m = re.match(pattern, line)
            if m:
                return at, m

    def drain(self):
        while not self.events.empty():
            self.events.get_nowait()

    def close(self):
        self.sock.close()
