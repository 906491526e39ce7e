#!/usr/bin/env python3
"""Stand-in for the maker's FTP folder in the tests.

Serves DIR read-only to anonymous users on 127.0.0.1 at a free port and prints
"port N" once it listens. Every connection is logged as a line "CONNECT" and
every file sent as "RETR <name>" in --log. Files named by --partial are cut in
half on the wire while SIZE still reports their whole length, which is how a
connection lost mid-transfer looks to the client. A --mode other than "serve"
plays a server that fails: "mute" accepts connections and never says a word,
"stall" logs in and starts every transfer, of any name, without ever sending a byte, "deny"
refuses the login. The server ends by itself when the test that started it goes
away.
"""
import argparse
import io
import logging
import os
import socket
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


def note(log, line):
    if log:
        with open(log, "a") as out:
            out.write(line + "\n")


def handler_for(root, partial, log, mode):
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

        def on_connect(self):
            note(log, "CONNECT")

        def on_file_sent(self, file):
            note(log, "RETR %s" % os.path.basename(file))

        def ftp_SIZE(self, path):
            if mode != "stall":
                return super().ftp_SIZE(path)
            self.respond("213 100")

        def ftp_RETR(self, file):
            if mode != "stall":
                return super().ftp_RETR(file)
            self.respond("150 File status okay. About to open data connection.")

    auth = DummyAuthorizer()
    if mode != "deny":
        auth.add_anonymous(root)
    Handler.auth_failed_timeout = 0
    Handler.authorizer = auth
    return Handler


def alive(parent, start):
    return os.getppid() == parent and time.monotonic() - start < LIFETIME_S


def mute(log):
    """Accepts connections and holds them open without a word."""
    lsock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    lsock.bind(("127.0.0.1", 0))
    lsock.listen(16)
    lsock.settimeout(0.2)
    print("port", lsock.getsockname()[1], flush=True)
    held = []
    parent, start = os.getppid(), time.monotonic()
    while alive(parent, start):
        try:
            conn, _ = lsock.accept()
        except socket.timeout:
            continue
        held.append(conn)
        note(log, "CONNECT")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("dir")
    ap.add_argument("--partial", action="append", default=[])
    ap.add_argument("--log")
    ap.add_argument("--mode", choices=["serve", "mute", "stall", "deny"], default="serve")
    args = ap.parse_args()
    if args.mode == "mute":
        return mute(args.log)
    config_logging(level=logging.WARNING)
    handler = handler_for(os.path.abspath(args.dir), set(args.partial), args.log, args.mode)
    server = FTPServer(("127.0.0.1", 0), handler)
    print("port", server.socket.getsockname()[1], flush=True)
    parent, start = os.getppid(), time.monotonic()
    while alive(parent, start):
        server.serve_forever(timeout=0.2, blocking=False)
    server.close_all()


if __name__ == "__main__":
    sys.exit(main())
