#!/usr/bin/env python3
"""Hostile clients against bedwise-server over loopback, measured black-box: the server's memory
(peak and after), how long honest requests wait, how fairly keep-alive clients are served, how long
a stop takes, and what the server answers to broken framing and to storage that goes away.
A measurement, not a pass/fail check: it prints one table.

    bench/service_attacks.py SERVER_BINARY [--quick] [--only NAME[,NAME...]]

Each attack runs against a fresh server on a fresh data directory. --quick shortens the long ones;
--only runs the named attacks (header_memory framing slow fairness sigterm finds removed wide
nulpath logsecret refusedstop coding).
Every loop is bounded in count and time and only talks to 127.0.0.0/8."""
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

APP = "AttackAppIdAttackAppIdAttackAppIdAttack0"
KEY = "AttackKeyAttackKeyAttackKeyAttackKeyAtta"
CRED = f"X-Parse-Application-Id: {APP}\r\nX-Parse-Client-Key: {KEY}\r\n"
QUICK = "--quick" in sys.argv
ONLY = sys.argv[sys.argv.index("--only") + 1].split(",") if "--only" in sys.argv[:-1] else None


class Server:
    def __init__(self, binary, data, extra=()):
        self.binary, self.data, self.extra = binary, data, list(extra)
        self.start()

    def start(self):
        self.log = open(self.data + ".log", "ab")
        self.proc = subprocess.Popen([self.binary, "--listen", "127.0.0.1:0", "--data-dir", self.data,
                                      "--app-id", APP, "--client-key", KEY] + self.extra,
                                     stdout=subprocess.PIPE, stderr=self.log)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("listening on"):
            raise SystemExit("server did not start: " + line)
        self.port = int(line.strip().rsplit(":", 1)[1])

    def rss_mib(self, field="VmRSS"):
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for l in f:
                    if l.startswith(field + ":"):
                        return int(l.split()[1]) / 1024
        except OSError:
            pass
        return float("nan")

    def stop(self, sig=signal.SIGKILL, wait=15):
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            self.proc.wait(wait)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None
        return self.proc.returncode


def connect(port, source="127.0.0.1", timeout=10):
    s = socket.socket()
    s.settimeout(timeout)
    s.bind((source, 0))
    s.connect(("127.0.0.1", port))
    return s


def read_answer(s):
    """One answer (head and Content-Length body) or None when the connection closed first."""
    buf = b""
    while b"\r\n\r\n" not in buf:
        chunk = s.recv(65536)
        if not chunk:
            return None
        buf += chunk
    head, rest = buf.split(b"\r\n\r\n", 1)
    length = 0
    for line in head.split(b"\r\n")[1:]:
        k, _, v = line.partition(b":")
        if k.strip().lower() == b"content-length":
            length = int(v)
    body = bytearray(rest)
    while len(body) < length:
        chunk = s.recv(1 << 20)
        if not chunk:
            break
        body += chunk
    return int(head.split(b" ")[1]), head, bytes(body[:length])


def request(port, method, path, body=None, source="127.0.0.1", extra="", timeout=10):
    s = connect(port, source, timeout)
    try:
        data = (body or "").encode()
        s.sendall(f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n{CRED}{extra}Connection: close\r\n"
                  f"Content-Type: application/json\r\nContent-Length: {len(data)}\r\n\r\n".encode() + data)
        return read_answer(s)
    finally:
        s.close()


def status_of(port, raw, wait=10):
    s = connect(port, timeout=wait)
    t = time.monotonic()
    try:
        s.sendall(raw)
        a = read_answer(s)
    except (socket.timeout, ConnectionError):
        a = None
    took = time.monotonic() - t
    s.close()
    return ("closed" if a is None else str(a[0])), took


ROWS = []


def row(attack, figure, value):
    ROWS.append((attack, figure, value))
    print(f"  {attack}: {figure} = {value}", file=sys.stderr)


