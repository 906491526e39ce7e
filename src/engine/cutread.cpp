// Reader of the cutting configuration "brenlow.cfg": one keyword per line, values
// entered in the current case, the built-in defaults in "Default".
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/getdata.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "core/tokens.h"
#include "engine/cutcfg.h"
#include "signing/datacheck.h"

namespace {

const char CFGNAME[] = "brenlow.cfg";
constexpr int CASE_MAX = 39;     // characters of a case name
constexpr int KEYWORD_MAX = 31;  // longer keywords mean a damaged file
constexpr int TOKEN_CAP = 64;

// What one reading keeps between lines; reset when the file has ended.
struct readstate {
    std::string cas = CD_DEFCASE;
    bool started = false;
    int longest = 0;
    std::string file = CFGNAME;
};
readstate st;

const char* const defaults[][2] = {
    {"Curve", "0.0"},      {"Beam", "0.05"},     {"Slew", "2032.0"},   {"Cut", "254.0"},
    {"Fine", "127.0"},     {"Afoc", "7.5"},      {"Offset", "0.0 0.0 1.270"},
    {"dz", "1.270"},       {"Flange", "313.05"}, {"Aangle", "0.0"},    {"Aclear", "0.020"},
    {"LongSlit", "42.0"},  {"SlitGap", "0.450"}, {"Rtool", "15.0"},    {"CTE", "17.0e-6"},
    {"dmx", "125.0"},      {"Tcut", "20.0"},     {"Acon", "0.0"},
};

// The numbers of text in order, as far as its tokens scan.
std::vector<double> numbers(const char* text)
{
    std::vector<double> v;
    char tok[TOKEN_CAP];
    double x;
    for (const char* p = text; (p = parse(p, tok, GD_DELIM)) != nullptr && std::sscanf(tok, "%lf", &x) == 1;)
        v.push_back(x);
    return v;
}

bool finite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

void reject(const char* why, const char* line)
{
    std::printf(" ** %s: %s: \"%s\"; line ignored.\n", st.file.c_str(), why, line);
}

struct kwline {
    BNODE** tree;
    const char* keyword;
    const char* rest;  // the text after the keyword
    const char* line;
};

void setcase(const kwline& k)
{
    char name[CASE_MAX + 1];
    parse(k.rest, name, GD_DELIM);
    st.cas = name;
}

// A bad number here would put an avoid zone at the mask centre.
void addavoid(const kwline& k)
{
    std::vector<double> v = numbers(k.rest);
    if (v.size() < 3 || !finite(v)) {
        reject("an avoid zone needs three numbers x, y and r", k.line);
        return;
    }
    kventer(k.tree, st.cas.c_str(), "Avoid", "List");
    kventer(k.tree, st.cas.c_str(), "Avoid", k.rest);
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
    kventer(k.tree, st.cas.c_str(), "mma", std::strcmp(tok, "Allowed") == 0 ? "1" : "0");
}

void storerest(const kwline& k) { kventer(k.tree, st.cas.c_str(), k.keyword, k.rest); }

// Numbers that are not finite would reach the cutter's moves.
void storenum(const kwline& k)
{
    if (!finite(numbers(k.rest))) {
        reject("not a finite number", k.line);
        return;
    }
    storerest(k);
}

void setoffset(const kwline& k)
{
    if (!finite(numbers(k.rest))) {
        reject("not a finite number", k.line);
        return;
    }
    storerest(k);
    static const char* const keys[] = {"dx", "dy", "dz"};
    char tok[TOKEN_CAP];
    const char* p = k.rest;
    for (int i = 0; i < 3; ++i) {
        p = parse(p, tok, GD_DELIM);
        if (i == 2 || floatvalue(tok) != 0)
            kventer(k.tree, st.cas.c_str(), keys[i], tok);
    }
}

void maxbuffer(const kwline& k)
{
    if (dodebug <= 1)
        return;
    std::vector<double> v = numbers(k.rest);
    v.resize(2, 0);
    std::printf(" **Config maximum line %d, data %d, keyword %d.\n", static_cast<int>(v[1]),
                static_cast<int>(v[0]), st.longest);
}

void other(const kwline& k)
{
    if (dodebug > 0)
        std::printf(" ** Other line: %s\n", k.line);
    if (std::strlen(k.keyword) > static_cast<size_t>(KEYWORD_MAX)) {
        std::printf(" ** Check for possibly corrupt brenlow.cfg file.\n");
        return;
    }
    storerest(k);
}

struct keyword {
    const char* name;
    void (*handle)(const kwline&);
    bool exact;  // the keyword's case matters
};

const keyword keywords[] = {
    {"CASE", setcase, false},       {"Pin", addavoid, false},       {"Latch", addavoid, false},
    {"Avoid", addavoid, false},     {"Mmode", setmetric, true},     {"OFFSET", setoffset, false},
    {"MAX_BUFFER", maxbuffer, false}, {"Curve", storenum, false},   {"Beam", storenum, false},
    {"Slew", storenum, false},      {"Cut", storenum, false},       {"Fine", storenum, false},
    {"Afoc", storenum, false},      {"dz", storenum, false},        {"Flange", storenum, false},
    {"Aangle", storenum, false},    {"Aclear", storenum, false},    {"LongSlit", storenum, false},
    {"SlitGap", storenum, false},   {"Rtool", storenum, false},     {"CTE", storenum, false},
    {"Tcut", storenum, false},      {"Acon", storenum, false},      {"dmx", storenum, false},
    {"reference", storerest, false},
};

void (*handler(const char* word))(const kwline&)
{
    for (const keyword& k : keywords)
        if (k.exact ? std::strcmp(word, k.name) == 0 : strcasecmp(word, k.name) == 0)
            return k.handle;
    return other;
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

// A case whose Reference chain comes back to it; lookups stop there and go on
// with "Default", but the file is wrong.
bool refloop(BNODE** tree, const keyval* cas)
{
    std::vector<const keyval*> seen;
    for (const keyval* c = cas; c;) {
        BNODE* keys = static_cast<BNODE*>(c->val);
        const char* ref = kvfind(&keys, "Reference");
        c = ref ? findcase(tree, ref) : nullptr;
        if (c == cas)
            return true;
        if (std::find(seen.begin(), seen.end(), c) != seen.end())
            return false;
        seen.push_back(c);
    }
    return false;
}

void finish(BNODE** tree)
{
    std::vector<std::string> cases;
    btree_visit(*tree, casename, &cases);
    char text[32];
    for (const std::string& c : cases) {
        std::snprintf(text, sizeof text, "%-12.5g", maxstep(tree, c.c_str()));
        kventer(tree, c.c_str(), "dmx", text);
        if (refloop(tree, findcase(tree, c.c_str())))
            std::printf(" ** ERROR: %s: the Reference chain of case \"%s\" leads back to it.\n",
                        st.file.c_str(), c.c_str());
    }
    st = readstate();
}

}  // namespace

void* bconfsto(char* line, void* accum)
{
    BNODE* tree = static_cast<BNODE*>(accum);
    if (!line) {
        finish(&tree);
        return tree;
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
    handler(word)(kwline{&tree, word, rest, line});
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
        if (data_check(fspec, fname, "CutDef", dlvl) >= -2) {
            st.file = fspec;
            tree = static_cast<BNODE*>(get_data(fspec, bconfsto, GD_DELIM, GD_LEADCOM, GD_ANYCOM,
                                                GD_DXCOM, "", ""));
            st = readstate();
        }
        if (!tree && dlvl >= 0)
            std::printf(" ** Could not read \"%s\".\n", fspec);
        std::free(fspec);
    }
    dodebug = saved;
    return tree;
}
