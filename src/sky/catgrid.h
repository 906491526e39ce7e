// The shape of each local catalogue: its grid of bins and zones, its record size
// and the files that hold its index and its records.
#pragma once

#include "sky/catalog.h"

// The record reader of a catalogue (GetSAO ... GetUSNO_AO) in one form for all:
// record n of zone j (0 for the catalogues of one file), 1 for a star, else 0.
using recreader = int (*)(int zone, long n, double epoch, CATstar* s);

struct catgrid {
    const char* name;     // short name (cat_name)
    int idim, jdim;       // bins of right ascension x zones of declination
    double height;        // zone height, degrees
    int perhour;          // bins per hour
    bool north;           // zones counted from the north pole (else the south)
    int recsize;          // bytes per record (Gaia: without the motion bytes)
    int zonestep;         // zone files are numbered zone x zonestep; 0: one file
    const char* index;    // index file, or its pattern per zone; null: none
    const char* scan;     // sscanf form of one index line, giving two numbers
    bool counted;         // the second number is a count (else the last record)
    const char* records;  // catalogue file, or its pattern per zone (Gaia: per bin)
    recreader read;       // null: records read by nextGaia
};

extern const catgrid CATGRID[];

#include <string>

// The path of name under the catalogue root.
std::string catfile(const std::string& name);
