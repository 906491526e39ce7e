#!/usr/bin/env python3
"""Stand-in for the site's XML-RPC star server, for tests and trials.

usage: starserver.py STARS [--log FILE] [--fail fault|type|i8|silent] [--junk]
                     [--double-ids] [--port N]

Serves GetStars and PullStars on 127.0.0.1 (at path /RPC2 only) from a star list
in the form tools/mkcatalog.py reads, every star of the list whatever the field
asked for. Prints "port N" once it listens. Each call is logged to FILE as one
line: method, request path, User-Agent, the XML-RPC types of the parameters and
their values, separated by tabs.

GetStars gives one string "id ra dec mag class" per star; PullStars one struct
with the members id, alpha, delta, mag, spc and an extra member "source". Star
numbers beyond 2^31 - 1 are sent as <i8> (as <double> with --double-ids).

Failures on demand: --fail fault answers every call with fault 42 "stand-in
refuses"; --fail type sends a wrong member type (GetStars: integers instead of
strings; PullStars: an integer magnitude); --fail i8 sends PullStars numbers as
malformed <i8> values; --fail silent accepts the call and never answers. --junk adds two GetStars elements that hold no star. The server
ends by itself when the process that started it is gone, or after 10 minutes.
"""
import argparse
import os
import re
import sys
import time
import xmlrpc.client
from xmlrpc.server import SimpleXMLRPCRequestHandler, SimpleXMLRPCServer

from mkcatalog import read_stars

LIFETIME_S = 600
INT_MAX = 2**31 - 1


class I8(int):
    """An integer sent as <i8>."""


def dump_i8(marshaller, value, write):
    write("<value><i8>%d</i8></value>" % int(value))


class BadI8(int):
    """An integer sent as an <i8> with junk after its digits."""


def dump_bad_i8(marshaller, value, write):
    write("<value><i8>%dx</i8></value>" % int(value))


xmlrpc.client.Marshaller.dispatch[I8] = dump_i8
xmlrpc.client.Marshaller.dispatch[BadI8] = dump_bad_i8


class Handler(SimpleXMLRPCRequestHandler):
    rpc_paths = ("/RPC2",)

    def decode_request_content(self, data):
        data = super().decode_request_content(data)
        if data is not None:
            self.server.request = (self.path, self.headers.get("User-Agent", ""), data)
        return data

    def log_message(self, *args):
        pass


def param_types(body):
    text = body.decode("utf-8", "replace")
    return re.findall(r"<param>\s*<value>\s*<(\w+)>", text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("stars")
    ap.add_argument("--log")
    ap.add_argument("--fail", choices=["fault", "type", "i8", "silent"])
    ap.add_argument("--junk", action="store_true")
    ap.add_argument("--double-ids", action="store_true")
    ap.add_argument("--port", type=int, default=0)
    args = ap.parse_args()
    stars = read_stars(args.stars)
    server = SimpleXMLRPCServer(("127.0.0.1", args.port), requestHandler=Handler,
                                logRequests=False, allow_none=False)
    parent = os.getppid()
    start = time.monotonic()

    def alive():
        return os.getppid() == parent and time.monotonic() - start < LIFETIME_S

    def log(method, params):
        if not args.log:
            return
        path, agent, body = server.request
        with open(args.log, "a") as out:
            out.write("\t".join([method, path, agent, ",".join(param_types(body)),
                                 " ".join(repr(p) for p in params)]) + "\n")

    def failing(params):
        if args.fail == "fault":
            raise xmlrpc.client.Fault(42, "stand-in refuses")
        if args.fail == "silent":
            while alive():
                time.sleep(0.1)
            sys.exit(0)

    def number(n):
        if args.fail == "i8":
            return BadI8(n)
        if args.double_ids:
            return float(n)
        return I8(n) if n > INT_MAX else n

    def GetStars(*params):
        log("GetStars", params)
        failing(params)
        if args.fail == "type":
            return list(range(len(stars)))
        got = ["%d %.7f %.6f %.2f %s" % (s["id"], s["ra"], s["dec"], s["mag"], s["spc"])
               for s in stars]
        if args.junk:
            got[1:1] = ["7 12.5", ""]
        return got

    def PullStars(*params):
        log("PullStars", params)
        failing(params)
        return [{"id": number(s["id"]), "alpha": s["ra"], "delta": s["dec"],
                 "mag": int(s["mag"]) if args.fail == "type" else s["mag"],
                 "spc": s["spc"], "source": "stand-in"} for s in stars]

    server.register_function(GetStars)
    server.register_function(PullStars)
    server.timeout = 0.2
    print("port", server.server_address[1], flush=True)
    while alive():
        server.handle_request()
    server.server_close()


if __name__ == "__main__":
    main()