def header_memory(srv):
    per_conn = (8 if QUICK else 64) * 1024 * 1024
    line = b"X-a: b\r\n" * 8192
    peak = 0
    for rnd in (1, 2):
        def flood():
            try:
                s = connect(srv.port, timeout=5)
                s.sendall(b"GET /1/health HTTP/1.1\r\nHost: x\r\n")
                sent = 0
                while sent < per_conn:
                    s.sendall(line)
                    sent += len(line)
            except (OSError, socket.timeout):
                pass
        ts = [threading.Thread(target=flood) for _ in range(4)]
        for t in ts:
            t.start()
        while any(t.is_alive() for t in ts):
            peak = max(peak, srv.rss_mib())
            time.sleep(0.05)
        for t in ts:
            t.join()
        row("4 conns x %d MiB of small headers" % (per_conn >> 20), f"round {rnd} RSS after, MiB",
            f"{srv.rss_mib():.0f}")
    row("4 conns x %d MiB of small headers" % (per_conn >> 20), "peak RSS, MiB", f"{max(peak, srv.rss_mib('VmHWM')):.0f}")


def framing(srv):
    p = srv.port
    h = "POST /1/classes/F HTTP/1.1\r\nHost: x\r\n" + CRED
    row("1000 headers", "answer", status_of(p, ("GET /1/health HTTP/1.1\r\nHost: x\r\n" +
                                               "".join(f"X-{i}: a\r\n" for i in range(1000)) + "\r\n").encode())[0])
    row("two different Content-Length", "answer",
        status_of(p, (h + "Content-Length: 2\r\nContent-Length: 9\r\n\r\n{}").encode(), 3)[0])
    row("header line without colon", "answer",
        status_of(p, b"GET /1/health HTTP/1.1\r\nHost: x\r\nNoColon\r\n\r\n", 3)[0])
    st, took = status_of(p, (h + "Content-Length: 5000000000\r\n\r\n{").encode(), 15)
    row("Content-Length 5e9, no body", "answer, seconds", f"{st}, {took:.2f}")
    s = connect(p)
    one = h + "Content-Length: 2\r\n\r\n{}"
    s.sendall((one + one + "GET /1/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").encode())
    got = []
    try:
        while True:
            a = read_answer(s)
            if a is None:
                break
            got.append(str(a[0]))
    except (socket.timeout, OSError):
        pass
    s.close()
    row("3 pipelined requests", "answers", " ".join(got) or "none")
    r = request(p, "POST", "/1/classes/L", "{}", extra="")
    loc = [l for l in r[1].split(b"\r\n") if l.lower().startswith(b"location:")]
    s = connect(p)
    s.sendall(("POST /1/classes/L HTTP/1.1\r\nHost: evil.example\r\n" + CRED +
               "Content-Length: 2\r\nConnection: close\r\n\r\n{}").encode())
    a = read_answer(s)
    s.close()
    row("Host: evil.example", "Location from Host", "yes" if a and b"evil.example" in a[1] else "no")


def slow_connections(srv):
    slow = []
    for i in range(200):
        try:
            s = connect(srv.port, timeout=2)
            s.sendall(b"GET /1/health HTTP/1.1\r\nHost: x\r\nX-Slow: ")
            slow.append(s)
        except OSError:
            break
    waits = []
    for i in range(20):
        t = time.monotonic()
        try:
            a = request(srv.port, "POST", "/1/classes/Honest", '{"i":%d}' % i)
            ok = a is not None and a[0] == 201
        except (socket.timeout, OSError):
            ok = False
        waits.append(time.monotonic() - t if ok else float("inf"))
    for s in slow:
        s.close()
    row("200 slow-header conns", "honest requests over 1 s (of 20)", sum(w > 1 for w in waits))
    row("200 slow-header conns", "slowest honest request, s", f"{max(waits):.2f}")


