#!/usr/bin/env python3
"""Writes src/core/constell_table.cpp: the constellation boundary strips (Tbound) and
names (Cnam) used by ConIndex and English.

Usage: mkconstell.py DATADIR [OUTPUT]
DATADIR holds constellation_data_roman87.dat (Roman 1987, CDS VI/42: RA from, RA to in
hours, southern declination limit in degrees, abbreviation; equinox 1875) and
constellation_names.dat (abbreviation and IAU Latin name), as shipped in Debian's
python3-astropy under astropy/coordinates/data/. Only these two text files are read.
"""
import os
import sys

# English names in table order; '*' drops the article, a single blank shows the Latin
# name. Ser is split below, so it appears here as its two halves.
ENGLISH = [
    ("And", "Chained Maiden"), ("Ant", "Air Pump"), ("Aps", "Bird of Paradise"),
    ("Aqr", "Water Carrier"), ("Aql", "Eagle"), ("Ara", "Altar"), ("Ari", "Ram"),
    ("Aur", "Charioteer"), ("Boo", "Herdsman"), ("Cae", "Engraving Tool"),
    ("Cam", "Giraffe"), ("Cnc", "Crab"), ("CVn", "Hunting Dogs"), ("CMa", "Great Dog"),
    ("CMi", "Lesser Dog"), ("Cap", "Sea Goat"), ("Car", "Keel"), ("Cas", "Seated Queen"),
    ("Cen", "Centaur"), ("Cep", "King"), ("Cet", "Sea Monster"), ("Cha", "Chameleon"),
    ("Cir", "Dividers"), ("Col", "Dove"), ("Com", "*Berenice's Hair"),
    ("CrA", "Southern Crown"), ("CrB", "Northern Crown"), ("Crv", "Crow"), ("Crt", "Cup"),
    ("Cru", "Southern Cross"), ("Cyg", "Swan"), ("Del", "Dolphin"),
    ("Dor", "Swordfish (Goldfish)"), ("Dra", "Dragon"), ("Equ", "Little Horse"),
    ("Eri", "River"), ("For", "Furnace"), ("Gem", "Twins"), ("Gru", "Crane"),
    ("Her", "*"), ("Hor", "Clock"), ("Hya", "Sea Serpent"), ("Hyi", "Water Snake"),
    ("Ind", "Indian"), ("Lac", "Lizard"), ("Leo", "Lion"), ("LMi", "Lesser Lion"),
    ("Lep", "Hare"), ("Lib", "Balance"), ("Lup", "Wolf"), ("Lyn", "Lynx"), ("Lyr", "Lyre"),
    ("Men", "*Table Mountain"), ("Mic", "Microscope"), ("Mon", "Unicorn"), ("Mus", "Fly"),
    ("Nor", "Carpenter's Square"), ("Oct", "Octant"), ("Oph", "Serpent Bearer"),
    ("Ori", "Hunter"), ("Pav", "Peacock"), ("Peg", "Winged Horse"), ("Per", "Hero"),
    ("Phe", " "), ("Pic", "Painter's Easel"), ("Psc", "Fishes"), ("PsA", "Southern Fish"),
    ("Pup", "Stern"), ("Pyx", "Ship's Compass"), ("Ret", "Reticle"), ("Sge", "Arrow"),
    ("Sgr", "Archer"), ("Sco", "Scorpion"), ("Scl", "Sculptor"), ("Sct", "Shield"),
    ("Ser1", "Snake (head)"), ("Ser2", "Snake (tail)"), ("Sex", "Sextant"), ("Tau", "Bull"),
    ("Tel", "Telescope"), ("Tri", "Triangle"), ("TrA", "Southern Triangle"),
    ("Tuc", "Toucan"), ("UMa", "Great Bear"), ("UMi", "Little Bear"), ("Vel", "Sails"),
    ("Vir", "Maiden"), ("Vol", "Flying Fish"), ("Vul", "Fox"),
]

# The names file spells a few Latin names differently from the IAU list (and Boötes
# in UTF-8); the table keeps plain ASCII IAU spellings.
LATIN_FIX = {
    "Boo": "Bootes", "Cha": "Chamaeleon", "Oph": "Ophiuchus", "PsA": "Piscis Austrinus",
}

# Serpens Caput lies west of Ophiuchus (its strips start near 15h), Cauda east of it
# (its strips start after 17h); no Serpens strip starts between 16.5h and 17h, so the
# start of a strip settles which half it belongs to.
SERPENS_SPLIT_HOURS = 16.75

SIZES = {"a": 5, "n": 20, "g": 19, "e": 22}


def read_names(path):
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            abbr, latin = line.strip().split(None, 1)
            latin = LATIN_FIX.get(abbr, latin.strip())
            if abbr == "Ser":
                names += [("Ser1", "Serpens Caput"), ("Ser2", "Serpens Cauda")]
            else:
                names.append((abbr, latin))
    return names


def read_bounds(path):
    rows = []
    with open(path, encoding="ascii") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            lo, hi, dec, abbr = line.split()
            lo, hi, dec = float(lo), float(hi), float(dec)
            if abbr == "Ser":
                abbr = "Ser1" if lo < SERPENS_SPLIT_HOURS else "Ser2"
            # Nearest integer: the file's four decimals never put a value on a half.
            rows.append((round(lo * 3600), round(hi * 3600), round(dec * 240), abbr))
    return rows


def cstr(s, field):
    if len(s.encode("ascii")) >= SIZES[field]:
        sys.exit(f"mkconstell: '{s}' does not fit field {field}")
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    datadir = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) == 3 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src", "core", "constell_table.cpp")

    names = read_names(os.path.join(datadir, "constellation_names.dat"))
    if [a for a, _ in names] != [a for a, _ in ENGLISH]:
        sys.exit("mkconstell: the names file does not list the expected constellations")
    index = {a: i + 1 for i, (a, _) in enumerate(names)}

    bounds = read_bounds(os.path.join(datadir, "constellation_data_roman87.dat"))
    if len(bounds) != 357:
        sys.exit(f"mkconstell: expected 357 boundary rows, found {len(bounds)}")
    if any(b[2] > a[2] for a, b in zip(bounds, bounds[1:])):
        sys.exit("mkconstell: boundary rows are not sorted by falling declination")
    last = bounds[-1]
    if (last[0], last[1], last[2], last[3]) != (0, 86400, -21600, "Oct"):
        sys.exit("mkconstell: the last row is not Octans over the whole circle")
    # Just below the pole, so that every declination finds the Octans strip.
    bounds[-1] = (0, 86400, -21601, "Oct")

    lines = [
        "// Generated by tools/mkconstell.py from the Roman (1987) boundaries, equinox 1875,",
        "// and the IAU constellation names. Do not edit; run the script again.",
        '#include "core/astro.h"',
        "",
        "const boundlist Tbound[358] = {",
        "    {0, 86400, 21601, 0},",
    ]
    for lo, hi, dc, abbr in bounds:
        lines.append(f"    {{{lo}, {hi}, {dc}, {index[abbr]}}},  // {abbr}")
    lines += ["};", "", "const ConsNams Cnam[90] = {"]
    rows = [("---", "??", "", "Unknown Constellation")]
    rows += [(a, n, "", e) for (a, n), (_, e) in zip(names, ENGLISH)]
    for a, n, g, e in rows:
        lines.append(f"    {{{cstr(a, 'a')}, {cstr(n, 'n')}, {cstr(g, 'g')}, {cstr(e, 'e')}}},")
    lines += ["};", ""]
    with open(out, "w", encoding="ascii") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
