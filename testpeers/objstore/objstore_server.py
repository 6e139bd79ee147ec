#!/usr/bin/python3
"""Loopback object-storage server for the tests.

Speaks the subset of the store's protocol that the client uses: multipart start, part
upload, part listing, completion, and GET of an object, with the request signed in the
Authorization header or by a signed address (OSSAccessKeyId, Expires, Signature). Every
request's signature is checked; a bad one is refused as the store does, with
403 SignatureDoesNotMatch in its XML error form. Objects are files under --root.

Buckets are addressed in the path ("/bucket/key") when the Host is an IP address or
"localhost", and as a sub-domain ("bucket.localhost") otherwise.

Faults on purpose: --fail-part N answers 500 to every upload of part N; --delay-ms M
waits M ms before each reply; --expiry-offset-s S checks signed addresses as if it
were S seconds later (they expire early); --body-pause-ms M sends an object's body in
pieces of BODY_PIECE_BYTES with a pause of M ms after each (a slow download);
--read-pause-ms M reads each request's body in such pieces with such a pause, with a small
receive buffer, so that the sender feels it (a slow upload). A store that lies: --list-omit-part
N leaves part N out of every part listing; --list-says-truncated says IsTruncated in every
listing, whatever follows; --complete-error answers a completion 200 with an <Error> document
and makes no object. --hold-parts-until PATH answers no part upload before a file PATH exists
(a test changes the sender's file meanwhile). Binds 127.0.0.1 on a free port and prints
"PORT <n>".
"""

import argparse
import base64
import email.utils
import hashlib
import hmac
import ipaddress
import json
import os
import socket
import sys
import threading
import time
import urllib.parse
import uuid
import xml.etree.ElementTree as ElementTree
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

SUB_RESOURCES = {
    "acl", "append", "bucketInfo", "callback", "callback-var", "cname", "comp", "cors", "delete",
    "encryption", "endTime", "img", "lifecycle", "live", "location", "logging", "objectMeta",
    "partNumber", "policy", "position", "qos", "referer", "replication", "replicationLocation",
    "replicationProgress", "response-cache-control", "response-content-disposition",
    "response-content-encoding", "response-content-language", "response-content-type",
    "response-expires", "restore", "security-token", "startTime", "stat", "status", "style",
    "styleName", "symlink", "tagging", "udf", "uploadId", "uploads", "versionId", "versioning",
    "versions", "website", "x-oss-process",
}
MAX_CLOCK_SKEW_S = 15 * 60
SOCKET_TIMEOUT_S = 30
MAX_BODY_BYTES = 64 * 1024 * 1024
BODY_PIECE_BYTES = 16 * 1024
MAX_PART_NUMBER = 10000
LIST_PARTS_MAX = 1000


class StoreError(Exception):
    def __init__(self, status, code, message, **extra):
        super().__init__(message)
        self.status = status
        self.code = code
        self.message = message
        self.extra = extra


def string_to_sign(method, headers, resource, query, date_line):
    oss = sorted((k.lower(), v.strip()) for k, v in headers.items() if k.lower().startswith("x-oss-"))
    sub = sorted((k, v) for k, v in query if k in SUB_RESOURCES)
    canonical = "/" + resource
    if sub:
        canonical += "?" + "&".join(k if v == "" else k + "=" + v for k, v in sub)
    lines = [method, headers.get("Content-MD5", ""), headers.get("Content-Type", ""), date_line]
    return "\n".join(lines) + "\n" + "".join(f"{k}:{v}\n" for k, v in oss) + canonical


def sign(secret, text):
    digest = hmac.new(secret.encode("utf-8"), text.encode("utf-8"), hashlib.sha1).digest()
    return base64.b64encode(digest).decode("ascii")


def host_name(host):
    """The Host header without its port."""
    if host.startswith("["):
        return host.split("]")[0] + "]"
    return host.rsplit(":", 1)[0]


def is_path_style_host(hostname):
    if hostname == "localhost":
        return True
    try:
        ipaddress.ip_address(hostname.strip("[]"))
        return True
    except ValueError:
        return False


