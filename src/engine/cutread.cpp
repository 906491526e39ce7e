// Reader of the cutting configuration "brenlow.cfg": one keyword per line, values
// entered in the current case, the built-in defaults in "Default".
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/getdata.h"
#include "core/lists.h"
#include "core/srcpos.h"
#include "core/strutil.h"
#include "core/tokens.h"
#include "engine/cutcfg.h"
#include "signing/datacheck.h"

namespace {

const char CFGNAME[] = "brenlow.cfg";
constexpr int CASE_MAX = 39;     // characters of a case name
constexpr int KEYWORD_MAX = 31;  // longer keywords mean a damaged file
constexpr int TOKEN_CAP = 64;

// What one reading keeps; reset when the file has ended. A refused line makes the
// whole file refused: the cutter must not run on settings it only partly read.
struct readstate {
    std::string cas = CD_DEFCASE;
    bool started = false;
    int longest = 0;
    std::string file = CFGNAME;
    int refused = 0;
    int keys = 0;  // values entered under a key the cutting table reads
    std::map<std::string, srcpos> refs;  // the Reference line of each case, by lower-case name
};
readstate st;

const char* const defaults[][2] = {
    {"Curve", "0.0"},      {"Beam", "0.05"},     {"Slew", "2032.0"},   {"Cut", "254.0"},
    {"Fine", "127.0"},     {"Afoc", "7.5"},      {"Offset", "0.0 0.0 1.270"},
    {"dz", "1.270"},       {"Flange", "313.05"}, {"Aangle", "0.0"},    {"Aclear", "0.020"},
    {"LongSlit", "42.0"},  {"SlitGap", "0.450"}, {"Rtool", "15.0"},    {"CTE", "17.0e-6"},
    {"dmx", "125.0"},      {"Tcut", "20.0"},     {"Acon", "0.0"},
};

// The values a setting may take; a value outside would crash the cutter, make it
// write without end or cut at a feed of nothing.
struct bounds {
    double lo, hi;
    const char* unit;
    double least = 0;  // smallest size other than 0
};
const bounds ANY = {-HUGE_VAL, HUGE_VAL, ""};
// Beam width: 0 cuts along the path itself; a narrower beam than a micron would
// take arcs of endless chords.
const bounds KERF = {0, 5, " mm", 0.001};
const bounds FEED = {2.54, 100000, " mm per minute"}; // 0.1 in/min and up
const bounds FOCUS = {0, 1000, " mm"};
const bounds PLACE = {-1000, 1000, " mm"};            // offsets, flange, avoid centres
const bounds SIZE = {0, 1000, " mm"};                 // tool and avoid radii
const bounds ANGLE = {-360, 360, " degrees"};
const bounds CLEAR = {0, 10, " mm"};
const bounds LONGSLIT = {1, 1000, " mm"};
const bounds GAP = {0, 10, " mm"};
const bounds EXPANSION = {-1e-3, 1e-3, " per kelvin"};
const bounds ROOM = {-100, 100, " degrees C"};
const bounds ACCEL = {0, 1e6, ""};
// Curvature, 1/m: the surface has radius 1000/Curve mm, which below a micron (the
// cutter's step) means nothing, and shrinks the longest move (dmx) to nothing.
const bounds CURVE = {-1e6, 1e6, " per metre"};

struct keyword;

struct kwline {
    BNODE** tree;
    const char* word;  // the keyword as written
    const char* rest;  // the text after the keyword
    const char* line;
    const keyword* kw;
};

struct keyword {
    const char* name;
    void (*handle)(const kwline&);
    bool exact;          // the keyword's case matters
    const bounds* range; // of its numbers, for the keywords that hold numbers
    int most;            // how many numbers it takes; one left out reads as 0
};

// Where the line being read stands in the file.
srcpos here()
{
    srcpos at = get_data_at();
    at.file = st.file;
    return at;
}

void refuse(const std::string& why)
{
    report_at(stdout, " ** ", here(), why);
    st.refused++;
}

// The whole token as a number, or false.
bool number(const char* tok, double* v)
{
    char* end;
    *v = std::strtod(tok, &end);
    return end != tok && *end == '\0';
}

// Whether x lies within b; refuses the line when not.
bool within(const kwline& k, const char* what, const char* tok, double x, const bounds& b)
{
    if (x >= b.lo && x <= b.hi && (x == 0 || std::fabs(x) >= b.least))
        return true;
    char range[96];
    if (b.least > 0)
        std::snprintf(range, sizeof range, "\" is out of range (0, or %g to %g%s)", b.least, b.hi, b.unit);
    else
        std::snprintf(range, sizeof range, "\" is out of range (%g to %g%s)", b.lo, b.hi, b.unit);
    refuse(std::string(k.word) + " " + what + " \"" + tok + range);
    return false;
}

// The numbers the keyword takes, each checked against its bounds; false, with the
// line refused, when one is not a number or lies out of range.
bool checked(const kwline& k, std::vector<double>* out = nullptr)
{
    const keyword& w = *k.kw;
    std::vector<std::string> toks;
    char tok[TOKEN_CAP];
    for (const char* p = k.rest; static_cast<int>(toks.size()) < w.most && (p = parse(p, tok, GD_DELIM));)
        toks.push_back(tok);
    for (const std::string& t : toks) {
        double x;
        if (!number(t.c_str(), &x) || !std::isfinite(x)) {
            refuse(std::string(k.word) + " value \"" + t + "\" is not a number");
            return false;
        }
        if (!within(k, "value", t.c_str(), x, *w.range))
            return false;
        if (out)
            out->push_back(x);
    }
    return true;
}

// A key entered in the current case by the line. Keys no program reads (an unknown
// keyword, a line of garbage) and keys without a value set nothing.
void enter(const kwline& k, const char* key, const char* value)
{
    kventer(k.tree, st.cas.c_str(), key, value);
    if (value && *value && cutkey(key))
        st.keys++;
}

void setcase(const kwline& k)
{
    char name[CASE_MAX + 1];
    parse(k.rest, name, GD_DELIM);
    st.cas = name;
}

// An avoid circle x y r; the radius has bounds of its own. Numbers left out read as
// 0, which is said: a line without them moves the circle to the mask centre.
void addavoid(const kwline& k)
{
    std::vector<double> v;
    if (!checked(k, &v))
        return;
    static const char* const missing[] = {"x, y and r", "y and r", "r"};
    if (v.size() < 3)
        report_at(stdout, " ** ", here(),
                  std::string(k.word) + " without its " + missing[v.size()] + "; read as 0");
    v.resize(3, 0);
    char r[32];
    std::snprintf(r, sizeof r, "%g", v[2]);
    if (!within(k, "radius", r, v[2], SIZE))
        return;
    enter(k, "Avoid", "List");
    enter(k, "Avoid", k.rest);
    keyval* c = kvcase(k.tree, st.cas.c_str());
    BNODE* keys = static_cast<BNODE*>(c->val);
    listval* l = kvlist(&keys, "Avoid");
    c->val = keys;
    if (l)
        l->queue = static_cast<avoids*>(G_push_l(l->queue, newavoid(v[0], v[1], v[2])));
}

void setmetric(const kwline& k)
{
    char tok[TOKEN_CAP];
    parse(k.rest, tok, GD_DELIM);
    enter(k, "mma", std::strcmp(tok, "Allowed") == 0 ? "1" : "0");
}

void storerest(const kwline& k) { enter(k, k.word, k.rest); }

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Where the case's Reference was set (the last such line holds), for a loop found
// once the whole file is read.
void setreference(const kwline& k)
{
    storerest(k);
    st.refs[lower(st.cas)] = here();
}

void storenum(const kwline& k)
{
    if (checked(k))
        storerest(k);
}

void setoffset(const kwline& k)
{
    if (!checked(k))
        return;
    storerest(k);
    static const char* const keys[] = {"dx", "dy", "dz"};
    char tok[TOKEN_CAP];
    const char* p = k.rest;
    for (int i = 0; i < 3 && (p = parse(p, tok, GD_DELIM)) != nullptr; ++i) {
        if (i == 2 || floatvalue(tok) != 0)
            enter(k, keys[i], tok);
    }
}

void maxbuffer(const kwline& k)
{
    if (dodebug <= 1)
        return;
    double v[2] = {0, 0};
    char tok[TOKEN_CAP];
    const char* p = k.rest;
    for (double& x : v)
        if (p && (p = parse(p, tok, GD_DELIM)) != nullptr)
            x = floatvalue(tok);
    std::printf(" **Config maximum line %d, data %d, keyword %d.\n", static_cast<int>(v[1]),
                static_cast<int>(v[0]), st.longest);
}

void other(const kwline& k)
{
    if (dodebug > 0)
        std::printf(" ** Other line: %s\n", k.line);
    if (std::strlen(k.word) > static_cast<size_t>(KEYWORD_MAX)) {
        std::printf(" ** Check for possibly corrupt brenlow.cfg file.\n");
        return;
    }
    storerest(k);
}

const keyword keywords[] = {
    {"CASE", setcase, false, nullptr, 0},
    {"Pin", addavoid, false, &PLACE, 3},
    {"Latch", addavoid, false, &PLACE, 3},
    {"Avoid", addavoid, false, &PLACE, 3},
    {"Mmode", setmetric, true, nullptr, 0},
    {"OFFSET", setoffset, false, &PLACE, 3},
    {"MAX_BUFFER", maxbuffer, false, nullptr, 0},
    {"Curve", storenum, false, &CURVE, 2},
    {"Beam", storenum, false, &KERF, 1},
    {"Slew", storenum, false, &FEED, 1},
    {"Cut", storenum, false, &FEED, 1},
    {"Fine", storenum, false, &FEED, 1},
    {"Afoc", storenum, false, &FOCUS, 1},
    {"dz", storenum, false, &PLACE, 1},
    {"Flange", storenum, false, &PLACE, 1},
    {"Aangle", storenum, false, &ANGLE, 1},
    {"Aclear", storenum, false, &CLEAR, 1},
    {"LongSlit", storenum, false, &LONGSLIT, 1},
    {"SlitGap", storenum, false, &GAP, 1},
    {"Rtool", storenum, false, &SIZE, 1},
    {"CTE", storenum, false, &EXPANSION, 1},
    {"Tcut", storenum, false, &ROOM, 1},
    {"Acon", storenum, false, &ACCEL, 1},
    {"dmx", storenum, false, &ANY, 1},
    {"reference", setreference, false, nullptr, 0},
};

const keyword* handler(const char* word)
{
    static const keyword OTHER = {"", other, false, nullptr, 0};
    for (const keyword& k : keywords)
        if (k.exact ? std::strcmp(word, k.name) == 0 : strcasecmp(word, k.name) == 0)
            return &k;
    return &OTHER;
}

// dmx = 0.75 sqrt(|8000 Afoc / Curve.x|) mm from the effective Curve (1/m) and Afoc
// (mm): the longest move that stays within Afoc of a sphere of radius 1000/Curve.x
// (sagitta s = L^2 Curve / 8000), with a margin; 1e6 when the mask is flat.
double maxstep(BNODE** tree, const char* cas)
{
    const char* curve = getval(tree, cas, "Curve");
    const char* afoc = getval(tree, cas, "Afoc");
    double cx = vect2value(curve).x;
    if (!curve || !afoc || cx == 0)
        return 1000000;
    return 0.75 * std::sqrt(std::fabs(8000 * floatvalue(afoc) / cx));
}

void casename(BNODE* node, void* names)
{
    static_cast<std::vector<std::string>*>(names)->push_back(static_cast<keyval*>(node->data)->key);
}

keyval* findcase(BNODE** tree, const char* cas)
{
    return static_cast<keyval*>(btree_find(tree, const_cast<char*>(cas), keycomp));
}

// The cases of the loop the Reference chain of cas comes back to cas by, cas
// first; empty when it does not come back. Lookups end such a chain where it turns
// on itself and go on with "Default".
std::vector<const keyval*> refloop(BNODE** tree, const keyval* cas)
{
    std::vector<const keyval*> seen;
    for (const keyval* c = cas; c;) {
        seen.push_back(c);
        BNODE* keys = static_cast<BNODE*>(c->val);
        const char* ref = kvfind(&keys, "Reference");
        c = ref ? findcase(tree, ref) : nullptr;
        if (c == cas)
            return seen;
        if (std::find(seen.begin(), seen.end(), c) != seen.end())
            return {};
    }
    return {};
}

BNODE* finish(BNODE** tree)
{
    std::vector<std::string> cases;
    btree_visit(*tree, casename, &cases);
    char text[32];
    std::vector<const keyval*> told;  // cases of the loops reported
    for (const std::string& c : cases) {
        std::snprintf(text, sizeof text, "%-12.5g", maxstep(tree, c.c_str()));
        kventer(tree, c.c_str(), "dmx", text);
        keyval* k = findcase(tree, c.c_str());
        if (std::find(told.begin(), told.end(), k) != told.end())
            continue;
        std::vector<const keyval*> loop = refloop(tree, k);
        if (loop.empty())
            continue;
        told.insert(told.end(), loop.begin(), loop.end());
        BNODE* keys = static_cast<BNODE*>(k->val);
        auto at = st.refs.find(lower(c));
        srcpos pos = at != st.refs.end() ? at->second : srcpos{st.file, 0};
        report_at(stdout, " ** ", pos,
                  std::string("Reference \"") + kvfind(&keys, "Reference") + "\" of case \"" + c +
                      "\" leads back to it; its lookups go on with \"" + CD_DEFCASE + "\"");
    }
    // Without a key of any case every mask would be cut with the built-in settings
    // alone: flat, and without the pins and latches of its holder.
    bool empty = st.keys == 0 && st.refused == 0;
    if (empty)
        std::printf(" ** %s sets no key of any case; it is refused.\n",
                    st.file.c_str());
    if (st.refused > 0)
        std::printf(" ** %s refused: %d %s cannot be used.\n", st.file.c_str(), st.refused,
                    st.refused == 1 ? "line" : "lines");
    if (empty || st.refused > 0) {
        btree_kill(*tree, kill_kvm);
        *tree = nullptr;
    }
    st = readstate();
    return *tree;
}

}  // namespace

