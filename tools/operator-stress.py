#!/usr/bin/env python3
"""Tries the stand-in operator as a hostile client would, and prints what an ordinary client sees meanwhile.

  tools/operator-stress.py [--operator build/release/brellisk-operator] [--port 8106] [--home /tmp/operator-stress]

Starts brellisk-operator with a store in a fresh home and runs, one after another:
  large-xml      eight 10 MB XML bodies of about 700,000 distinct elements each to pay/unifiedorder, from four
                 addresses, while a fifth asks ordinary requests;
  large-form     the same with 10 MB form bodies of about 1,000,000 pairs each to a cart operation;
  slow-readers   300 connections (100 from each of three addresses) ask for an 8 MB uploaded picture and never read
                 the reply, while another address asks ordinary requests;
  restart        10,000 ordinary requests (reads, and cart changes), then the large bodies again, then the operator
                 is stopped and started on its store: the time until it answers again.
  busy-clients   another resident adds to its cart every 0.5 s from its own address while one address signs in with
                 wrong passwords 100 times a second, while one address adds to a cart 100 times a second, and while
                 2,000 requests (1,000 reads, 1,000 cart adds) are sent at once from sixteen addresses: that
                 resident's slowest and median cart add under each (goals: slowest 1 s under the first two, 2 s under
                 the third);
  memory         eight 10 MB bodies of each kind (XML and JSON within the readers' bounds, a form of 4,000 pairs, a
                 picture), two at a time from each of four addresses: the operator's resident memory before, at its
                 peak and 3 s after (goal: peak within 300 MB, and back near where it started);
  large-restart  100 cart adds each with a 10 MB body, then the operator is stopped and started on its store: the
                 time until it answers again (goal: 5 s);
  trickling-bodies  two addresses each open three bodies declared 8 MB (all the bytes the operator receives at
                 once, were declared lengths taken) and send them a byte a second, first from their start and then
                 after sending all but their last 16 bytes at once, while six other addresses each add to a cart and
                 ask an order list every 0.2 s: the answers those residents had, and how long each took (goal: every
                 one done, the slowest within 1 s).
  kills          (only with --only kills) 2,000 changes (new contact addresses) from 8 clients while the operator is
                 killed (SIGKILL) and started again five times: every change it answered is in its store once.
For each it prints the ordinary requests' slowest and median latency and the operator's peak resident memory.
Runs for a few minutes; outside the suites, since it loads the machine. Every client is on 127.0.0.0/8.
"""

import argparse
import json
import os
import shutil
import signal
import socket
import sqlite3
import statistics
import subprocess
import sys
import threading
import time

ORDINARY_READ = b"GET /kvtapp/rest/cityInfo/cityList?level=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
CART_FORM = b"userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3"
ORDINARY_CHANGE = (b"POST /kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + str(len(CART_FORM)).encode() + b"\r\n\r\n" + CART_FORM)


def connect(port, source=None, timeout=10.0, receive_buffer=0):
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    if receive_buffer:
        sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
    if source:
        sock.bind((source, 0))
    sock.settimeout(timeout)
    sock.connect(("127.0.0.1", port))
    return sock


def exchange(port, request, source=None, timeout=10.0):
    """The whole reply (the server closes every connection), or None when none came within the timeout."""
    try:
        sock = connect(port, source, timeout)
        try:
            sock.sendall(request)
        except OSError:
            # Refused before the whole body was sent: what the server answered first.
            pass
        chunks = []
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            chunks.append(chunk)
        sock.close()
        return b"".join(chunks)
    except OSError:
        return None


def name(index):
    digits = "abcdefghijklmnopqrstuvwxyz0123456789"
    text = digits[index % 26]
    index //= 26
    while len(text) < 4:
        text += digits[index % 36]
        index //= 36
    return text


def large_xml_body(elements=700_000):
    parts = ["<xml>"]
    for i in range(elements):
        n = name(i)
        parts.append("<%s>1</%s>" % (n, n))
    parts.append("</xml>")
    return "".join(parts).encode()


def post(path, body, content_type):
    return (b"POST /" + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + content_type
            + b"\r\nContent-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)


class Operator:
    def __init__(self, binary, port, home, data):
        self.binary, self.port, self.home, self.data = binary, port, home, data
        self.process = None

    def start(self):
        log = open(os.path.join(self.home, "operator.log"), "ab")
        self.process = subprocess.Popen(
            [self.binary, "--port", str(self.port), "--data", self.data, "--store",
             os.path.join(self.home, "operator.db"), "--uploads", os.path.join(self.home, "uploads")],
            stdout=subprocess.DEVNULL, stderr=log)
        started = time.monotonic()
        while True:
            reply = exchange(self.port, ORDINARY_READ, timeout=60)
            if reply and reply.startswith(b"HTTP/1.1 200"):
                return time.monotonic() - started
            if self.process.poll() is not None:
                raise SystemExit("the operator ended: see " + os.path.join(self.home, "operator.log"))
            time.sleep(0.02)

    def stop(self):
        self.process.send_signal(signal.SIGINT)
        self.process.wait(timeout=60)

    def memory(self, field):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1]) // 1024
        return 0


