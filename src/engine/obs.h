// The observation record and the records it owns: the object ring with each
// object's derived values and conflict records, guide stars, passbands and the
// detector. Angles are radians inside the records, wavelengths Angstrom, mask and
// detector positions mm. Memory is malloc'd; kill_obs frees a record with all it owns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/srcpos.h"
#include "core/vqtypes.h"
#include "optics/element.h"
#include "signing/versions.h"

// Wavelength pair in Angstrom.
struct passband {
    double blue;
    double red;
};

// A guide star: ra hours, dec degrees, ep its epoch in years (0: not set), cn its
// catalogue number.
struct gpos {
    double ra;
    double dec;
    double ep;
    unsigned long cn;
};
// Catalogue number of a guide-star slot that the sky window has cleared.
constexpr unsigned long GP_CLEARED = ~0UL;

// An optional filter of the observation; nothing sets it yet, the record only owns it.
struct filter {
    char* name;
    passband pb;
};

enum object_types { OBJ_UNKNOWN = 0, OBJ_OBJECT, OBJ_REFERENCE, OBJ_GAP, OBJ_AREA };

struct objq;
struct objval;

// One conflict of obj with other (null: the detector or mask boundary). All records
// of the program live in one store (cflstore.h), whose held records in the order of
// their places are the ring of all records; each object's own records form a chain
// headed by its objval's cfq, newest first. A conflict of two objects is entered
// once from each side. Types: 1 outside, 3 spectrum overlap or star in a gap, 4
// extra-order image overlap, 5 duplicate position or overlapping alignment images.
// Only the store makes and changes them.
struct cfl {
    cfl* fwd();           // the next record of obj's chain, null at its end
    objq* obj() const;    // the object the record belongs to
    objq* other() const;  // its partner, null for the boundary
    int type() const;

  private:
    friend struct cfl_store;
    uint32_t word;  // the partner's number in the store, two marks and the type
};

// Derived values of a placed object: its conflicts, spectrum footprints (a chain,
// the first for the observation's order), extra-order images (a chain), direct-image
// box on the detector, per-end state of slit extension and a flag word.
struct objval {
    int ncf;
    cfl* cfq;
    uint32_t cfnum;  // the object's number in the conflict store, 0 none yet
    spect* sod;
    spect* img;
    bbox dimg;
    int stat[2];
    int flag;
};

// One record of an object list: ra and dec radians; a smaller priority is more
// important; basepri is the priority as read, before the use-count increase.
struct objdat {
    char* name;
    char* comment;
    double ra;
    double dec;
    double priority;
    double basepri;
    namlist* precom;
    namlist* postcom;
};

// Object flag bits.
constexpr int OBF_ACTIVE = 0x4;
constexpr int OBF_EXEMPT = 0x10;   // outside the mask-boundary and avoid-zone tests
constexpr int OBF_WING = 0x20;     // wing-chip hole
constexpr int OBF_SKYPA = 0x40;    // slit angle follows the sky position angle
constexpr int OBF_NOSKY = 0x80;    // no sky coordinates

// One member of the object ring.
struct objq {
    objq* next;
    objq* last;
    objdat dat;
    vect2 smpos;   // mask position, mm
    vect2 fpos;    // telescope focal-plane position, mm
    struct slit slit;   // working slit on the mask, mm
    struct slit islit;  // the slit as requested, focal-plane mm
    objval* val;   // none until placement
    int type;      // object_types
    int flag;
    int use;       // earlier uses
    int order;     // input order from 1
    vect2 smp1;    // entry and exit points of the cut
    vect2 smp2;
    objq* nn;      // neighbours on the cutting path
    objq* nx;
    int cflag;     // check bits
    int sfx;       // slicer subfield holding the object, -1 none
};

// The observer and file names keep their limits of 16 and 8 characters; the arrays
// have room for a terminating NUL beyond that, so they are always strings.
constexpr int ONAME_LEN = 16;
constexpr int FNAME_LEN = 8;

