// The keyword and kind tables of the optical definition file.
#include <strings.h>

#include "optics/element.h"

namespace {

// A file spelling and the keyword it decodes to.
struct keyrow {
    const char* text;  // file spelling (compared without case)
    Keyword kw;
};

// Several spellings share a keyword: "camera" and "focuser", "colimator" and
// "collimator".
const keyrow spellings[] = {
    {"END", END},           {"telescope", Telescope},   {"focuser", FOCuser},
    {"camera", FOCuser},    {"colimator", Colimator},   {"collimator", Colimator},
    {"reimager", Reimager}, {"grating", GRAting},       {"grism", GRIsm},
    {"egrism", EGRIsm},     {"echelle", ECHelle},       {"reflection", Reflection},
    {"angle", ANgle},       {"filter", Filter},         {"detector", DETector},
    {"instrument", INSTrument}, {"foclen", FOCLEN},     {"scale", SCale},
    {"foccurv", FOCCURV},   {"field", Field},           {"pixels", Pixels},
    {"axis", AXIS},         {"lines", LINES},           {"glass", GLASS},
    {"RMOD", RMOD},         {"TMOD", TMOD},             {"WMOD", WMOD},
    {"ALIGNROT", ALIGNROT}, {"Prism1", PRIS1},          {"Prism2", PRIS2},
    {"Gnormal", GNORM},     {"Gdispv", GDISP},          {"Gtilt", GTILT},
    {"Gap", GAP},           {"Subfield", SUBFIELD},     {"limit", SUBFIELD_LIMIT},
    {"tran", SUBFIELD_TRAN},
};

// Display name and payload kind of a keyword.
struct kwrow {
    const char* name;
    Etype type;
};

// Indexed by Keyword value, so the rows must stay in the enum's order. Row 3 is FOCuser, so
// keyname(FOCuser) gives "Camera" although "focuser" decodes to it too.
const kwrow keywords[KEYWORD_COUNT] = {
    {"Void", Void},          {"END", Void},              {"Telescope", Focuser},
    {"Camera", Focuser},     {"Colimator", Focuser},     {"Reimager", Focuser},
    {"Grating", FloatValue}, {"Grism", Grism},           {"EGrism", EGrism},
    {"Echelle", Echelle},    {"Reflection", Other},      {"Angle", FloatValue},
    {"Filter", Other},       {"Detector", Detector},     {"Instrument", Instrument},
    {"FocLen", Secondary},   {"Scale", Secondary},       {"FocCurv", Secondary},
    {"Field", Secondary},    {"Pixels", Secondary},      {"Axis", Secondary},
    {"Lines", Secondary},    {"Glass", Glass},           {"RMOD", Secondary},
    {"TMOD", Secondary},     {"WMOD", Secondary},        {"ALIGNROT", Secondary},
    {"Prism1", Secondary},   {"Prism2", Secondary},      {"Gnormal", Secondary},
    {"Gdispv", Secondary},   {"Gtilt", Secondary},       {"Gap", Gap},
    {"Subfield", Subfield},  {"Subfield_limit", Secondary}, {"Subfield_tran", Secondary},
};

// Indexed by Etype, from Void (0) through Other (12).
const char* const typenames[] = {
    "Void",        "Focuser", "Grism",  "E-Grism",   "Echelle", "Instrument", "Glass",
    "Float_Value", "Secondary", "Detector", "Gap",   "Subfield", "Other",
};

}  // namespace

// Linear scan without regard to case, first match wins; a null key and any unlisted word give
// VOID.
Keyword Decode_Keyword(const char* key)
{
    if (!key) return VOID;
    for (const keyrow& r : spellings)
        if (strcasecmp(key, r.text) == 0) return r.kw;
    return VOID;
}

const char* keyname(int kw)
{
    return kw >= 0 && kw < KEYWORD_COUNT ? keywords[kw].name : "-?\?-";
}

// Any keyword outside the table is of kind Void.
Etype type_of(int kw)
{
    return kw >= 0 && kw < KEYWORD_COUNT ? keywords[kw].type : Void;
}

const char* type_name(int etype)
{
    // Kinds outside Void..Other are named "Void".
    return etype >= Void && etype <= Other ? typenames[etype] : "Void";
}