class OrdinaryClient:
    """Asks an ordinary request again and again from its own address, and keeps how long each took."""

    def __init__(self, port, source, request=ORDINARY_READ, pause=0.05, done=None):
        self.port, self.source, self.request, self.pause, self.done = port, source, request, pause, done
        self.latencies, self.failures, self.slow = [], 0, []
        self.outcomes = {}
        self.started = time.monotonic()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stopping.is_set():
            started = time.monotonic()
            reply = exchange(self.port, self.request, self.source, timeout=10)
            elapsed = time.monotonic() - started
            if reply is None or not reply.startswith(b"HTTP/1.1 200") or (self.done and self.done not in reply):
                self.failures += 1
            outcome = reply.split(b"\r\n", 1)[0].decode(errors="replace") if reply else "no reply"
            if reply and self.done and reply.startswith(b"HTTP/1.1 200") and self.done not in reply:
                outcome += " (not done)"
            self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1
            self.latencies.append(elapsed)
            if elapsed > 0.5:
                self.slow.append("%.1f s in: %.2f s" % (started - self.started, elapsed))
            time.sleep(self.pause)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join()

    def summary(self):
        if not self.latencies:
            return "no requests"
        return "slowest %.3f s, median %.3f s, %d requests, %d failed or timed out (10 s)%s" % (
            max(self.latencies), statistics.median(self.latencies), len(self.latencies), self.failures,
            "; slower than 0.5 s: " + ", ".join(self.slow) if self.slow else "")


def large_xml(operator, body):
    print("large-xml: bodies of %.1f MB, about 700,000 distinct elements each" % (len(body) / 1e6))
    large_bodies(operator, post(b"pay/unifiedorder", body, b"text/xml"), "large-xml")


def large_form(operator):
    form = b"&".join(b"k%d=v" % i for i in range(1_000_000))[:10_000_000]
    print("large-form: bodies of %.1f MB, about 1,000,000 form pairs each" % (len(form) / 1e6))
    large_bodies(operator, post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", form,
                                b"application/x-www-form-urlencoded"), "large-form")


def large_bodies(operator, request, label):
    sources = ["127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"]
    outcomes = []
    with OrdinaryClient(operator.port, "127.0.0.6") as reads, \
            OrdinaryClient(operator.port, "127.0.0.16", ORDINARY_CHANGE) as changes:
        started = time.monotonic()

        # Two bodies from each address, one after the other: 39 MB in flight at once, under the 48 MB cap.
        def send(source):
            for _ in range(2):
                reply = exchange(operator.port, request, source, timeout=120)
                outcomes.append((time.monotonic() - started, reply.split(b"\r\n", 1)[0] if reply else b"no reply"))

        senders = [threading.Thread(target=send, args=(source,)) for source in sources]
        for each in senders:
            each.start()
        for each in senders:
            each.join()
        time.sleep(1)
    print("%s: 8 bodies answered within %.2f s: %s" % (
        label, max(t for t, _ in outcomes), sorted(set(o.decode() for _, o in outcomes))))
    print("%s: ordinary read:   %s" % (label, reads.summary()))
    print("%s: ordinary change: %s" % (label, changes.summary()))
    print("%s: operator memory: peak %d MB, now %d MB" % (label, operator.memory("VmHWM"), operator.memory("VmRSS")))


