// Instrument, mask-type, disperser, feature and camera classification.
#include "optics/classify.h"

#include <strings.h>

#include <cstring>

#include "optics/transform.h"

namespace {

// A spelling to test against a name and the index it yields on a match.
struct pattern {
    const char* text;
    int index;
};

// Tested in order; the first match wins.
const pattern instpats[] = {
    {"VORAN", I_voran}, {"Centerfield", I_cfg}, {"TELK-2", I_telk2}, {"TELK2", I_telk2},
    {"TELK3", I_telk3}, {"TELK-3", I_telk3},    {"TELKNEW", I_telk3}, {"BRISA", I_brisa},
    {"Other", I_other},
};
// Order decides short names. "TELK" matches both "TELK3" and "TELK-2" under the prefix rule, so
// here it gives M_telk3, while in instpats "TELK-2" comes first and it gives I_telk2.
const pattern maskpats[] = {
    {"VORAN", M_voran}, {"TELK3", M_telk3},  {"QUILL", M_quill},  {"BRISA", M_brisa},
    {"Centerfield", M_cfg}, {"TELK-2", M_telk2}, {"TELK2", M_telk2}, {"TELK-3", M_telk3},
    {"TELKNEW", M_telk3},
};

// Compares only the shorter of the two lengths, so a name matches when it extends the pattern or
// is a prefix of it. "VORAN_s" against "VORAN" compares 5 characters and matches, and "V" matches
// as well. A null or empty name never matches, because an empty name would otherwise agree with
// every pattern on zero characters.
bool prefixmatch(const char* name, const char* pat)
{
    if (!name || !*name) return false;
    size_t k = strlen(name) < strlen(pat) ? strlen(name) : strlen(pat);
    return strncasecmp(name, pat, k) == 0;
}

// Plain prefix: name begins with pat, without regard to case.
bool begins(const char* name, const char* pat)
{
    // Unlike prefixmatch, the whole of pat must be present in name.
    return name && strncasecmp(name, pat, strlen(pat)) == 0;
}

// Returns the index of the first pattern in table order that matches, else none.
template <size_t N>
int match(const char* name, const pattern (&pats)[N], int none)
{
    for (const pattern& p : pats)
        if (prefixmatch(name, p.text)) return p.index;
    return none;
}

// Any index below 0 or at or beyond N gives dflt. instcases has only five entries, so I_other (5)
// gives "Default", and likewise M_other (6) for maskcases.
template <size_t N>
const char* pick(const char* const (&names)[N], int i, const char* dflt)
{
    return i >= 0 && i < static_cast<int>(N) ? names[i] : dflt;
}

const char* const instnames[] = {"VORAN", "TELK-2", "Centerfield", "TELK-3", "BRISA", "Other"};
const char* const instcases[] = {"VORAN", "TELK2", "Centerfield", "TELK3", "BRISA"};
const char* const masknames[] = {"VORAN", "TELK-2", "Centerfield", "TELK-3",
                                 "QUILL", "BRISA",  "Other"};
const char* const maskcases[] = {"VORAN", "TELK2", "Centerfield", "TELK3", "QUILL", "BRISA"};
const char* const dispnames[] = {"Grating", "Grism", "Echelle", "Direct", "Other"};
const char* const featnames[] = {"Normal", "Direct", "JEX", "QwlAp", "Other"};

}  // namespace

int InstIndx(const char* name)
{
    return match(name, instpats, -1);
}

// Returns -1 for a null or empty name before matching, so that only a non-empty name matching no
// pattern falls back to M_other.
int MaskNamIndx(const char* name)
{
    if (!name || !*name) return -1;
    return match(name, maskpats, M_other);
}

const char* InstName(int i) { return pick(instnames, i, "Unknown"); }
const char* InstCase(int i) { return pick(instcases, i, "Default"); }
const char* MaskName(int i) { return pick(masknames, i, "Unknown"); }
const char* MaskCase(int i) { return pick(maskcases, i, "Default"); }
const char* DispName(int i) { return pick(dispnames, i, "Unknown"); }
const char* FeatName(int i) { return pick(featnames, i, "Unknown"); }

// The front end's name decides the mask type when there is one; the instrument's name is used only
// without a front end.
int maskindx(const element* inst, const element* front)
{
    if (front) return MaskNamIndx(front->name);
    return inst ? MaskNamIndx(inst->name) : -1;
}

// No disperser counts as direct imaging. The grism test comes before the keyword tests, and any
// other keyword gives -1.
int dispindx(element* disp)
{
    if (!disp) return D_dirx;
    if (isgrism(disp)) return D_gris;
    if (disp->kw == GRAting) return D_grat;
    if (disp->kw == ECHelle) return D_ech;
    return -1;
}

// Only VORAN instruments are divided further, by name prefix. A name such as "VORAN_xyz", or just
// "V", passes InstIndx as I_voran but begins with none of the tested prefixes, so it gives
// IX_other.
int ixindx(const char* iname)
{
    if (!iname) return -1;
    if (InstIndx(iname) != I_voran) return IX_norm;
    if (begins(iname, "VORAN_s")) return IX_vrx2;
    if (begins(iname, "VORAN_l") || begins(iname, "VORAN_xl") || begins(iname, "VORAN_gdl"))
        return IX_vrx4;
    return IX_other;
}

// A QUILL mask on a "VORAN_gd" instrument is classed before the disperser is looked at. A missing
// disperser or one whose name contains "direct" (case-sensitive) is direct, and "JEX" in the name
// gives F_jex.
int featindx(const element* inst, const element* front, const element* disp)
{
    if (!inst || !inst->name) return -1;
    if (maskindx(inst, front) == M_quill && begins(inst->name, "VORAN_gd")) return F_qwlap;
    if (!disp || !disp->name || strstr(disp->name, "direct")) return F_direct;
    if (strstr(disp->name, "JEX")) return F_jex;
    return F_normal;
}
