#!/ usr / bin / env python3
"""The loopback test platform: a fake of the platform's web API (and, later, its pages).

It binds 127.0.0.1 on the given port (0: any free one), answers from a table of replies
(loaded from fixture files, changed at run time by the controller), records every request
byte for byte, and can answer wrongly on purpose.

Control: one JSON object per line on stdin, one JSON answer per line on stdout. The first
line on stdout is {"port": N, "scheme": "http"|"https"}. The server ends when stdin closes,
so it never outlives the test that started it;
with-- no - control it runs until killed.

            Commands : {
  "op" : "reply", "method" : "GET" | "*", "path" : "/a/b", "reply" : {
    ...
  }
}   set a reply
  {"op": "requests"}                                                 every request so far
  {"op": "clear"}                                                    forget the requests
  {"op": "reset"}                                                    replies back to fixtures
  {"op": "release", "hold": "name"}                 answer the requests held under that name
A reply: status, reason, headers [[name, value], ...], body (UTF-8 text) or body_hex,
fault ("none", "no_length": no Content-Length and close, "short_body": announce the full
length but send only short_bytes and close, "close": close without answering, "endless":
no Content-Length and the body sent again and again until the client closes),
announced_length (Content-Length to announce instead of the true one), delay_ms (before
the status line), hold (a name: the reply waits, before the status line, until the
controller releases that name; a released name holds nothing any more), chunk_bytes and
chunk_delay_ms (send the body slowly), times (answer
this many requests, then fall back to the previous reply), match [[name, value], ...] (the
reply is only for requests whose query, percent-decoded, or whose JSON object body (a zero
byte after it allowed) holds every one of these pairs: replies scripted per file; others
fall through to the next reply below).

Paths are matched without regard to case (as the platform's server does), without the
query. Unknown paths are served from --pages when a file is there (a path ending in "/"
serves the folder's index.html), else 404.

Run with Debian's interpreter: PATH="$(getconf PATH)" python3 platform_server.py
"""

import argparse
import json
import urllib.parse
import mimetypes
import os
import re
import socketserver
import ssl
import sys
import threading
import time

#A connection that sends nothing for this long is dropped, so no handler thread hangs.
CONNECTION_IDLE_TIMEOUT_S = 30
#The longest request head accepted(request line and headers).
MAX_HEAD_BYTES = 64 * 1024
#The largest request body kept; tests send far less.
MAX_BODY_BYTES = 64 * 1024 * 1024

REASONS = {200: "OK", 204: "No Content", 301: "Moved Permanently", 302: "Found",
           304: "Not Modified", 400: "Bad Request", 401: "Unauthorized", 403: "Forbidden",
           404: "Not Found", 500: "Internal Server Error", 502: "Bad Gateway",
           503: "Service Unavailable"}


def normal_path(path):
    """The form in which paths are matched: lower case, runs of "/" as one."""
    return re.sub("/+", "/", path).lower()


def request_fields(request):
    """The name-value pairs a reply's "match" is held to: the query's, then the members of
    a JSON object body (numbers as their decimal text)."""
    fields = {}
    for name, value in urllib.parse.parse_qsl(request["query"], keep_blank_values=True):
        fields.setdefault(name, value)
    try:
#The client's JSON posts end in one zero byte.
        raw = bytes.fromhex(request["body_hex"]).rstrip(b"\0")
        body = json.loads(raw.decode("utf-8")) if raw else None
    except (UnicodeDecodeError, ValueError):
        body = None
    if isinstance(body, dict):
        for name, value in body.items():
            if isinstance(value, bool) or value is None:
                continue
            if isinstance(value, (int, float, str)):
                fields.setdefault(name, str(value))
    return fields


