// Run options of the mask cutter, made by its command line and passed by value to
// every layout and blank writer (each call works on its own copy).
#pragma once

struct Pvfs;

// Ranges of the switches' values. A mask number is engraved and counted up once a
// mask file; a test mode above 7 means no more than 7 does.
constexpr int SUBC_MOST = 7;          // TELK3 submasks per blank, from 1
constexpr int MASKNO_MOST = 99999;    // mask numbers, from 1
constexpr int TEST_MOST = 99;         // test modes, from 0
constexpr double OFFSET_BELOW = 3;    // QUILL offsets, mm either way

struct opts {
    int dbug = 0;         // debug level (-d[n], -q); copied to dodebug
    int rerd = 1;         // reorder the cutting path: 1 once, 2 already done (-r: 0)
    int rimh = 0;         // write the VORAN flange-hole file instead of masks (-f)
    int slow = 0;         // cut at slow speed (-s)
    int test = 0;         // test mode (-t[n])
    int subm = 0;         // index of the submask being cut (multi-mask writers)
    int subc = 7;         // TELK3 submasks per blank (-cn, 1 to 7)
    int xcte = 1;         // apply the thermal-expansion correction (-e: 0)
    int subg = 5;         // QUILL subfields per mask file
    int subw = 4;         // BRISA submasks per blank
    int repc = 1;         // passes over every feature (-x: 2)
    int arot = 0;         // rotate TELK3 submasks before shifting them (-a)
    int gnch = 0;         // add the QUILL notch-test file (-k)
    char* base = nullptr; // base name of multi-mask files (-b; first 6 characters)
    double offset = 0;    // QUILL offset, mm (-y[v])
    Pvfs* cp = nullptr;   // built-in version table for the producer check
};