def slow_readers(operator):
    picture = os.urandom(8 * 1024 * 1024)  # the largest file the servlet takes
    upload = (b"POST /filemanager/FileUploadAndDownloadServlet HTTP/1.1\r\nHost: 127.0.0.1\r\nfileid: stress8mb\r\n"
              b"Content-Type: application/octet-stream\r\nContent-Length: " + str(len(picture)).encode()
              + b"\r\n\r\n" + picture)
    reply = exchange(operator.port, upload, "127.0.0.20", timeout=60)
    assert reply and reply.startswith(b"HTTP/1.1 200"), reply
    readers = []
    with OrdinaryClient(operator.port, "127.0.0.10") as reads:
        time.sleep(0.5)
        for source in ["127.0.0.7", "127.0.0.8", "127.0.0.9"]:
            for _ in range(100):
                sock = connect(operator.port, source, receive_buffer=4096)
                sock.sendall(b"GET /files/stress8mb.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                readers.append(sock)
        time.sleep(12)
    for sock in readers:
        sock.close()
    print("slow-readers: ordinary read: " + reads.summary())
    print("slow-readers: operator memory: peak %d MB, now %d MB" % (
        operator.memory("VmHWM"), operator.memory("VmRSS")))


def restart(operator, body):
    started = time.monotonic()
    for i in range(10_000):
        exchange(operator.port, ORDINARY_CHANGE if i % 2 else ORDINARY_READ, "127.0.0.11")
    print("restart: 10,000 ordinary requests (half reads, half cart changes) took %.1f s"
          % (time.monotonic() - started))
    request = post(b"pay/unifiedorder", body, b"text/xml")
    for i in range(16):
        exchange(operator.port, request, "127.0.0.%d" % (2 + i % 4), timeout=120)
    size = os.path.getsize(os.path.join(operator.home, "operator.db"))
    operator.stop()
    answered = operator.start()
    print("restart: store %.1f MB; the first answer after the restart came %.2f s after it" % (size / 1e6, answered))
    print("restart: operator memory after the restart: peak %d MB" % operator.memory("VmHWM"))


OTHER_RESIDENT_CART = b"userId=1100&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=2"
WRONG_SIGN_IN = b"userAccount=13800138000&passWord=not-the-password"


def form_post(path, form):
    return post(path, form, b"application/x-www-form-urlencoded")


class Flood:
    """Sends a request at a steady rate (or all at once) from its addresses, each on a thread of its own and without
    waiting for the earlier ones, for a bounded count; keeps the status lines it was answered with."""

    def __init__(self, port, request, sources, count, per_second=None, timeout=30):
        self.port, self.request, self.sources, self.count = port, request, sources, count
        self.per_second, self.timeout = per_second, timeout
        self.outcomes = {}
        self.lock = threading.Lock()
        self.threads = []
        self.thread = threading.Thread(target=self.run)

    def one(self, source):
        reply = exchange(self.port, self.request, source, timeout=self.timeout)
        outcome = reply.split(b"\r\n", 1)[0].decode(errors="replace") if reply else "no reply"
        with self.lock:
            self.outcomes[outcome] = self.outcomes.get(outcome, 0) + 1

    def run(self):
        started = time.monotonic()
        for i in range(self.count):
            if self.per_second:
                delay = started + i / self.per_second - time.monotonic()
                if delay > 0:
                    time.sleep(delay)
            thread = threading.Thread(target=self.one, args=(self.sources[i % len(self.sources)],))
            thread.start()
            self.threads.append(thread)
        for thread in self.threads:
            thread.join()

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.thread.join()

    def summary(self):
        return ", ".join("%d %s" % (n, o) for o, n in sorted(self.outcomes.items()))


def other_resident_under(operator, label, flood):
    """Another resident's cart add every 0.5 s from its own address while the flood runs, and a second after."""
    cart = form_post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", OTHER_RESIDENT_CART)
    resident = OrdinaryClient(operator.port, "127.0.0.40", cart, pause=0.5)
    with resident:
        time.sleep(0.5)
        with flood:
            pass
        time.sleep(1)
    print("%s: the flood was answered: %s" % (label, flood.summary()))
    print("%s: another resident's cart add: %s" % (label, resident.summary()))


def busy_clients(operator):
    login = form_post(b"kvtapp/rest/crmServiceInfo/login", WRONG_SIGN_IN)
    other_resident_under(operator, "busy-clients: 100 wrong sign-ins a second from one address",
                         Flood(operator.port, login, ["127.0.0.30"], 1000, per_second=100))
    cart = form_post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", CART_FORM)
    other_resident_under(operator, "busy-clients: 100 cart adds a second from one address",
                         Flood(operator.port, cart, ["127.0.0.31"], 1000, per_second=100))
    sources = ["127.0.0.%d" % (100 + i) for i in range(16)]
    other_resident_under(operator, "busy-clients: 2,000 requests at once from sixteen addresses",
                         AllAtOnce(Flood(operator.port, ORDINARY_READ, sources, 1000, timeout=60),
                                   Flood(operator.port, cart, sources, 1000, timeout=60)))


class AllAtOnce:
    """Floods run side by side."""

    def __init__(self, *floods):
        self.floods = floods

    def __enter__(self):
        for flood in self.floods:
            flood.thread.start()
        return self

    def __exit__(self, *exc):
        for flood in self.floods:
            flood.thread.join()

    def summary(self):
        return "; ".join(flood.summary() for flood in self.floods)


class MemorySampler:
    """The operator's resident memory every 10 ms while it runs."""

    def __init__(self, operator):
        self.operator, self.peak = operator, 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stopping.is_set():
            self.peak = max(self.peak, self.operator.memory("VmRSS"))
            time.sleep(0.01)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join()


def large_bodies_of_each_kind():
    """Bodies of 10 MB the readers read: within their bounds on elements and pairs."""
    text = "t" * 2400
    xml = ("<xml>" + "".join("<e%d>%s</e%d>" % (i, text, i) for i in range(4000)) + "</xml>").encode()
    json = ("{" + ",".join('"k%d":"%s"' % (i, text) for i in range(4000)) + "}").encode()
    form = b"&".join(b"k%d=%s" % (i, text.encode()) for i in range(4000)) + b"&" + CART_FORM
    picture = os.urandom(10_000_000)
    return [
        ("xml", post(b"pay/unifiedorder", xml, b"text/xml")),
        ("json", post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", json, b"application/json")),
        ("form", form_post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", form)),
        ("picture", post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", picture, b"image/jpeg")),
    ]


def memory(operator):
    sources = ["127.0.0.50", "127.0.0.51", "127.0.0.52", "127.0.0.53"]
    for kind, request in large_bodies_of_each_kind():
        time.sleep(3)
        before = operator.memory("VmRSS")
        outcomes = []
        with MemorySampler(operator) as sampler:
            def send(source):
                for _ in range(2):
                    reply = exchange(operator.port, request, source, timeout=120)
                    outcomes.append(reply.split(b"\r\n", 1)[0].decode() if reply else "no reply")

            senders = [threading.Thread(target=send, args=(source,)) for source in sources]
            for each in senders:
                each.start()
            for each in senders:
                each.join()
            time.sleep(3)
        print("memory: eight %.1f MB %s bodies (%s): before %d MB, peak %d MB, 3 s after %d MB" % (
            (len(request) - request.index(b"\r\n\r\n") - 4) / 1e6, kind, ", ".join(sorted(set(outcomes))), before,
            sampler.peak, operator.memory("VmRSS")))


def large_restart(operator):
    # Pairs the checks of texts pass (each value within 10,000 characters), which the cart does not read.
    padding = b"&".join(b"p%d=%s" % (i, b"x" * 9_990) for i in range(1_000))
    request = form_post(b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder", CART_FORM + b"&" + padding)
    sources = ["127.0.0.60", "127.0.0.61", "127.0.0.62", "127.0.0.63"]
    outcomes = []

    def send(source):
        for _ in range(25):
            reply = exchange(operator.port, request, source, timeout=120)
            outcomes.append(reply.split(b"\r\n", 1)[0].decode() if reply else "no reply")

    started = time.monotonic()
    senders = [threading.Thread(target=send, args=(source,)) for source in sources]
    for each in senders:
        each.start()
    for each in senders:
        each.join()
    print("large-restart: 100 cart adds with 10 MB bodies took %.1f s: %s" % (
        time.monotonic() - started, ", ".join("%d %s" % (outcomes.count(o), o) for o in sorted(set(outcomes)))))
    size = sum(os.path.getsize(os.path.join(operator.home, name)) for name in os.listdir(operator.home)
               if name.startswith("operator.db"))
    operator.stop()
    answered = operator.start()
    print("large-restart: store %.1f MB; the first answer after the restart came %.2f s after it (goal 5 s)" % (
        size / 1e6, answered))


class TricklingBodies:
    """Connections from their addresses, each sending a head that declares a body of the given length and, when
    asked, all of the body but its last bytes at once; then one more byte on each, every second, from a thread."""

    def __init__(self, port, sources, count, length, path, sent_at_once=0):
        head = (b"POST /" + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + str(length).encode()
                + b"\r\n\r\n")
        self.sockets = []
        for source in sources:
            for _ in range(count):
                sock = connect(port, source)
                sock.sendall(head + b"a" * sent_at_once)
                self.sockets.append(sock)
        self.ended = 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stopping.wait(1.0):
            for sock in list(self.sockets):
                try:
                    sock.send(b"a", socket.MSG_DONTWAIT)
                except OSError:
                    # The operator ended this body.
                    self.sockets.remove(sock)
                    self.ended += 1

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.thread.join()
        for sock in self.sockets:
            sock.close()


def trickling_bodies(operator):
    cart_path = b"kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder"
    order_list = form_post(b"kvtapp/rest/goodsModuleInfo/getOrderList", b"userId=1001&orderType=0&pageNum=1&perSize=10")
    length = 8 * 1024 * 1024
    for label, sent_at_once in [("a byte a second from their start", 0),
                                ("a byte a second after all but their last 16 bytes", length - 16)]:
        sources = ["127.0.0.%d" % (72 + i) for i in range(6)]
        residents = [OrdinaryClient(operator.port, source, form_post(cart_path, OTHER_RESIDENT_CART), pause=0.2,
                                    done=b"<string>1</string>") for source in sources]
        residents += [OrdinaryClient(operator.port, source, order_list, pause=0.2, done=b"<crmOrder>")
                      for source in sources]
        started = time.monotonic()
        with TricklingBodies(operator.port, ["127.0.0.70", "127.0.0.71"], 3, length, cart_path,
                             sent_at_once) as trickling:
            opened = time.monotonic() - started
            for resident in residents:
                resident.thread.start()
            time.sleep(10)
            for resident in residents:
                resident.stopping.set()
            for resident in residents:
                resident.thread.join()
        print("trickling-bodies (%s): six bodies opened in %.2f s; the operator ended %d of them meanwhile" % (
            label, opened, trickling.ended))
        for kind, group in [("cart add", residents[:6]), ("order list", residents[6:])]:
            latencies = [t for resident in group for t in resident.latencies]
            outcomes = {}
            for resident in group:
                for outcome, n in resident.outcomes.items():
                    outcomes[outcome] = outcomes.get(outcome, 0) + n
            print("trickling-bodies (%s): %s from six addresses: %s; slowest %.3f s, median %.3f s" % (
                label, kind, ", ".join("%d %s" % (n, o) for o, n in sorted(outcomes.items())), max(latencies),
                statistics.median(latencies)))
    print("trickling-bodies: operator memory: peak %d MB, now %d MB" % (
        operator.memory("VmHWM"), operator.memory("VmRSS")))


def kept_fields(kept):
    """The (name, value) pairs of a field column of the store: packed (a byte 1, then each name and value as a
    four-byte little-endian length and its bytes) or, in an older store, a JSON list of pairs."""
    if isinstance(kept, str):
        kept = kept.encode("utf-8", "surrogateescape")
    if not kept.startswith(b"\x01"):
        return [tuple(pair) for pair in json.loads(kept)]
    texts, at = [], 1
    while at + 4 <= len(kept):
        length = int.from_bytes(kept[at:at + 4], "little")
        texts.append(kept[at + 4:at + 4 + length].decode("utf-8", "replace"))
        at += 4 + length
    return list(zip(texts[0::2], texts[1::2]))


def kills(operator, changes=2000, clients=8, times=5):
    answered, lock = [], threading.Lock()
    names = iter(range(changes))

    def client(index):
        source = "127.0.0.%d" % (30 + index)
        while True:
            with lock:
                number = next(names, None)
            if number is None:
                return
            form = ("userId=1001&contactName=kill%d&contactTel=15802469357&projectId=7&address=a" % number).encode()
            reply = exchange(operator.port, post(b"kvtapp/rest/crmServiceInfo/uploadCrmBuildLocation", form,
                                                 b"application/x-www-form-urlencoded"), source)
            # A change whose answer did not come may or may not be kept; its name is never sent again.
            if reply and reply.startswith(b"HTTP/1.1 200") and b"<string>1</string>" in reply:
                with lock:
                    answered.append("kill%d" % number)
            elif not reply:
                time.sleep(0.02)

    started = time.monotonic()
    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    for each in threads:
        each.start()
    restarts = []
    for kill in range(times):
        while len(answered) < (kill + 1) * changes // (times + 2) and any(t.is_alive() for t in threads):
            time.sleep(0.01)
        operator.process.kill()
        operator.process.wait(timeout=60)
        restarts.append(operator.start())
    for each in threads:
        each.join()
    took = time.monotonic() - started
    operator.stop()
    kept = {}
    store = sqlite3.connect(os.path.join(operator.home, "operator.db"))
    store.text_factory = bytes
    for (params,) in store.execute("SELECT params FROM answered WHERE path LIKE '%uploadCrmBuildLocation'"):
        for key, value in kept_fields(params):
            if key == "contactName":
                kept[value] = kept.get(value, 0) + 1
    store.close()
    wrong = [n for n in answered if kept.get(n, 0) != 1]
    print("kills: %d changes from %d clients in %.1f s, %d answered, the operator killed %d times (back within %s s)"
          % (changes, clients, took, len(answered), times, ", ".join("%.2f" % r for r in restarts)))
    print("kills: every answered change kept once: %s" % ("yes" if not wrong else "NO: " + ", ".join(
        "%s kept %d times" % (n, kept.get(n, 0)) for n in wrong[:20])))
    return not wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--operator", default="build/release/brellisk-operator")
    parser.add_argument("--data", default="server/demo")
    parser.add_argument("--port", type=int, default=8106)
    parser.add_argument("--home", default="/tmp/operator-stress")
    parser.add_argument("--only", choices=["large-xml", "large-form", "slow-readers", "restart", "busy-clients",
                                           "memory", "large-restart", "trickling-bodies", "kills"])
    options = parser.parse_args()
    shutil.rmtree(options.home, ignore_errors=True)
    os.makedirs(options.home)
    operator = Operator(os.path.abspath(options.operator), options.port, options.home, os.path.abspath(options.data))
    print("start: the first answer came %.2f s after the start" % operator.start())
    body = large_xml_body()
    try:
        if options.only in (None, "large-xml"):
            large_xml(operator, body)
        if options.only in (None, "large-form"):
            large_form(operator)
        if options.only in (None, "slow-readers"):
            slow_readers(operator)
        if options.only in (None, "restart"):
            restart(operator, body)
        if options.only in (None, "busy-clients"):
            busy_clients(operator)
        if options.only in (None, "memory"):
            memory(operator)
        if options.only in (None, "large-restart"):
            large_restart(operator)
        if options.only in (None, "trickling-bodies"):
            trickling_bodies(operator)
        if options.only == "kills" and not kills(operator):
            return 1
    finally:
        if operator.process.poll() is None:
            operator.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
