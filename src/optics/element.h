// The element ring of the optical model: one record per optical component named in
// the optical definition file, in file order, each with a payload whose layout is
// chosen by the component's kind. Element angles stay in the file's degrees; only
// the alignment rotation is held in radians. Memory is malloc'd; the ring owns
// every name, text entry and payload and is freed with kill_elementq.
#pragma once

#include <cstdio>
#include <string>

#include "core/srcpos.h"
#include "core/vqtypes.h"

// The keyword that made an element or a line (values fixed by the file format).
enum Keyword {
    VOID = 0, END, Telescope, FOCuser, Colimator, Reimager, GRAting, GRIsm, EGRIsm,
    ECHelle, Reflection, ANgle, Filter, DETector, INSTrument, FOCLEN, SCale,
    FOCCURV, Field, Pixels, AXIS, LINES, GLASS, RMOD, TMOD, WMOD, ALIGNROT, PRIS1,
    PRIS2, GNORM, GDISP, GTILT, GAP, SUBFIELD, SUBFIELD_LIMIT, SUBFIELD_TRAN,
    KEYWORD_COUNT
};

// The element kind that decides the payload layout.
enum Etype {
    Void = 0, Focuser, Grism, EGrism, Echelle, Instrument, Glass, FloatValue,
    Secondary, Detector, Gap, Subfield, Other
};

struct element;

// One entry of an element's text list (a null-ended chain). `eg` caches the
// element that `data` names once somebody resolved it; it is not owned.
struct datlist {
    datlist* next;
    char* data;
    element* eg;
};

struct element {
    element* next;
    element* last;
    char* name;      // as written in the file; looked up without regard to case
    int kw;          // the Keyword of the primary line
    int flag;        // bit 1 set by Axis
    void* data;      // payload by type_of(kw); none for Instrument, Reflection, Filter
    datlist* head;   // text list: members of an Instrument, kept lines, rotations
};

// Real and complex polynomials c0 + c1 x + ... + cn x^n; `coef` holds order+1 terms.
struct poly {
    int dummy;
    int order;
    double* coef;
};
struct cpoly {
    int dummy;
    int order;
    vect2* coef;
};

// Telescope, camera, collimator or reimager: scale is a focal length in mm, or
// its inverse for a collimator. The polynomials are optional.
struct focdat {
    double scale;
    poly* rmod;
    poly* tmod;
    poly* wmod;
    poly* curv;
};

// Prism with a grating on its inclined face; angle in degrees.
struct stgrism {
    double lpmm;
    double angle;
    char* glass;
    element* eg;
};

// Entry face, grating face and exit face (degrees) with a glass on either side of
// the grating; a missing glass has index 1.
struct egrism {
    double inangle;
    char* inglass;
    element* ig;
    double gangle;
    double lpmm;
    char* eglass;
    element* eg;
    double eangle;
};

// Prism in double pass in front of a reflection grating; gtilt in degrees. gtnor and
// gtdis are the tilted grating vectors, computed on first use (gtnor.x -999 until).
struct stechel {
    vect3 pris1;
    vect3 pris2;
    vect3 grnor;
    vect3 grdis;
    double lpmm;
    char* glass;
    element* eg;
    double gtilt;
    vect3 gtnor;
    vect3 gtdis;
};

// Slicer subfields: each a box in the telescope focal plane (mm) and the complex
// transform that takes its points to the mask.
struct sbfld {
    bbox field;
    cpoly* trans;
};
struct sfset {
    int n;
    sbfld* s;
};

// Detector geometry in mm and pixels: the active box, pixel counts and size, the
// usable radius, and the three layout boxes (alternative, normal with gaps, plain).
typedef struct det {
    bbox bb;
    vect2 pcount;
    vect2 psize;
    double vrad;
    bbox bbs;
    bbox bbn;
    bbox bbd;
} detector;

// One detector gap (detector mm) of the instruments whose names share `instr`'s
// prefix; ns 1 marks the alternative layout. All gaps hang in one ring.
struct gapdat {
    gapdat* next;
    gapdat* last;
    char* name;
    char* instr;
    int ns;
    double x1u, x1b, x2u, x2b;
};

// Keyword and kind tables. Unknown words (and "MAX_BUFFER") decode to VOID; the
// names of values outside the tables are "-??-" and "Void". ("typename" is a
// reserved word of the language, hence type_name.)
Keyword Decode_Keyword(const char* key);
const char* keyname(int kw);
const char* type_name(int etype);
Etype type_of(int kw);

// The ring. newelement links the new element to itself and copies the name (none
// for an empty one); push_element joins ring b after a's last element and returns
// a (b when a is null); pop_element unlinks p and returns its former successor,
// else predecessor, else null; free_element pops and frees p with all it owns.
element* newelement(const char* name);
element* push_element(element* b, element* a);
element* pop_element(element* p);
element* free_element(element* p);
element* kill_elementq(element* p);
// First element from head onward round the ring whose name equals name without
// regard to case; null when head is null or none matches.
element* find_element(element* head, const char* name);
// The same lookup for an element that must be of kind etype: one of another kind
// is a name clash, reported (with `user`, who asked) unless user is null, and
// answered with null.
element* find_etype(element* head, const char* name, int etype, const char* user);
// The detector of an instrument: its first member that names a Detector element
// (resolved in gs on first use and remembered in the member's entry); inst itself
// when it is null or a detector; null for an element of another kind or an
// instrument without such a member.
element* detector_of(element* inst, element* gs);
// Telescopes the optical definition gives no focal length, with the file and line
// that left them without one: they load and pass light unchanged, and an
// observation that uses one is refused. An element leaves the table when freed;
// unfocused is null for every other element.
void set_unfocused(const element* t, const srcpos& at);
const srcpos* unfocused(const element* t);
// Instruments with a member that names no element or an element without focal
// length (in them or in an instrument they hold), with that member's name, what is
// wrong with it (fault: "names no element", "has no focal length") and the line
// that names it or left it without: the light skips the member or passes it
// unchanged, and an observation that uses such an instrument is refused. Null
// (member and fault untouched) for every other element; an element leaves when freed.
void set_unnamed(const element* inst, const srcpos& at, const std::string& member,
                 const std::string& fault = "names no element");
const srcpos* unnamed_member(const element* inst, std::string* member, std::string* fault = nullptr);
int count_elements(element* head);
int count_types(element* head, int kw);

// Payload helpers; every free function accepts null.
focdat* newfdat();
datlist* newdat(const char* line);
datlist* freedat(datlist* d);
void freedatlist(datlist* d);
void freepoly(poly* p);
void freecpoly(cpoly* p);
void freestgrism(stgrism* g);
void freexgrism(egrism* g);
void freestechel(stechel* e);
void freefdat(focdat* f);
void freesfs(sfset* s);
gapdat* newgap();
gapdat* pop_gap(gapdat* g);
gapdat* push_gap(gapdat* y, gapdat* x);
void freegap(gapdat* g);
// A new double holding the first number of text (0 when none); three numbers with
// missing ones 0.
double* newfv(const char* text);
vect3 readv3(const char* text);

// Alignment-rotation entries of a text list: text "ARot <radians>" written with
// full precision, so copying the entry as a string keeps the angle. alignrot gives
// the first entry's angle, 0 without one.
datlist* newarot(double radians);
double alignrot(const element* p);

// When positive, the free functions trace what they free on standard output and
// the reader reports its line count at the end of a file.
extern int mdebug;