// Markers of values not given: a wavelength whose fraction is exactly 0.0625, the
// temperature 12.0390625, ra 2 pi and dec pi / 2.
constexpr double TEMP_UNSET = 12.0390625;
bool wl_unset(double w);

// Wavelengths a mask is designed for, Angstrom (bounds included).
constexpr double WL_MIN = 3399;
constexpr double WL_MAX = 12000;

// Observation flag bits.
constexpr int OF_EXORDER = 0x1;
constexpr int OF_JEXALSO = 0x2;
constexpr int OF_NOJEX = 0x8;
constexpr int OF_JEX = 0x10;
constexpr int OF_SLTESTED = 0x20;
constexpr int OF_SLLONG = 0x40;
constexpr int OF_PLOTNAMES = 0x80;
constexpr int OF_INCHES = 0x200;
constexpr int OF_EXACTROT = 0x400;
constexpr int OF_AUTOREF = 0x800;
constexpr int OF_REFUSED = 0x1000;  // a line or value of its files was refused: not designed
constexpr int OF_UNSOLVED = 0x2000;  // its grism has no solution for the order: no spectrum lands
constexpr int OF_NAMECUT = 0x4000;   // FILENAME held more than FNAME_LEN characters, which were cut

// Slit sizes of the observation file and the object lists, arcsec: none beyond a
// degree either way, which is more than any mask spans. The observation file's are
// refused; an object-list record keeps its own, and its check bit CF_BEYOND leaves
// the object off the mask.
constexpr double SLIT_MAX = 3600;
constexpr int CF_BEYOND = 0x4000;

// The sky an observation can be designed for: R.A. 0 to RA_HOURS hours, Dec. within
// DEC_POLE degrees of the equator, the hour angle within HA_HOURS hours of the
// meridian. The orders are bounded by the disperser (highest_order).
constexpr double RA_HOURS = 24;
constexpr double DEC_POLE = 90;
constexpr double HA_HOURS = 12;
constexpr double HA_NONE = -24;  // hours: below this an hour angle means none (written -25)
// Position angles, degrees: a whole turn either way, as the designer's field takes
// them; the files take every angle that stays below PA_MOST either way at their
// five decimals, which still hold it.
constexpr double PA_TURN = 360;
constexpr double PA_MOST = 1e9;

// Detector status bits (instruments of index I_voran only).
constexpr int DS_ALT = 1;     // alternative detector layout
constexpr int DS_GAPS = 2;    // detector gaps added as objects
constexpr int DS_LAYOUT = 4;  // active box taken from the layout boxes

// One observation, in the order of its fields since every program shares it.
struct Obs {
    char oname[ONAME_LEN + 1];  // observer
    char fname[FNAME_LEN + 1];  // the observation's eight-character file name
    char* title;
    Vers* source;               // producer of the file
    double ra, dec;             // field centre, radians
    double equinox;             // years
    double epoch;               // Julian year of the observation
    double angle;               // position angle of the mask
    double temp;                // degrees C
    double ha;                  // hour angle, hours; below -24 none
    matrix3 mxpos;              // pointing matrix (get_mpos)
    gpos gp1, gp2;
    int autogs;
    int agscan;
    passband pb;                // spectrum limits (WLIMIT)
    passband pb2;               // detector limits (DLIMIT, else pb)
    double cw;                  // centre wavelength
    double sw;                  // wavelength used for placement, derived
    namlist* comments;
    namlist* objfiles;
    objq* ob;
    int consub;                 // constellation of the centre
    int reuseob, reuserf;       // largest use count still taken
    int refsel;
    int reflimit;               // wanted alignment stars; 0 or less: none
    double Pmusthave;
    double Pdecide;
    double apri;                // priority added per earlier use (EXPRI)
    element* Tel_scope;
    slit default_slit;          // arcsec
    slit reference_slit;        // arcsec
    element* Instr_mt;
    element* Direct_inst;
    element* Frontend;
    element* Disperser;
    int order;
    double D_angle;             // disperser angle, derived
    passband ddir;
    detector* Detect;           // owned
    int Dstat;
    struct filter* filter;      // owned
    element* elist;             // the ring the observation was read against
    int ex_order;               // 2 targets, 1 alignment stars
    int dlevel;
    double minsep;              // separation of spectra, detector pixels
    double dca, dcb;            // uncut slit lengths, arcsec
    double nrbias;              // nod-and-shuffle rotation
    int pb2act;
    int IFUmode;
    double IFUra, IFUdec;
    int Flag;
    int slext;                  // bit 0 asked, bit 1 done
    int dref;                   // differential refraction asked
    namlist* pcom;              // processing comments
    double cref;                // refractivity used, derived
    vect2 zenith;               // zenith distance along the mask axes, derived
    int date;                   // day number of the DATE line
    int nsexx;
    int actref;                 // active alignment stars
    element* owned;             // elements of this record alone (an SMDF read without a ring)
    int centre_line;            // the CENTER line of its file that set ra and dec; 0 for none
    int altered;                // an SMDF whose status line says it is not as written
    // Where each name of objfiles was read, in their order (new'd); null for names
    // not read from a file or edited since.
    std::vector<srcpos>* objfile_at;
};