class Platform:
    """Replies and recorded requests, shared by every connection thread."""

    def __init__(self, fixture_files, pages_root, request_log=""):
        self.lock = threading.Lock()
        self.fixture_files = fixture_files
        self.pages_root = pages_root
        self.request_log = request_log
        self.requests = []
        self.replies = {}
        self.holds = {}
        self.reset()

    def reset(self):
        replies = {}
        for name in self.fixture_files:
            with open(name, encoding="utf-8") as f:
                for entry in json.load(f)["replies"]:
                    key = (entry.get("method", "*").upper(), normal_path(entry["path"]))
                    replies.setdefault(key, []).append(dict(entry["reply"]))
        with self.lock:
            self.replies = replies

    def set_reply(self, method, path, reply):
        with self.lock:
            self.replies.setdefault((method.upper(), normal_path(path)), []).append(dict(reply))

    def take_reply(self, request):
        """The reply for a request; a reply with "times" left is used up once."""
        path = normal_path(request["path"])
        fields = request_fields(request)
        with self.lock:
            for key in ((request["method"].upper(), path), ("*", path)):
                stack = self.replies.get(key, [])
                for index in range(len(stack) - 1, -1, -1):
                    reply = stack[index]
                    if not all(fields.get(name) == value for name, value in reply.get("match", [])):
                        continue
                    if "times" in reply:
                        reply["times"] -= 1
                        if reply["times"] <= 0:
                            del stack[index]
                    return reply
        return None

    def record(self, entry):
        with self.lock:
            entry["seq"] = len(self.requests) + 1
            self.requests.append(entry)
            if self.request_log:
                with open(self.request_log, "a", encoding="utf-8") as log:
                    log.write("%s %s\n" % (entry["method"], entry["target"]))

    def hold(self, name):
        """The event a reply held under `name` waits for."""
        with self.lock:
            return self.holds.setdefault(name, threading.Event())

    def release(self, name):
        self.hold(name).set()

    def recorded(self):
        with self.lock:
            return list(self.requests)

    def clear(self):
        with self.lock:
            self.requests = []


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(CONNECTION_IDLE_TIMEOUT_S)
        if self.server.tls_context is not None:
            self.request = self.server.tls_context.wrap_socket(self.request, server_side=True)
        self.buffer = b""

    def handle(self):
        try:
            while True:
                request = self.read_request()
                if request is None:
                    return
                self.server.platform.record(request)
                keep_alive = self.answer(request)
                if not keep_alive:
                    return
        except (OSError, ssl.SSLError, ValueError):
            return

    def receive(self):
        data = self.request.recv(65536)
        if not data:
            raise EOFError
        self.buffer += data

    def read_request(self):
        try:
            while b"\r\n\r\n" not in self.buffer:
                if len(self.buffer) > MAX_HEAD_BYTES:
                    return None
                self.receive()
        except EOFError:
            return None
        end = self.buffer.index(b"\r\n\r\n") + 4
        head, self.buffer = self.buffer[:end], self.buffer[end:]
        lines = head[:-4].decode("latin-1").split("\r\n")
        parts = lines[0].split(" ")
        if len(parts) != 3:
            return None
        method, target, version = parts
        headers = []
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers.append([name, value.strip()])
        lookup = {name.lower(): value for name, value in headers}
        if lookup.get("expect", "").lower() == "100-continue":
            self.request.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
        body = b""
        if "content-length" in lookup:
            length = min(int(lookup["content-length"]), MAX_BODY_BYTES)
            try:
                while len(self.buffer) < length:
                    self.receive()
            except EOFError:
                pass
            body, self.buffer = self.buffer[:length], self.buffer[length:]
        elif lookup.get("transfer-encoding", "").lower() == "chunked":
            body = self.read_chunked()
        path, _, query = target.partition("?")
        return {"method": method, "target": target, "path": path, "query": query,
                "has_query": "?" in target, "version": version, "headers": headers,
                "body_hex": body.hex(), "head_hex": head.hex(),
                "keep_alive": self.wants_keep_alive(version, lookup)}

    def read_chunked(self):
        body = b""
        while True:
            while b"\r\n" not in self.buffer:
                self.receive()
            line, _, self.buffer = self.buffer.partition(b"\r\n")
            size = int(line.split(b";")[0], 16)
            while len(self.buffer) < size + 2:
                self.receive()
            body += self.buffer[:size]
            self.buffer = self.buffer[size + 2:]
            if size == 0:
                return body

    @staticmethod
    def wants_keep_alive(version, lookup):
        connection = lookup.get("connection", "").lower()
        if version == "HTTP/1.1":
            return connection != "close"
        return connection == "keep-alive"

    def answer(self, request):
        reply = self.server.platform.take_reply(request)
        if reply is None:
            reply = self.page_reply(request["path"])
        if reply.get("hold"):
            self.server.platform.hold(reply["hold"]).wait()
        if reply.get("delay_ms"):
            time.sleep(reply["delay_ms"] / 1000.0)
        fault = reply.get("fault", "none")
        if fault == "close":
            return False
        status = int(reply.get("status", 200))
        body_file = None
        if "body_file" in reply:
            body_file = open(reply["body_file"], "rb")
            body = b""
        elif "body_hex" in reply:
            body = bytes.fromhex(reply["body_hex"])
        else:
            body = reply.get("body", "").encode("utf-8")
        keep_alive = request["keep_alive"] and fault == "none"
        length_known = fault not in ("no_length", "endless")
        head = ["HTTP/1.1 %d %s" % (status, reply.get("reason", REASONS.get(status, "Status")))]
        names = set()
        for name, value in reply.get("headers", []):
            head.append("%s: %s" % (name, value))
            names.add(name.lower())
        length = os.fstat(body_file.fileno()).st_size if body_file else len(body)
        if length_known and "content-length" not in names:
            head.append("Content-Length: %d" % reply.get("announced_length", length))
        if "content-type" not in names and body:
            head.append("Content-Type: text/plain; charset=utf-8")
        head.append("Connection: %s" % ("keep-alive" if keep_alive else "close"))
        self.request.sendall(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        if body_file:
            with body_file:
                if request["method"] != "HEAD":
                    self.request.sendfile(body_file)
            return keep_alive
        if request["method"] == "HEAD":
            return keep_alive
        if fault == "endless":
            try:
                while body:
                    self.request.sendall(body)
            except OSError:
                pass  # the client went
            return False
        if fault == "short_body":
            body = body[:int(reply.get("short_bytes", len(body) // 2))]
        if "announced_length" in reply:
            keep_alive = False
        chunk = int(reply.get("chunk_bytes", 0))
        if chunk > 0:
            for start in range(0, len(body), chunk):
                self.request.sendall(body[start:start + chunk])
                time.sleep(reply.get("chunk_delay_ms", 0) / 1000.0)
        else:
            self.request.sendall(body)
        return keep_alive

    def page_reply(self, path):
        root = self.server.platform.pages_root
        if root:
            base = os.path.realpath(root)
            name = os.path.realpath(os.path.join(base, path.lstrip("/")))
            if path.endswith("/"):
                name = os.path.join(name, "index.html")  # a folder serves its index page
            if name.startswith(base + os.sep) and os.path.isfile(name):
                kind = mimetypes.guess_type(name)[0] or "application/octet-stream"
                if kind.startswith("text/") or kind == "application/javascript":
                    kind += "; charset=utf-8"
#Sent straight from the file, so large files cost no memory.
                return {
  "status" : 200, "headers" : [[ "Content-Type", kind ]], "body_file" : name}
        return {
  "status" : 404, "body" : "no such page: " + path}


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port, platform, tls_context):
        self.platform = platform
        self.tls_context = tls_context
        super().__init__(("127.0.0.1", port), Handler)

    def handle_error(self, request, client_address):
        pass  # a client that went away is no news in these tests


def serve_control(platform, out):
    for line in sys.stdin:
        line = line.strip()
        if not line:
            continue
        try:
            command = json.loads(line)
            op = command["op"]
            if op == "reply":
                platform.set_reply(command.get("method", "*"), command["path"], command["reply"])
                answer = {"ok": True}
            elif op == "requests":
                answer = {"ok": True, "requests": platform.recorded()}
            elif op == "clear":
                platform.clear()
                answer = {"ok": True}
            elif op == "reset":
                platform.reset()
                answer = {"ok": True}
            elif op == "release":
                platform.release(command["hold"])
                answer = {
  "ok" : True}
            else:
                answer = {"ok": False, "error": "unknown op " + op}
        except (ValueError, KeyError, TypeError) as e:
            answer = {"ok": False, "error": str(e)}
        out.write(json.dumps(answer) + "\n")
        out.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--fixtures", action="append", default=[],
                        help="a JSON file of replies; may be given more than once")
    parser.add_argument("--pages", default="", help="folder served for unknown paths")
    parser.add_argument("--tls-cert", default="")
    parser.add_argument("--tls-key", default="")
    parser.add_argument("--port-file", default="", help="also write the port to this file")
    parser.add_argument("--request-log", default="",
                        help="append each request's method and target to this file")
    parser.add_argument("--no-control", action="store_true",
                        help="ignore stdin and run until killed")
    args = parser.parse_args()

    tls_context = None
    if args.tls_cert:
        tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls_context.load_cert_chain(args.tls_cert, args.tls_key or None)

    platform = Platform(args.fixtures, args.pages, args.request_log)
    server = Server(args.port, platform, tls_context)
    port = server.server_address[1]
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write("%d\n" % port)
        os.replace(args.port_file + ".tmp", args.port_file)
    out = sys.stdout
    out.write(json.dumps({
  "port" : port, "scheme" : "https" if tls_context else "http"}) + "\n")
    out.flush()

    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    if args.no_control:
        thread.join()
    else:
        serve_control(platform, out)
#The controller has gone : end at once, without waiting for open connections.
    out.flush()
    os._exit(0)


if __name__ == "__main__":
    main()
