"""An FTP server on loopback for the transfer tests, with faults to inject on request.

Prints the port it listens on as the first line of standard output, then serves until
it is killed. Options:
  --root DIR            the user's folder (user "tester", password "s3cret", all rights)
  --drop-data-after N   a data connection is dropped after N bytes (both directions)
  --refuse-rnto NAME    the first RNTO to a path ending in NAME is refused with 550
  --delay CMD:SECONDS   the reply to CMD comes SECONDS late
  --stall-data SECONDS  a download pauses SECONDS after its first block
  --close-on CMD        the control connection is closed when CMD arrives
  --size-reply TEXT     every SIZE is answered with TEXT ("213 -5")
  --rate BYTES          data connections move at most BYTES a second (both directions)
"""
import argparse
import socket
import struct
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--drop-data-after", type=int, default=-1)
parser.add_argument("--refuse-rnto", default=None)
parser.add_argument("--delay", action="append", default=[])
parser.add_argument("--stall-data", type=float, default=0)
parser.add_argument("--close-on", default=None)
parser.add_argument("--size-reply", default=None)
parser.add_argument("--rate", type=int, default=0)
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
        if 0 <= options.drop_data_after <= self.get_transmitted_bytes():
            # Dropped by the server: the client's sends meet a reset.
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.transfer_finished = False
            self._resp = ("426 Connection dropped.", lambda *a: None)
            self.close()

    handle_read_event = handle_read  # the base class binds its own under this name


class FaultyHandler(FTPHandler):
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
