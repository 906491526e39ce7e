#!/usr/bin/env python3
"""Stands between X clients and the tests' X server, so that a test can make the
server go away for one program without stopping it for the others.

Listens on 127.0.0.1 at the TCP port of a free display number, forwards every
connection to the local server's socket DISPLAY_SOCKET, and prints
"display 127.0.0.1:N" once it listens. Killing it closes every connection at once,
as a server that went away does. It ends by itself when its parent goes away.
"""
import os
import select
import socket
import sys
import time

LIFETIME_S = 120


def listener():
    for n in range(100, 400):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        try:
            s.bind(("127.0.0.1", 6000 + n))
        except OSError:
            s.close()
            continue
        s.listen(16)
        return s, n
    sys.exit("no free display number")


def main():
    target = sys.argv[1]
    lsock, n = listener()
    print("display 127.0.0.1:%d" % n, flush=True)
    peer = {}
    parent = os.getppid()
    start = time.monotonic()
    while os.getppid() == parent and time.monotonic() - start < LIFETIME_S:
        ready, _, _ = select.select([lsock] + list(peer), [], [], 0.2)
        for s in ready:
            if s is lsock:
                client, _ = lsock.accept()
                server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                server.connect(target)
                peer[client] = server
                peer[server] = client
                continue
            if s not in peer:
                continue
            data = s.recv(65536)
            if data:
                peer[s].sendall(data)
                continue
            other = peer.pop(s)
            peer.pop(other, None)
            s.close()
            other.close()


if __name__ == "__main__":
    sys.exit(main())