void* bconfsto(char* line, void* accum)
{
    BNODE* tree = static_cast<BNODE*>(accum);
    if (!line) {
        st.refused += get_data_refused();  // lines too long, told by the line reader
        return finish(&tree);
    }
    if (!st.started) {
        for (const auto& d : defaults)
            kventer(&tree, CD_DEFCASE, d[0], d[1]);
        st.started = true;
    }
    char word[TOKEN_CAP];
    const char* rest = parse(line, word, GD_DELIM);
    if (!rest)
        return tree;
    int len = static_cast<int>(std::strlen(word));
    if (len > st.longest)
        st.longest = len;
    const keyword* k = handler(word);
    k->handle(kwline{&tree, word, rest, line, k});
    return tree;
}

BNODE* read_cut_data(const char* fname, int dlvl)
{
    int saved = dodebug;
    dodebug = dlvl;
    char* fspec = nullptr;
    data_file(&fspec, fname, "CUTDEF", 1);
    BNODE* tree = nullptr;
    if (fspec) {
        if (dlvl > 0)
            std::printf(" Mask cutting data from \"%s\".\n", fspec);
        // A file read and refused was named with its cause by the reader.
        if (data_check(fspec, fname, "CutDef", dlvl) >= -2) {
            st.file = fspec;
            tree = static_cast<BNODE*>(get_data(fspec, bconfsto, GD_DELIM, GD_LEADCOM, GD_ANYCOM,
                                                GD_DXCOM, "", ""));
            st = readstate();
        } else if (dlvl >= 0) {
            std::printf(" ** Could not read \"%s\".\n", fspec);
        }
        std::free(fspec);
    }
    dodebug = saved;
    return tree;
}