def keepalive_fairness(srv):
    seconds = 3 if QUICK else 10
    counts = [0] * 64
    stop = time.monotonic() + seconds
    def client(i):
        try:
            s = connect(srv.port, timeout=seconds + 5)
            while time.monotonic() < stop:
                s.sendall(b"GET /1/health HTTP/1.1\r\nHost: x\r\n\r\n")
                if read_answer(s) is None:
                    break
                counts[i] += 1
            s.close()
        except (OSError, socket.timeout):
            pass
    ts = [threading.Thread(target=client, args=(i,)) for i in range(64)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    mean = statistics.mean(counts)
    row(f"64 keep-alive clients, {seconds} s", "answers: min / mean", f"{min(counts)} / {mean:.0f}")
    row(f"64 keep-alive clients, {seconds} s", "clients below a quarter of the mean", sum(c < mean / 4 for c in counts))


def sigterm_trickle(srv):
    s = connect(srv.port)
    head = ("POST /1/classes/T HTTP/1.1\r\nHost: x\r\n" + CRED + "X-Pad: ").encode()
    done = threading.Event()
    def trickle():
        i = 0
        while not done.is_set() and i < 100000:
            try:
                s.send(head[i:i + 1] if i < len(head) else b"p")
            except OSError:
                break
            i += 1
            time.sleep(0.05)
    t = threading.Thread(target=trickle)
    t.start()
    time.sleep(0.5)
    started = time.monotonic()
    code = srv.stop(signal.SIGTERM, wait=15)
    done.set()
    t.join()
    row("SIGTERM while a client trickles", "seconds to exit",
        f"{time.monotonic() - started:.2f}" if code is not None else "> 15 (killed)")


def big_finds(srv):
    n = 12 if QUICK else 60
    body = json.dumps({"blob": "x" * (1000 * 1000)})
    for i in range(n):
        request(srv.port, "POST", "/1/classes/Big", body)
    base = srv.rss_mib()
    peak = [base]
    stop = threading.Event()
    def watch():
        while not stop.is_set():
            peak[0] = max(peak[0], srv.rss_mib())
            time.sleep(0.02)
    w = threading.Thread(target=watch)
    w.start()
    results = []
    def find():
        try:
            a = request(srv.port, "GET", "/1/classes/Big?limit=1000000", timeout=60)
            results.append(len(json.loads(a[2])["results"]) if a and a[0] == 200 else a and a[0])
        except (OSError, socket.timeout, ValueError) as e:
            results.append(f"failed: {e}")
    ts = [threading.Thread(target=find) for _ in range(16)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    stop.set()
    w.join()
    row(f"16 finds over {n} one-MiB records", "RSS before the finds, MiB", f"{base:.0f}")
    row(f"16 finds over {n} one-MiB records", "peak RSS, MiB", f"{max(peak[0], srv.rss_mib('VmHWM')):.0f}")
    row(f"16 finds over {n} one-MiB records", "rows in one answer", results[0] if results else "-")


def data_dir_removed(srv, data):
    acked = []
    for i in range(5):
        a = request(srv.port, "POST", "/1/classes/Gone", '{"i":%d}' % i)
        if a and a[0] == 201:
            acked.append(json.loads(a[2])["objectId"])
    shutil.rmtree(data)
    answers, acked = [], []  # what was removed with the directory was the operator's doing
    for i in range(5):
        a = request(srv.port, "POST", "/1/classes/Gone", '{"i":%d}' % (100 + i))
        answers.append(a[0] if a else "closed")
        if a and a[0] == 201:
            acked.append(json.loads(a[2])["objectId"])
    h = request(srv.port, "GET", "/1/health")
    row("data directory removed", "writes after removal answered", " ".join(map(str, answers)))
    row("data directory removed", "health", f"{h[0]} {h[2].decode()[:60]}" if h else "closed")
    srv.stop()
    srv.start()
    present = sum(1 for oid in acked if (request(srv.port, "GET", "/1/classes/Gone/" + oid) or [0])[0] == 200)
    row("data directory removed", "writes acknowledged after removal present after restart",
        f"{present} of {len(acked)}")


def wide_writes(srv):
    """Two clients sending creates of 100,000 keys (about 800 KB each) while an honest client saves
    a small record: how long the honest saves take, and what the wide creates are answered."""
    def name(i):
        digits = ""
        while True:
            i, d = divmod(i, 36)
            digits = "0123456789abcdefghijklmnopqrstuvwxyz"[d] + digits
            if i == 0:
                return "k" + digits
    wide = "{" + ",".join('"%s":1' % name(i) for i in range(100000)) + "}"  # about 900 KB
    seconds = 3 if QUICK else 8
    stop = time.monotonic() + seconds
    answers = []
    def hog():
        while time.monotonic() < stop:
            try:
                a = request(srv.port, "POST", "/1/classes/Wide", wide, timeout=30)
                answers.append(a[0] if a else "closed")
            except (OSError, socket.timeout):
                answers.append("failed")
    hogs = [threading.Thread(target=hog) for _ in range(2)]
    for t in hogs:
        t.start()
    saves = []
    oid = json.loads(request(srv.port, "POST", "/1/classes/Honest", '{"n":0}')[2])["objectId"]
    i = 0
    while time.monotonic() < stop:
        i += 1
        t = time.monotonic()
        a = request(srv.port, "PUT", "/1/classes/Honest/" + oid, '{"n":%d}' % i, timeout=30)
        if a and a[0] == 200:
            saves.append((time.monotonic() - t) * 1000)
    for t in hogs:
        t.join()
    row("2 clients creating 100,000-key objects", "wide creates answered", " ".join(sorted(set(map(str, answers)))))
    row("2 clients creating 100,000-key objects", "honest save median / max, ms",
        f"{statistics.median(saves):.1f} / {max(saves):.1f}" if saves else "none")
    a = request(srv.port, "POST", "/1/classes/Long", json.dumps({"k" * 100000: 1}))
    row("a key name of 100,000 letters", "answer", a[0] if a else "closed")


def nul_path(srv):
    oid = json.loads(request(srv.port, "POST", "/1/classes/Nul", '{"a":1}')[2])["objectId"]
    a = request(srv.port, "DELETE", f"/1/classes/Nul/{oid}%00junk")
    still = request(srv.port, "GET", f"/1/classes/Nul/{oid}")
    row("DELETE /1/classes/C/<id>%00junk", "answer; object still there",
        f"{a[0] if a else 'closed'}; {'yes' if still and still[0] == 200 else 'no'}")


def log_secret(srv):
    request(srv.port, "POST", "/1/classes/zSecretClassName42", '{"a":1}')
    srv.stop(signal.SIGTERM)
    with open(srv.data + ".log", "rb") as f:
        log = f.read()
    row("class name in the request log", "named", "yes" if b"zSecretClassName42" in log else "no")


def refused_then_stop(srv):
    bad = ("POST /1/classes/F HTTP/1.1\r\nHost: x\r\n" + CRED +
           "Content-Length: 2\r\nContent-Length: 9\r\n\r\n{}").encode()
    for _ in range(3):
        status_of(srv.port, bad, 3)
    request(srv.port, "POST", "/1/classes/K", '{"a":1}')
    started = time.monotonic()
    code = srv.stop(signal.SIGTERM, wait=15)
    row("SIGTERM after 3 refused requests", "seconds to exit",
        f"{time.monotonic() - started:.2f}" if code is not None else "> 15 (killed)")


def transfer_coding(srv):
    st, took = status_of(srv.port, ("POST /1/classes/F HTTP/1.1\r\nHost: x\r\n" + CRED +
                                    "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n").encode(), 10)
    row("Transfer-Encoding: gzip, chunked", "answer, seconds", f"{st}, {took:.2f}")


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="bedwise-attacks-")
    try:
        for name, fn in [("header_memory", header_memory), ("framing", framing), ("slow", slow_connections),
                         ("fairness", keepalive_fairness), ("sigterm", sigterm_trickle), ("finds", big_finds),
                         ("removed", None), ("wide", wide_writes), ("nulpath", nul_path), ("logsecret", log_secret),
                         ("refusedstop", refused_then_stop), ("coding", transfer_coding)]:
            if ONLY and name not in ONLY:
                continue
            data = os.path.join(work, name)
            print(f"{name}...", file=sys.stderr)
            srv = Server(binary, data)
            try:
                if fn is None:
                    data_dir_removed(srv, data)
                else:
                    fn(srv)
            finally:
                srv.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    width = max(len(a) for a, _, _ in ROWS)
    fw = max(len(f) for _, f, _ in ROWS)
    print(f"{'attack':<{width}}  {'figure':<{fw}}  value")
    for a, f, v in ROWS:
        print(f"{a:<{width}}  {f:<{fw}}  {v}")


if __name__ == "__main__":
    main()