class Store:
    def __init__(self, root, keys, fail_part, delay_ms, min_part_size, expiry_offset_s=0, body_pause_ms=0,
                 read_pause_ms=0, lies=None):
        self.root = os.path.abspath(root)
        self.lies = lies or {}
        self.expiry_offset_s = expiry_offset_s
        self.body_pause_ms = body_pause_ms
        self.read_pause_ms = read_pause_ms
        self.keys = keys
        self.fail_part = fail_part
        self.delay_ms = delay_ms
        self.min_part_size = min_part_size
        self.lock = threading.Lock()
        os.makedirs(os.path.join(self.root, ".uploads"), exist_ok=True)
        os.makedirs(os.path.join(self.root, ".tmp"), exist_ok=True)

    def object_path(self, bucket, key):
        parts = key.split("/")
        if not bucket or bucket.startswith(".") or "/" in bucket or any(p in ("", ".", "..") for p in parts):
            raise StoreError(400, "InvalidObjectName", "The specified object name is not valid.")
        return os.path.join(self.root, bucket, *parts)

    def upload_dir(self, upload_id, bucket, key):
        if not upload_id.isalnum():
            raise self.no_upload()
        folder = os.path.join(self.root, ".uploads", upload_id)
        try:
            with open(os.path.join(folder, "meta.json"), encoding="utf-8") as meta_file:
                meta = json.load(meta_file)
        except OSError:
            raise self.no_upload()
        if meta != {"bucket": bucket, "key": key}:
            raise self.no_upload()
        return folder

    @staticmethod
    def no_upload():
        return StoreError(404, "NoSuchUpload", "The specified upload does not exist. The upload ID may be "
                          "invalid, or the upload may have been aborted or completed.")

    def write_atomically(self, path, chunks):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        temp = os.path.join(self.root, ".tmp", uuid.uuid4().hex)
        with open(temp, "wb") as out:
            for chunk in chunks:
                out.write(chunk)
        os.replace(temp, path)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "objstore-test"
    timeout = SOCKET_TIMEOUT_S

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_any()

    def do_PUT(self):
        self.handle_any()

    def do_POST(self):
        self.handle_any()

    def do_DELETE(self):
        self.handle_any()

    def handle_any(self):
        store = self.server.store
        self.request_id = uuid.uuid4().hex.upper()[:24]
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY_BYTES:
            self.send_error_xml(StoreError(400, "EntityTooLarge", "Your proposed upload exceeds the maximum "
                                           "allowed size."), close=True)
            return
        body = self.read_body(store, length)
        if store.delay_ms:
            time.sleep(store.delay_ms / 1000.0)
        try:
            self.dispatch(store, body)
        except StoreError as error:
            self.send_error_xml(error)

    def read_body(self, store, length):
        if not store.read_pause_ms:
            return self.rfile.read(length) if length else b""
        pieces = []
        while length > 0:
            piece = self.rfile.read(min(length, BODY_PIECE_BYTES))
            if not piece:
                break
            pieces.append(piece)
            length -= len(piece)
            time.sleep(store.read_pause_ms / 1000.0)
        return b"".join(pieces)

    def dispatch(self, store, body):
        raw_path, _, raw_query = self.path.partition("?")
        query = urllib.parse.parse_qsl(raw_query, keep_blank_values=True)
        params = dict(query)
        hostname = host_name(self.headers.get("Host") or "")
        path = urllib.parse.unquote(raw_path, encoding="utf-8", errors="strict")
        if is_path_style_host(hostname):
            bucket, _, key = path.lstrip("/").partition("/")
        elif hostname.endswith(".localhost"):
            bucket, key = hostname[: -len(".localhost")], path[1:]
        else:
            raise StoreError(400, "InvalidBucketName", "The specified bucket is not valid.")
        if not bucket or not key:
            raise StoreError(400, "InvalidObjectName", "The specified object name is not valid.")
        self.authenticate(store, bucket + "/" + key, query, params)
        method = self.command
        if method == "POST" and "uploads" in params:
            self.initiate(store, bucket, key)
        elif method == "PUT" and "uploadId" in params and "partNumber" in params:
            self.upload_part(store, bucket, key, params, body)
        elif method == "GET" and "uploadId" in params:
            self.list_parts(store, bucket, key, params)
        elif method == "POST" and "uploadId" in params:
            self.complete(store, bucket, key, params, body)
        elif method == "GET":
            self.get_object(store, bucket, key)
        else:
            raise StoreError(405, "MethodNotAllowed", "The specified method is not allowed against this resource.")

    # Signatures.

    def authenticate(self, store, resource, query, params):
        if "Signature" in params or "OSSAccessKeyId" in params:
            key_id, signature = params.get("OSSAccessKeyId", ""), params.get("Signature", "")
            expires = params.get("Expires", "")
            secret = self.secret_of(store, key_id)
            try:
                expiry = int(expires)
            except ValueError:
                raise StoreError(403, "AccessDenied", "Invalid expires.")
            if time.time() + store.expiry_offset_s > expiry:
                raise StoreError(403, "AccessDenied", "Request has expired.", Expires=expires)
            date_line = expires
        else:
            authorization = self.headers.get("Authorization")
            if not authorization:
                raise StoreError(403, "AccessDenied", "You have no right to access this object because of bucket acl.")
            if not authorization.startswith("OSS ") or ":" not in authorization:
                raise StoreError(400, "InvalidArgument", "Authorization header is invalid.")
            key_id, _, signature = authorization[4:].rpartition(":")
            secret = self.secret_of(store, key_id)
            date_line = self.headers.get("Date", "")
            try:
                sent = email.utils.parsedate_to_datetime(date_line).timestamp()
            except (TypeError, ValueError):
                raise StoreError(403, "AccessDenied", "OSS authentication requires a valid Date.")
            if abs(time.time() - sent) > MAX_CLOCK_SKEW_S:
                raise StoreError(403, "RequestTimeTooSkewed",
                                 "The difference between the request time and the current time is too large.")
        text = string_to_sign(self.command, self.headers, resource, query, date_line)
        if not hmac.compare_digest(sign(secret, text), signature):
            raise StoreError(403, "SignatureDoesNotMatch",
                             "The request signature we calculated does not match the signature you provided. "
                             "Check your key and signing method.",
                             OSSAccessKeyId=key_id, SignatureProvided=signature, StringToSign=text)

    @staticmethod
    def secret_of(store, key_id):
        if key_id not in store.keys:
            raise StoreError(403, "InvalidAccessKeyId",
                             "The OSS Access Key Id you provided does not exist in our records.",
                             OSSAccessKeyId=key_id)
        return store.keys[key_id]

    # Operations.

    def initiate(self, store, bucket, key):
        store.object_path(bucket, key)
        upload_id = uuid.uuid4().hex.upper()
        folder = os.path.join(store.root, ".uploads", upload_id)
        os.makedirs(folder)
        with open(os.path.join(folder, "meta.json"), "w", encoding="utf-8") as meta_file:
            json.dump({"bucket": bucket, "key": key}, meta_file)
        self.send_xml(200, "InitiateMultipartUploadResult",
                      f"<Bucket>{escape(bucket)}</Bucket><Key>{escape(key)}</Key><UploadId>{upload_id}</UploadId>")

    def upload_part(self, store, bucket, key, params, body):
        folder = store.upload_dir(params["uploadId"], bucket, key)
        try:
            number = int(params["partNumber"])
        except ValueError:
            number = 0
        if not 1 <= number <= MAX_PART_NUMBER:
            raise StoreError(400, "InvalidArgument", "Part number must be an integer between 1 and 10000, inclusive.")
        if number == store.fail_part:
            raise StoreError(500, "InternalError", "We encountered an internal error. Please try again.")
        hold = store.lies.get("hold_parts_until")
        while hold and not os.path.exists(hold):
            time.sleep(0.02)
        etag = '"' + hashlib.md5(body).hexdigest().upper() + '"'
        with store.lock:
            store.write_atomically(os.path.join(folder, f"{number:05d}.part"), [body])
            with open(os.path.join(folder, f"{number:05d}.etag"), "w", encoding="ascii") as etag_file:
                etag_file.write(etag)
        self.send_reply(200, b"", {"ETag": etag})

    @staticmethod
    def stored_parts(folder):
        parts = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".part"):
                number = int(name[:-5])
                path = os.path.join(folder, name)
                with open(os.path.join(folder, f"{number:05d}.etag"), encoding="ascii") as etag_file:
                    etag = etag_file.read()
                parts.append((number, etag, os.path.getsize(path), os.path.getmtime(path), path))
        return parts

    def list_parts(self, store, bucket, key, params):
        folder = store.upload_dir(params["uploadId"], bucket, key)
        try:
            max_parts = min(int(params.get("max-parts") or LIST_PARTS_MAX), LIST_PARTS_MAX)
            marker = int(params.get("part-number-marker") or 0)
        except ValueError:
            raise StoreError(400, "InvalidArgument", "max-parts and part-number-marker must be integers.")
        with store.lock:
            parts = [p for p in self.stored_parts(folder)
                     if p[0] > marker and p[0] != store.lies.get("list_omit_part")]
        shown, truncated = parts[:max_parts], len(parts) > max_parts
        truncated = truncated or store.lies.get("list_says_truncated", False)
        next_marker = shown[-1][0] if shown else marker
        items = "".join(
            f"<Part><PartNumber>{n}</PartNumber>"
            f"<LastModified>{time.strftime('%Y-%m-%dT%H:%M:%S.000Z', time.gmtime(mtime))}</LastModified>"
            f"<ETag>{escape(etag, {chr(34): '&quot;'})}</ETag><Size>{size}</Size></Part>"
            for n, etag, size, mtime, _ in shown)
        self.send_xml(200, "ListPartsResult",
                      f"<Bucket>{escape(bucket)}</Bucket><Key>{escape(key)}</Key>"
                      f"<UploadId>{params['uploadId']}</UploadId><PartNumberMarker>{marker}</PartNumberMarker>"
                      f"<NextPartNumberMarker>{next_marker}</NextPartNumberMarker><MaxParts>{max_parts}</MaxParts>"
                      f"<IsTruncated>{'true' if truncated else 'false'}</IsTruncated>{items}")

    def complete(self, store, bucket, key, params, body):
        folder = store.upload_dir(params["uploadId"], bucket, key)
        if store.lies.get("complete_error"):
            # As some gateways do: the failure in the body of a success.
            self.send_xml(200, "Error", f"<Code>InternalError</Code><Message>Please try again.</Message>"
                          f"<RequestId>{self.request_id}</RequestId>")
            return
        try:
            root = ElementTree.fromstring(body)
            wanted = [(int(p.findtext("PartNumber")), (p.findtext("ETag") or "").strip())
                      for p in root.findall("Part")]
        except (ElementTree.ParseError, TypeError, ValueError):
            raise StoreError(400, "MalformedXML", "The XML you provided was not well-formed or did not validate "
                             "against our published schema.")
        if root.tag != "CompleteMultipartUpload" or not wanted:
            raise StoreError(400, "MalformedXML", "The XML you provided was not well-formed or did not validate "
                             "against our published schema.")
        numbers = [n for n, _ in wanted]
        if numbers != sorted(set(numbers)):
            raise StoreError(400, "InvalidPartOrder", "The list of parts was not in ascending order.")
        with store.lock:
            stored = {p[0]: p for p in self.stored_parts(folder)}
            chosen = []
            for index, (number, etag) in enumerate(wanted):
                part = stored.get(number)
                if part is None or part[1].strip('"').upper() != etag.strip('"').upper():
                    raise StoreError(400, "InvalidPart", "One or more of the specified parts could not be found "
                                     "or the specified entity tag might not have matched the part's entity tag.")
                if index + 1 < len(wanted) and part[2] < store.min_part_size:
                    raise StoreError(400, "EntityTooSmall", "Your proposed upload is smaller than the minimum "
                                     "allowed size.")
                chosen.append(part[4])
            target = store.object_path(bucket, key)

            def chunks():
                for path in chosen:
                    with open(path, "rb") as part_file:
                        while block := part_file.read(1 << 20):
                            yield block

            store.write_atomically(target, chunks())
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)
        etag = '"' + hashlib.md5(params["uploadId"].encode()).hexdigest().upper() + f'-{len(wanted)}"'
        self.send_xml(200, "CompleteMultipartUploadResult",
                      f"<Location>http://{escape(self.headers.get('Host', ''))}/{escape(key)}</Location>"
                      f"<Bucket>{escape(bucket)}</Bucket><Key>{escape(key)}</Key>"
                      f"<ETag>{escape(etag, {chr(34): '&quot;'})}</ETag>")

    def get_object(self, store, bucket, key):
        path = store.object_path(bucket, key)
        try:
            with open(path, "rb") as object_file:
                data = object_file.read()
        except OSError:
            raise StoreError(404, "NoSuchKey", "The specified key does not exist.", Key=key)
        self.send_reply(200, data, {"Content-Type": "application/octet-stream"}, pause_ms=store.body_pause_ms)

    # Replies.

    def send_xml(self, status, root, inner):
        text = f'<?xml version="1.0" encoding="UTF-8"?>\n<{root}>{inner}</{root}>'
        self.send_reply(status, text.encode("utf-8"), {"Content-Type": "application/xml"})

    def send_error_xml(self, error, close=False):
        extra = "".join(f"<{k}>{escape(str(v))}</{k}>" for k, v in error.extra.items())
        inner = (f"<Code>{error.code}</Code><Message>{escape(error.message)}</Message>"
                 f"<RequestId>{self.request_id}</RequestId><HostId>{escape(self.headers.get('Host', ''))}</HostId>"
                 f"{extra}")
        text = f'<?xml version="1.0" encoding="UTF-8"?>\n<Error>{inner}</Error>'
        self.send_reply(error.status, text.encode("utf-8"), {"Content-Type": "application/xml"}, close)

    def send_reply(self, status, data, headers, close=False, pause_ms=0):
        self.send_response(status)
        self.send_header("x-oss-request-id", self.request_id)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if self.command != "HEAD" and pause_ms:
            try:
                for start in range(0, len(data), BODY_PIECE_BYTES):
                    self.wfile.write(data[start:start + BODY_PIECE_BYTES])
                    self.wfile.flush()
                    time.sleep(pause_ms / 1000.0)
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True  # the client stopped reading: no news here
        elif self.command != "HEAD":
            self.wfile.write(data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="folder that holds the buckets")
    parser.add_argument("--key", action="append", default=[], metavar="ID:SECRET", help="an accepted key pair")
    parser.add_argument("--fail-part", type=int, default=0, help="answer 500 to uploads of this part number")
    parser.add_argument("--delay-ms", type=int, default=0, help="wait before each reply")
    parser.add_argument("--min-part-size", type=int, default=100 * 1024, help="smallest part but the last")
    parser.add_argument("--expiry-offset-s", type=int, default=0,
                        help="signed addresses are checked as if it were this many seconds later")
    parser.add_argument("--body-pause-ms", type=int, default=0,
                        help="an object's body goes in pieces with this pause after each")
    parser.add_argument("--read-pause-ms", type=int, default=0,
                        help="a request's body is read in pieces with this pause after each")
    parser.add_argument("--list-omit-part", type=int, default=0, help="part listings leave this part out")
    parser.add_argument("--list-says-truncated", action="store_true", help="part listings say IsTruncated")
    parser.add_argument("--complete-error", action="store_true",
                        help="a completion is answered 200 with an <Error> document")
    parser.add_argument("--hold-parts-until", default="", help="no part upload is answered before this file exists")
    args = parser.parse_args()
    keys = dict(pair.split(":", 1) for pair in args.key)
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler, bind_and_activate=False)
    if args.read_pause_ms:
        # Accepted connections keep this small buffer: the sender waits for the slow reader.
        server.socket.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, BODY_PIECE_BYTES)
    server.server_bind()
    server.server_activate()
    server.daemon_threads = True
    server.store = Store(args.root, keys, args.fail_part, args.delay_ms, args.min_part_size,
                         args.expiry_offset_s, args.body_pause_ms, args.read_pause_ms,
                         {"list_omit_part": args.list_omit_part, "list_says_truncated": args.list_says_truncated,
                          "complete_error": args.complete_error, "hold_parts_until": args.hold_parts_until})
    print(f"PORT {server.server_address[1]}", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
