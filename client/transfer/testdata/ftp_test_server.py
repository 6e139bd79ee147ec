"""An FTP server on loopback for the transfer tests, with faults to inject on request.

Prints the port it listens on as the first line of standard output, then serves until
it is killed. Options:
  --root DIR            the user's folder (user "tester", password "s3cret", all rights)
  --drop-data-after N   a data connection is dropped after N bytes (both directions)
  --refuse-rnto NAME    the first RNTO to a path ending in NAME is refused with 550
  --refuse-rnto-nth N   ... the Nth instead of the first
  --delay CMD:SECONDS   the reply to CMD comes SECONDS late
  --stall-data SECONDS  a download pauses SECONDS after its first block
  --close-on CMD        the control connection is closed when CMD arrives
  --size-reply TEXT     every SIZE is answered with TEXT ("213 -5")
  --rate BYTES          data connections move at most BYTES a second (both directions)
  --no-replace          an RNTO onto an existing name is refused, as servers on Windows do
  --close-after-rnto NAME
                        the control connection is closed once the first RNTO to a path
                        ending in NAME has been answered
  --third-host ADDRESS  at each PORT a host at ADDRESS connects to the client's data port
                        before the server does; it sends --third-host-sends (a text, or
                        @PATH: that file's bytes) and writes the count of bytes it got to
                        --third-host-log
  --huge-listing NAME:BYTES
                        a LIST of a folder named NAME answers BYTES of listing lines
  --hold-store DIR      a STOR reads its first block, then no more until DIR holds a file
                        named as the stored file (a test changes the sender's file meanwhile)
"""
import argparse
import os
import socket
import struct
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import (BufferedIteratorProducer, DTPHandler, FTPHandler,
                                ThrottledDTPHandler)
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--drop-data-after", type=int, default=-1)
parser.add_argument("--refuse-rnto", default=None)
parser.add_argument("--refuse-rnto-nth", type=int, default=1)
parser.add_argument("--delay", action="append", default=[])
parser.add_argument("--stall-data", type=float, default=0)
parser.add_argument("--close-on", default=None)
parser.add_argument("--size-reply", default=None)
parser.add_argument("--rate", type=int, default=0)
parser.add_argument("--no-replace", action="store_true")
parser.add_argument("--close-after-rnto", default=None)
parser.add_argument("--third-host", default=None)
parser.add_argument("--third-host-sends", default="")
parser.add_argument("--third-host-log", default=None)
parser.add_argument("--huge-listing", default=None)
parser.add_argument("--hold-store", default=None)
options = parser.parse_args()
delays = {}
for d in options.delay:
    command, seconds = d.split(":")
    delays[command.upper()] = float(seconds)


# Throttled only with --rate: the plain handler keeps sendfile.
BaseDTPHandler = ThrottledDTPHandler if options.rate else DTPHandler


class FaultyDTPHandler(BaseDTPHandler):
    read_limit = options.rate
    write_limit = options.rate
    stalled = False

    def initiate_send(self):
        BaseDTPHandler.initiate_send(self)
        if options.stall_data and not self.stalled and self.get_transmitted_bytes() > 0:
            self.stalled = True
            time.sleep(options.stall_data)
        if 0 <= options.drop_data_after <= self.get_transmitted_bytes():
            self.handle_close()

    def handle_read(self):
        BaseDTPHandler.handle_read(self)
        if options.hold_store and self.receive and self.get_transmitted_bytes() > 0:
            self.hold_until_released()
        if 0 <= options.drop_data_after <= self.get_transmitted_bytes():
            # Dropped by the server: the client's sends meet a reset.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.transfer_finished = False
            self._resp = ("426 Connection dropped.", lambda *a: None)
            self.close()

    handle_read_event = handle_read  # the base class binds its own under this name

    def hold_until_released(self):
        """Stops reading until the release file is there, looking every 20 ms."""
        name = os.path.basename(getattr(self.file_obj, "name", "") or "")
        released = os.path.join(options.hold_store, name)
        if os.path.exists(released):
            return

        def look():
            if not self.connected:
                return
            if os.path.exists(released):
                self.add_channel(events=self.ioloop.READ)
            else:
                self.ioloop.call_later(0.02, look, _errback=self.handle_error)

        self.del_channel()
        self.ioloop.call_later(0.02, look, _errback=self.handle_error)


