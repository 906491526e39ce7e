#!/usr/bin/env python3
"""Stand-in for the maker's FTP folder in the tests.

Serves DIR read-only to anonymous users on 127.0.0.1 at a free port and prints
"port N" once it listens. Every file sent is logged as a line of --log. Files
named by --partial are cut in half on the wire while SIZE still reports their
whole length, which is how a connection lost mid-transfer looks to the client.
The server ends by itself when the test that started it goes away.
"""
import argparse
import io
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

LIFETIME_S = 300


class NamedBytes(io.BytesIO):
    def __init__(self, data, name):
        super().__init__(data)
        self.name = name


def handler_for(root, partial, log):
    class CutFS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            if os.path.basename(filename) not in partial:
                return f
            data = f.read()
            f.close()
            return NamedBytes(data[: len(data) // 2], filename)

    class Handler(FTPHandler):
        abstracted_fs = CutFS
        use_sendfile = False

        def on_file_sent(self, file):
            if log:
                with open(log, "a") as out:
                    out.write("RETR %s\n" % os.path.basename(file))

    auth = DummyAuthorizer()
    auth.add_anonymous(root)
    Handler.authorizer = auth
    return Handler


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--partial", action="append", default=[])
    ap.add_argument("--log")
    args = ap.parse_args()
    config_logging(level=logging.WARNING)
    handler = handler_for(os.path.abspath(args.dir), set(args.partial), args.log)
    server = FTPServer(("127.0.0.1", 0), handler)
    print("port", server.socket.getsockname()[1], flush=True)
    parent = os.getppid()
    start = time.monotonic()
    while os.getppid() == parent and time.monotonic() - start < LIFETIME_S:
        server.serve_forever(timeout=0.2, blocking=False)
    server.close_all()


if __name__ == "__main__":
    sys.exit(main())
