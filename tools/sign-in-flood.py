#!/usr/bin/env python3
"""Floods the stand-in operator with wrong-password sign-ins from one address, and prints what other residents see.

  tools/sign-in-flood.py [--operator build/release/brellisk-operator] [--port 8107] [--home /tmp/sign-in-flood]
                         [--rate 100] [--seconds 10]

Starts brellisk-operator with a store in a fresh home. One address (127.0.0.3) sends --rate sign-ins a second
with a wrong password, each on a connection of its own, for --seconds; meanwhile another address (127.0.0.2) adds
a line to a cart every 50 ms and a third (127.0.0.4) signs in with the right password every 200 ms. Prints the
cart adds' and the sign-ins' median and slowest latency, and how the flood's requests were answered. Outside the
suites, since it loads the machine.
"""

import argparse
import os
import shutil
import signal
import socket
import statistics
import subprocess
import threading
import time

CART_FORM = b"userId=1001&projectId=7&goodsId=G1002&goodsModel=1L&goodsNum=3"
CART_ADD = (b"POST /kvtapp/rest/goodsModuleInfo/saveShoppingCartOrder HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + str(len(CART_FORM)).encode() + b"\r\n\r\n" + CART_FORM)
SIGN_IN = b"GET /kvtapp/rest/crmServiceInfo/login?userAccount=13800138000&passWord=%s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
READ = b"GET /kvtapp/rest/cityInfo/cityList?level=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"


def exchange(port, request, source, timeout=30.0):
    """The whole reply (the server closes every connection), or None when none came within the timeout."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=timeout, source_address=(source, 0)) as sock:
            sock.sendall(request)
            chunks = []
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    return b"".join(chunks)
                chunks.append(chunk)
    except OSError:
        return None


class Client:
    """Sends one request again and again from its own address, and keeps how long each took."""

    def __init__(self, port, source, request, pause, accepted):
        self.port, self.source, self.request, self.pause, self.accepted = port, source, request, pause, accepted
        self.latencies, self.failures = [], 0
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run)

    def run(self):
        while not self.stopping.is_set():
            started = time.monotonic()
            reply = exchange(self.port, self.request, self.source)
            self.latencies.append(time.monotonic() - started)
            if reply is None or self.accepted not in reply:
                self.failures += 1
            time.sleep(self.pause)

    def summary(self):
        if not self.latencies:
            return "no requests"
        return "median %.3f s, slowest %.3f s, %d requests, %d not accepted" % (
            statistics.median(self.latencies), max(self.latencies), len(self.latencies), self.failures)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--operator", default="build/release/brellisk-operator")
    parser.add_argument("--data", default="server/demo")
    parser.add_argument("--port", type=int, default=8107)
    parser.add_argument("--home", default="/tmp/sign-in-flood")
    parser.add_argument("--rate", type=int, default=100)
    parser.add_argument("--seconds", type=float, default=10)
    args = parser.parse_args()

    shutil.rmtree(args.home, ignore_errors=True)
    os.makedirs(args.home)
    log = open(os.path.join(args.home, "operator.log"), "ab")
    operator = subprocess.Popen(
        [args.operator, "--port", str(args.port), "--data", args.data, "--store",
         os.path.join(args.home, "operator.db"), "--uploads", os.path.join(args.home, "uploads")],
        stdout=subprocess.DEVNULL, stderr=log)
    try:
        deadline = time.monotonic() + 60
        while not (exchange(args.port, READ, "127.0.0.1", timeout=5) or b"").startswith(b"HTTP/1.1 200"):
            if operator.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("the operator did not start: see " + os.path.join(args.home, "operator.log"))
            time.sleep(0.05)

        flood_answers = {"refused": 0, "none": 0, "other": 0}
        flood_lock = threading.Lock()

        def wrong_sign_in():
            reply = exchange(args.port, SIGN_IN % b"wrong", "127.0.0.3")
            kind = "none" if reply is None else "refused" if b"<result>0</result>" in reply else "other"
            with flood_lock:
                flood_answers[kind] += 1

        cart = Client(args.port, "127.0.0.2", CART_ADD, 0.05, b"<string>1</string>")
        sign_in = Client(args.port, "127.0.0.4", SIGN_IN % b"lilei2026", 0.2, b"<result>1</result>")
        cart.thread.start()
        sign_in.thread.start()
        flood = []
        started = time.monotonic()
        sent = 0
        while time.monotonic() - started < args.seconds:
            due = started + sent / args.rate
            if time.monotonic() < due:
                time.sleep(due - time.monotonic())
            thread = threading.Thread(target=wrong_sign_in)
            thread.start()
            flood.append(thread)
            sent += 1
        cart.stopping.set()
        sign_in.stopping.set()
        cart.thread.join()
        sign_in.thread.join()
        for thread in flood:
            thread.join()
        print("flood: %d wrong sign-ins from 127.0.0.3 in %.0f s: %d refused, %d unanswered, %d other" % (
            sent, args.seconds, flood_answers["refused"], flood_answers["none"], flood_answers["other"]))
        print("another resident's cart add: " + cart.summary())
        print("another address's sign-in:   " + sign_in.summary())
    finally:
        operator.send_signal(signal.SIGINT)
        operator.wait(timeout=60)


if __name__ == "__main__":
    main()