// Program-wide: the mask radius of the observation being processed (mm) and the
// optional debug file (DEBUGFILE).
extern double D_maskrad;
extern FILE* dbfile;

Obs* defobs(element* gs);
void normalize_obs(Obs* a);
detector* get_detector(element* inst, element* gs, int dl);
void get_mpos(Obs* a);
element* valid_epointer(element* e);
pvec2 xplane(Obs* a, gpos* g);       // r arcsec, t degrees
int good_guider(Obs* a, int g);
double foclen(const Obs* ob);        // mm
double pbmean(passband p);
void get_type(char* t, objq* ob, Obs* obs);  // t holds 10 characters
// True while the field centre is still its marker: no CENTER line gave it.
bool centre_unset(const Obs* a);
// True for the position-independent mask: no alignment wanted (REFLIMIT 0), no
// field centre (ra and dec at or past their markers) and an equinox before 1800.
bool no_field(const Obs* a);

// The object ring.
objq* pop_obj(objq* a);
objq* push_obj(objq* b, objq* a);
objq* kill_obj(objq* a);
objq* kill_objq(objq* a);
void kill_objval(objval* v);
spect* kill_spect(spect* s);
void kill_ptr(void** p);

// The object-list names were edited: no line of the file names them any more.
void forget_objfile_at(Obs* a);

void clean_obs(Obs* a);
Obs* kill_obs(Obs* a);

// Debug reports: dbroq to the debug file, the dumps to standard output.
void dbroq(const char* title, Obs* ob);
void dumpobs(Obs* a);
void dumpobjq(objq* q);
void show_objqd(objq* q);
void showslit(slit s, const char* name);
void dumpnamlist(namlist* h, const char* p);
void dumpcomments(namlist* h);

// The observation file reader and its producer parser. Each line the reader does
// not take as written is said on standard output with its place and also listed in
// *refused, when given, with its number and why: the lines it refuses (their
// values left as they were, the observation marked OF_REFUSED) and those it reads
// the usual way that leave part of what they say (an unknown keyword, a name not
// found, a value not taken or read only in part, a guide star dropped).
struct refused_line {
    int line;
    std::string why;
    bool refused;       // refused, rather than read only in part
    bool lost = false;  // read, but what it says is not in the record (an unknown keyword, a name not found)
};
Obs* read_obsfile(FILE* input, element* gs, std::vector<refused_line>* refused = nullptr);
// A plain file name made of a typed one, before its cut to FNAME_LEN characters:
// the file-name characters (fstem) of its last path component, so that no name
// leads out of the current folder; empty when there are none.
std::string fname_of(const std::string& text);
Vers* parse_version(const char* line, int* stat);
void check_source(Obs* a, const char* line);
