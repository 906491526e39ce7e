#!/usr/bin/env python3
"""Writes a synthetic star-catalogue tree in the seven local layouts.

usage: mkcatalog.py STARS ROOT [--layouts sao,ppm,gsc,gscp,usno-sa,usno-a,gaia]

STARS is a star list, one star a line: right ascension (hours), declination
(degrees), magnitude, then optional key=value fields:
  id=N     catalogue number (PPM and the star server; default: the line's count)
  col=C    colour blue - red, magnitudes (two-colour layouts and Gaia; default 0)
  spc=T    class text (SAO and GSC: letter and digit, PPM: two characters)
  pma=A    proper motion in right ascension on the sky, arcsec per year (SAO, Gaia)
  pmd=D    proper motion in declination, arcsec per year (SAO, Gaia)
  var=1    variable star (Gaia)
Lines starting with '#' are comments. Positions are the catalogue's own: equinox
1950 and epoch 1950 for SAO, epoch 2015.5 for Gaia. Every index file a layout
needs is written (USNO-A alone has 360), so the tree opens as it stands; the root
always holds "usno-o", by which the programs recognise a catalogue root.
"""
import argparse
import math
import os
import struct
import sys
from collections import defaultdict

SPECTRAL = " OBAFGKM"
LAYOUTS = ["sao", "ppm", "gsc", "gscp", "usno-sa", "usno-a", "gaia"]


# What each field may hold: its reader and the range of its value.
FIELDS = {
    "ra": ("right ascension, decimal hours", 0.0, 24.0),
    "dec": ("declination, decimal degrees", -90.0, 90.0),
    "mag": ("magnitude", -5.0, 30.0),
    "id": ("catalogue number, a whole number", 1, 0xFFFFFFFF),
    "col": ("colour blue - red, magnitudes", -10.0, 10.0),
    "pma": ("proper motion in R.A., arcsec per year", -100.0, 100.0),
    "pmd": ("proper motion in Dec., arcsec per year", -100.0, 100.0),
    "var": ("variable-star flag, 0 or 1", 0, 1),
}


def field(where, key, text):
    """The value of one field of a star line; exits naming the file, line and text
    when it does not read whole or lies outside its range."""
    what, low, high = FIELDS[key]
    try:
        v = int(text) if isinstance(low, int) else float(text)
    except ValueError:
        v = None
    if v is None or not math.isfinite(v) or not low <= v <= high:
        sys.exit('mkcatalog: %s: "%s" is not a %s from %g to %g' % (where, text, what, low, high))
    return v


def read_stars(path):
    stars = []
    try:
        f = open(path, encoding="utf-8-sig", errors="replace")
    except OSError as e:
        sys.exit("mkcatalog: %s: %s" % (path, e.strerror))
    with f:
        for n, line in enumerate(f, 1):
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            where = "%s line %d" % (path, n)
            if len(words) < 3:
                sys.exit("mkcatalog: %s: a star line holds R.A. (hours), Dec. (degrees) and magnitude;"
                         " this one has %d field(s)" % (where, len(words)))
            s = {"ra": field(where, "ra", words[0]), "dec": field(where, "dec", words[1]),
                 "mag": field(where, "mag", words[2]),
                 "id": len(stars) + 1, "col": 0.0, "spc": "", "pma": 0.0, "pmd": 0.0, "var": 0}
            for w in words[3:]:
                key, eq, value = w.partition("=")
                if key == "spc" and eq:
                    s[key] = value
                elif key in FIELDS and key not in ("ra", "dec", "mag") and eq:
                    s[key] = field(where, key, value)
                else:
                    sys.exit('mkcatalog: %s: "%s" is no key=value field (id, col, spc, pma, pmd, var)'
                             % (where, w))
            stars.append(s)
    return stars


def cell(s, perhour, height, north, idim, jdim):
    i = min(int(s["ra"] * perhour), idim - 1)
    z = (90 - s["dec"]) if north else (s["dec"] + 90)
    return i, min(int(z / height), jdim - 1)


def grouped(stars, perhour, height, north, idim, jdim):
    bins = defaultdict(list)
    for s in stars:
        bins[cell(s, perhour, height, north, idim, jdim)].append(s)
    return bins


def u24(v):
    v = max(0, min(int(round(v)), 0xFFFFFF))
    return bytes([v >> 16, (v >> 8) & 255, v & 255])


def byte(v):
    return max(0, min(int(round(v)), 255))


def class_byte(spc, blank10):
    if len(spc) < 1 or spc[0] not in SPECTRAL:
        return 0xF0
    sub = spc[1:2]
    low = 10 if blank10 and sub in ("", " ") else (ord(sub) - 48 if sub else 0) & 15
    return (SPECTRAL.index(spc[0]) << 4) | low


def two_colour(s):
    """Red and blue magnitudes x 10 whose mean is the star's magnitude."""
    red = int(round(s["mag"] * 10 - s["col"] * 5))
    return red, red + int(round(s["col"] * 10))


def sao(s):
    cosd = math.cos(math.radians(s["dec"])) or 1e-12
    pma = int(round(s["pma"] / (15 * cosd) * 1e4)) + 32768
    pmd = int(round(s["pmd"] * 1e3)) + 32768
    mag = 255 if s["mag"] >= 25.5 else byte(s["mag"] * 10)
    return (u24(s["ra"] * 360000) + u24((s["dec"] + 90) * 36000) +
            bytes([mag, class_byte(s["spc"], False)]) + struct.pack(">HH", pma, pmd) + bytes(3))


