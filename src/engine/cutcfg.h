// The laser cutter's configuration "brenlow.cfg": per mask type a case of keys with
// inheritance (Reference chains, then "Default"), the table of cutting records the
// generator and the cutter load once, and the avoid zones tested against openings.
#pragma once

#include "core/btree.h"
#include "core/vqtypes.h"

struct objq;
struct Obs;

// One avoid circle, mm in the cutter's frame: on the mask types the cutter cuts
// mirrored, its x is mirrored against mask positions (xsign).
struct avoids {
    avoids* next;
    avoids* last;
    double x;
    double y;
    double r;
};

// Cutting parameters of one mask type; the table has one per Mindx (0 to 6).
struct cdata {
    vect2 curve;      // mask curvature, 1/m (x and y; 0 is flat)
    double beam;      // beam width, mm
    double slew;      // rapid feed
    double cut;       // cutting feed
    double fine;      // fine-cut feed
    double afoc;      // focus allowance, mm
    double dx;        // offset of the cutting head, mm
    double dy;
    double dz;
    double flange;    // radius of the mask flange circle, mm
    double aangle;
    double aclear;
    double LongSlit;  // longest slit cut in one piece, mm
    double SlitGap;   // bridge between the pieces of a long slit, mm
    double tool;      // tool radius added to every avoid circle, mm
    double cte;       // thermal expansion coefficient of the mask, 1/K
    double dmx;       // largest step off the curved surface, mm (always computed)
    double tcut;      // cutting temperature, degrees C
    double acon;      // acceleration constant
    avoids* av;       // chain of avoid circles, owned by the table
    int mma;          // metric G-code output allowed
};

// One entry of a tree: in the tree of cases `val` is the case's key tree (BNODE*);
// in a key tree the value text (null reads as missing), or a listval for keys that
// begin with "List ".
struct keyval {
    char* key;
    void* val;
};

// The values collected under a list key, as text and as avoid circles.
struct listval {
    namlist* text;
    avoids* queue;
};

// The case every lookup falls back on, and the case of mask types without one.
inline constexpr char CD_DEFCASE[] = "Default";

// The table loaded by the programs that use the cutting configuration.
extern cdata* CDhead;
// The instrument being worked on, one value for every program: the cutter's mask
// type (Mindx) being cut, which indexes CDhead; the generator's instrument index
// (Indx) of the observation that mask_space tested last.
extern int inst;

// Table of seven records by mask type, or null when the file cannot be found,
// read or is refused; free it with kill_cdat. Sets dodebug to dlvl meanwhile.
cdata* get_cut_data(const char* fname, int dlvl);
cdata* kill_cdat(cdata* table);  // returns null
// The record of case cas taken from a tree of cases; its avoid chain is a copy.
cdata fill_cdat(BNODE** tree, const char* cas);
// Whether a record is read from key (any case), or its lookups led on by it: the
// keys a configuration must set one of. dmx is not: it is always worked out.
bool cutkey(const char* key);

// The tree of cases read from fname (free with btree_kill(tree, kill_kvm)), or null.
BNODE* read_cut_data(const char* fname, int dlvl);
// Line handler of the reader: one line, then null at the end; the accumulator is
// the tree of cases (BNODE*).
void* bconfsto(char* line, void* tree);

// Lookups with inheritance; case null means "Default". Texts belong to the tree.
const char* getval(BNODE** tree, const char* cas, const char* key);
listval* getlist(BNODE** tree, const char* cas, const char* key);
avoids* getlsq(BNODE** tree, const char* cas, const char* key);

// Entering values: kventer in a case (null: "Default", created when missing),
// kvpush in one case's key tree. A null key does nothing.
void kventer(BNODE** tree, const char* cas, const char* key, const char* value);
void kvpush(BNODE** keys, const char* key, const char* value);
keyval* newkv(const char* key, const char* value);  // copies; "" stored as null
keyval* kvcase(BNODE** tree, const char* cas);       // the case's entry, made when missing
listval* kvlist(BNODE** keys, const char* key);      // entry "List <key>", made when missing
bool islistkey(const char* key);                     // "List " and more, any case
BNODE* slookup(BNODE** tree, const char* cas);       // the case's key tree, or null
const char* kvfind(BNODE** keys, const char* key);   // value text in one key tree
void* pval(const keyval* entry);

// Entry comparison without regard to case: two entries, or a key text and an entry.
int kvcomp(void* a, void* b);
int keycomp(void* key, void* entry);
// Disposers for btree_kill: a key entry with its value, a case with its key tree.
void kill_kv(void* entry);
void kill_kvm(void* entry);

avoids* newavoid(double x, double y, double r);
avoids* kill_avoids(avoids* chain);  // frees a chain, returns null

// Circle (centre p, radius r, mm) against an opening: 1 clear, -1 the opening lies
// wholly inside the circle, 0 overlap (also for a null object or unknown shape).
int Xcircle(const objq* q, vect2 p, double r);
// The same for the rectangle with start s (middle of one short side), length
// vector a and width w.
int Xcrecd(vect2 s, vect2 a, double w, vect2 p, double r);
// 1 when the object's opening touches an avoid circle grown by the tool radius.
int avoidanc(const objq* ob, const avoids* chain, double tool);
// The opening of q as a beam of width beam (mm) cuts it: the width at least the
// beam's, two lengths that together are shorter than the beam raised as the cutter
// raises them, the arms of a cross at least a beam long and outward from where they
// start (an arm of negative length runs back towards the centre). A copy: its name
// and comments are q's own.
objq ascut(const objq* q, double beam);
// How far (mm), at most, the opening of q as the file of obs gives it and a beam of
// width beam cuts it reaches from q's exact mask position; not finite when q's
// position or size is not.
double cut_reach(const objq* q, const Obs* obs, double beam);
// Whether the cutter knows how to cut the shape: CIRCLE, SQUARE, RECTANGLE or
// SPACED_CROSS.
bool known_shape(int shape);
// x of the cutter frame is the mask x times this sign: -1 (mirrored) for VORAN,
// Centerfield, TELK3, QUILL and Other, +1 for TELK-2 and BRISA.
int xsign(int type);
// 1 when the cutter skips the opening of q, as a beam of width beam (mm) cuts it and
// moved by slide (mm) along y, on a mask of type mtype (Mindx): it touches an avoid
// circle of that type in CDhead, grown by its tool radius, where the head meets the
// circle (the configuration's x mirrored on the mirrored types). 0 without a table.
int cut_avoids(const objq* q, int mtype, double beam, double slide);
// 1 when the opening of q, as the slit-mask definition file of obs gives it to the
// cutter, is skipped at the avoid circles of the observation's mask type in CDhead:
// cut_avoids at the one place a mask is cut, or on a QUILL mask at every stacking
// position its subfield can take; 0 without a table.
int avoided(const Obs* obs, const objq* q);

// An unset temperature of a TELK3 observation becomes the cutting temperature.
void check_temp(Obs* obs, const cdata* table);