def third_host_connects(port_argument):
    """Connects from the third host to the address of a PORT argument, sends its bytes
    and counts what it gets until the client closes."""
    parts = [int(p) for p in port_argument.split(",")]
    intruder = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    intruder.bind((options.third_host, 0))
    intruder.connect((".".join(str(p) for p in parts[:4]), parts[4] * 256 + parts[5]))

    def drain():
        got = 0
        try:
            sends = options.third_host_sends
            if sends.startswith("@"):
                with open(sends[1:], "rb") as forged:
                    sends = forged.read()
            elif sends:
                sends = sends.encode()
            if sends:
                intruder.sendall(sends)
                intruder.shutdown(socket.SHUT_WR)
            while True:
                block = intruder.recv(65536)
                if not block:
                    break
                got += len(block)
        except OSError:
            pass
        intruder.close()
        if options.third_host_log:
            with open(options.third_host_log, "a") as log:
                log.write("%d\n" % got)

    threading.Thread(target=drain, daemon=True).start()


def huge_listing(total_bytes):
    """Listing lines of about `total_bytes`, made as they are sent."""
    made = 0
    number = 0
    while made < total_bytes:
        lines = []
        for _ in range(1000):
            lines.append(b"-rw-r--r--   1 owner    group        1000 Jan 01 00:00 f%08d.dwg\r\n"
                         % number)
            number += 1
        chunk = b"".join(lines)
        made += len(chunk)
        yield chunk


class FaultyHandler(FTPHandler):
    def ftp_RNTO(self, path):
        if options.no_replace and os.path.lexists(path):
            self._rnfr = None
            self.respond("550 Cannot rename onto an existing file.")
            return
        result = FTPHandler.ftp_RNTO(self, path)
        if options.close_after_rnto and path.endswith(options.close_after_rnto):
            options.close_after_rnto = None
            self.close_when_done()
        return result

    def ftp_PORT(self, line):
        if options.third_host:
            third_host_connects(line)
        return FTPHandler.ftp_PORT(self, line)

    def ftp_LIST(self, path):
        if options.huge_listing:
            name, size = options.huge_listing.rsplit(":", 1)
            if os.path.basename(path.rstrip("/")) == name:
                self.push_dtp_data(BufferedIteratorProducer(huge_listing(int(size))),
                                   isproducer=True, cmd="LIST")
                return path
        return FTPHandler.ftp_LIST(self, path)

    def pre_process_command(self, line, cmd, arg):
        cmd_upper = cmd.upper()
        if options.close_on and cmd_upper == options.close_on.upper():
            self.close()
            return
        if cmd_upper == "SIZE" and options.size_reply:
            self.respond(options.size_reply)
            return
        if cmd_upper in delays:
            time.sleep(delays[cmd_upper])
        if cmd_upper == "RNTO" and options.refuse_rnto and arg.endswith(options.refuse_rnto):
            options.refuse_rnto_nth -= 1
            if options.refuse_rnto_nth == 0:
                options.refuse_rnto = None
                self._rnfr = None
                self.respond("550 Rename refused.")
                return
        return FTPHandler.pre_process_command(self, line, cmd, arg)


authorizer = DummyAuthorizer()
authorizer.add_user("tester", "s3cret", options.root, perm="elradfmwMT")
FaultyHandler.authorizer = authorizer
FaultyHandler.dtp_handler = FaultyDTPHandler
FaultyHandler.banner = "pyftpdlib ready."
if options.drop_data_after >= 0 or options.stall_data or options.rate:
    FaultyHandler.use_sendfile = False
server = FTPServer(("127.0.0.1", 0), FaultyHandler)
print(server.address[1], flush=True)
sys.stdout.close()
server.serve_forever(timeout=0.5)
