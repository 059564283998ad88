#!/usr/bin/env python3
"""Sits between the app and the stand-in operator and fails the replies of the requests you name.

  tools/failing-proxy.py --listen 8134 --upstream http://127.0.0.1:8124 [--match REGEX] [--mode MODE] [--delay S]

Point the app at the proxy (brellisk --operator http://127.0.0.1:8134/) and the operator at the upstream port.
A request whose path and query (or, for a form POST, its body) match REGEX is answered in MODE; every other
request passes through unchanged. Modes:
  pass     no failure: the request goes through (the default)
  500      "500 Internal Server Error" with a short text body
  empty    "200 OK" with an empty body
  close    no reply at all: the connection is closed once the request has been read
  nodoc    "200 OK" with a body that is no document (an XML element cut off half-way)
  text     "200 OK", text/plain, with a line of junk text
  slow     the request goes through, but the reply is held for --delay seconds (default 30)
The match and mode can be changed while it runs, without a restart:
  curl 'http://127.0.0.1:8134/__failing-proxy?mode=500&match=deleteFlea'
  curl 'http://127.0.0.1:8134/__failing-proxy'            (prints the present match and mode)
Each request is logged on stderr with what the proxy did with it.
"""

import argparse
import http.client
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODES = ("pass", "500", "empty", "close", "nodoc", "text", "slow")
CONTROL_PATH = "/__failing-proxy"
HOP_HEADERS = {"connection", "keep-alive", "proxy-connection", "transfer-encoding", "te", "trailer", "upgrade"}
# send_response writes these itself.
OWN_HEADERS = {"server", "date", "content-length"}


class State:
    def __init__(self, match, mode, delay):
        self.lock = threading.Lock()
        self.match = match
        self.mode = mode
        self.delay = delay

    def snapshot(self):
        with self.lock:
            return self.match, self.mode, self.delay

    def set(self, match=None, mode=None, delay=None):
        with self.lock:
            if match is not None:
                self.match = match
            if mode is not None:
                self.mode = mode
            if delay is not None:
                self.delay = delay


def make_handler(state, upstream):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, format, *args):
            pass

        def log(self, what):
            sys.stderr.write("%s %s %s -> %s\n" % (time.strftime("%H:%M:%S"), self.command, self.path, what))
            sys.stderr.flush()

        def body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length > 0 else b""

        def answer(self, status, text, content_type="text/plain; charset=utf-8"):
            data = text.encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def control(self):
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
            mode = query.get("mode", [None])[0]
            match = query.get("match", [None])[0]
            delay = query.get("delay", [None])[0]
            if mode is not None and mode not in MODES:
                self.answer(400, "unknown mode %r; one of %s\n" % (mode, ", ".join(MODES)))
                return
            try:
                if match is not None:
                    re.compile(match)
                delay = float(delay) if delay is not None else None
            except (re.error, ValueError) as error:
                self.answer(400, "bad match or delay: %s\n" % error)
                return
            state.set(match, mode, delay)
            match, mode, delay = state.snapshot()
            self.log("control: match=%r mode=%s delay=%s" % (match, mode, delay))
            self.answer(200, "match=%s mode=%s delay=%s\n" % (match, mode, delay))

        def forward(self, body, delay=0.0):
            target = urllib.parse.urlsplit(upstream)
            connection = http.client.HTTPConnection(target.hostname, target.port or 80, timeout=60)
            headers = {k: v for k, v in self.headers.items() if k.lower() not in HOP_HEADERS}
            try:
                connection.request(self.command, self.path, body=body or None, headers=headers)
                reply = connection.getresponse()
                data = reply.read()
            except OSError as error:
                self.log("upstream failed: %s" % error)
                self.answer(502, "upstream failed: %s\n" % error)
                return
            finally:
                connection.close()
            if delay > 0:
                time.sleep(delay)
            self.send_response(reply.status, reply.reason)
            for key, value in reply.getheaders():
                if key.lower() not in HOP_HEADERS and key.lower() not in OWN_HEADERS:
                    self.send_header(key, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            self.log("passed %d (%d bytes)%s" % (reply.status, len(data), " after %gs" % delay if delay else ""))

        def handle_any(self):
            if self.path.startswith(CONTROL_PATH):
                self.control()
                return
            body = self.body()
            match, mode, delay = state.snapshot()
            subject = self.path
            if body and "form-urlencoded" in (self.headers.get("Content-Type") or ""):
                subject += "\n" + body.decode("utf-8", "replace")
            hit = mode != "pass" and match and re.search(match, subject)
            if not hit:
                self.forward(body)
                return
            self.log("FAILED as %s" % mode)
            if mode == "500":
                self.answer(500, "Internal Server Error\n")
            elif mode == "empty":
                self.answer(200, "", "text/xml; charset=utf-8")
            elif mode == "close":
                self.close_connection = True
                self.connection.close()
            elif mode == "nodoc":
                self.answer(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<result><item><na", "text/xml; charset=utf-8")
            elif mode == "text":
                self.answer(200, "qwzx 7 ~~ not an answer at all ~~\n")
            elif mode == "slow":
                self.forward(body, delay)

        do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any

    return Handler


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--listen", type=int, default=8134, help="the port the app is pointed at")
    parser.add_argument("--upstream", default="http://127.0.0.1:8124", help="the stand-in operator's address")
    parser.add_argument("--match", default="", help="a regular expression over the path and query (and form body)")
    parser.add_argument("--mode", default="pass", choices=MODES)
    parser.add_argument("--delay", type=float, default=30.0, help="seconds a slow reply is held")
    options = parser.parse_args()
    if options.match:
        re.compile(options.match)
    state = State(options.match, options.mode, options.delay)
    server = ThreadingHTTPServer(("127.0.0.1", options.listen), make_handler(state, options.upstream))
    server.daemon_threads = True
    sys.stderr.write("failing-proxy: on http://127.0.0.1:%d/ in front of %s (match=%r mode=%s)\n"
                     % (options.listen, options.upstream, options.match, options.mode))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