def ppm(s):
    spc = s["spc"].encode()[:2].ljust(2, b"\0")
    return (u24(s["id"]) + u24(s["ra"] * 540000) + u24((s["dec"] + 90) * 36000) +
            bytes([byte(s["mag"] * 10 + 64)]) + spc)


def gsc(s):
    return (u24(s["ra"] * 540000) + u24((s["dec"] + 90) * 36000) +
            bytes([byte(s["mag"] * 10), class_byte(s["spc"], True)]))


def usno_a(s):
    red, blue = two_colour(s)
    return u24(s["ra"] * 540000) + u24((s["dec"] + 90) * 36000) + bytes([byte(red), byte(blue)])


def usno_sa(s):
    red, blue = two_colour(s)
    return struct.pack("<iii", int(round(s["ra"] * 5400000)), int(round((s["dec"] + 90) * 360000)),
                       blue * 1000 + red)


def write(path, data, mode="wb"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, mode) as f:
        f.write(data)


def whole_catalogue(root, stars, name, grid, encode, index_line):
    """One index of every zone's bins (north to south) and one record file."""
    idim, jdim, height, perhour = grid
    bins = grouped(stars, perhour, height, True, idim, jdim)
    lines, records, n = [], [], 1
    for j in range(jdim):
        for i in range(idim):
            members = bins.get((i, j), [])
            records += [encode(s) for s in members]
            lines.append(index_line(i, j, n, n + len(members) - 1))
            n += len(members)
    write(os.path.join(root, name + ".idx"), "".join(lines), "w")
    write(os.path.join(root, name + ".cat"), b"".join(records))


def zone_catalogue(root, stars, folder, grid, step, index_name, index_line, record_name, encode):
    """One index file per zone (each bin: first record, count) and one record file
    per zone that holds stars."""
    idim, jdim, height, perhour = grid
    bins = grouped(stars, perhour, height, False, idim, jdim)
    os.makedirs(os.path.join(root, folder), exist_ok=True)
    for j in range(jdim):
        lines, records = [], []
        for i in range(idim):
            members = bins.get((i, j), [])
            lines.append(index_line(len(records) + 1, len(members)))
            records += [encode(s) for s in members]
        write(os.path.join(root, folder, index_name % (j * step)), "".join(lines), "w")
        if records:
            write(os.path.join(root, folder, record_name % (j * step)), b"".join(records))


def gaia(root, stars):
    bins = grouped(stars, 10, 1.0, False, 240, 180)
    os.makedirs(os.path.join(root, "Gaia"), exist_ok=True)
    for (i, j), members in bins.items():
        out = []
        for s in members:
            red, blue = two_colour(s)
            flags = 1 if s["var"] else 0
            extra = b""
            for mu, present, negative in ((s["pma"], 2, 4), (s["pmd"], 8, 16)):
                units = int(round(abs(mu) / 0.05))
                if units:
                    flags |= present | (negative if mu < 0 else 0)
                    extra += bytes([min(units, 255)])
            out.append(struct.pack(">HH", int(round((s["ra"] - i / 10) * 540000)),
                                   int(round((s["dec"] - (j - 90)) * 36000))) +
                       bytes([byte(red), byte(s["mag"] * 10 + 20), byte(blue), flags]) + extra)
        write(os.path.join(root, "Gaia", "%03d" % j, "%03d.cat" % i), b"".join(out))


def main():
    doc = __doc__.split("\n\n")
    ap = argparse.ArgumentParser(description=doc[0], epilog="\n\n".join(doc[2:]),
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("stars", metavar="STARS", help="the star list, one star a line (below)")
    ap.add_argument("root", metavar="ROOT", help="the folder the catalogue tree is written into")
    ap.add_argument("--layouts", default=",".join(LAYOUTS),
                    help="the layouts written, separated by commas (default: all seven)")
    args = ap.parse_args()
    stars = read_stars(args.stars)
    want = set(args.layouts.split(","))
    unknown = want - set(LAYOUTS)
    if unknown:
        sys.exit("mkcatalog: unknown layouts: " + ",".join(sorted(unknown)))
    root = args.root
    os.makedirs(os.path.join(root, "usno-o"), exist_ok=True)
    first_last = lambda i, j, a, b: "%d %d\n" % (a, b)
    first_count = lambda a, c: "%d %d\n" % (a, c)
    if "sao" in want:
        whole_catalogue(root, stars, "sao", (24, 18, 10.0, 1), sao,
                        lambda i, j, a, b: "%d %d %d %d\n" % (j, i, a, b))
    if "ppm" in want:
        whole_catalogue(root, stars, "ppm", (24, 24, 7.5, 1), ppm, first_last)
    if "gsc" in want:
        whole_catalogue(root, stars, "gsc", (24, 24, 7.5, 1), gsc, first_last)
    if "gscp" in want:
        zone_catalogue(root, stars, "GSCplus", (96, 72, 2.5, 4), 25, "gscp%04d.idx", first_count,
                       "gscp%04d.cat", usno_a)
    if "usno-sa" in want:
        zone_catalogue(root, stars, "usno-sa", (96, 24, 7.5, 4), 75, "zone%04d.acc",
                       lambda a, c: "0.00 %d %d\n" % (a, c), "zone%04d.cat", usno_sa)
    if "usno-a" in want:
        zone_catalogue(root, stars, "usno-o", (480, 360, 0.5, 20), 5, "zone%04d.idx", first_count,
                       "zone%04d.cat", usno_a)
    if "gaia" in want:
        gaia(root, stars)


if __name__ == "__main__":
    main()
