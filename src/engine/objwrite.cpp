// The object files with use counts: each object as a record line holding only the
// fields that differ from the record defaults, so that the file reads back as an
// object list; and the split of the ring into active and inactive objects.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/lists.h"
#include "core/textform.h"
#include "engine/objlist.h"
#include "engine/smdf.h"
#include "optics/classify.h"
#include "signing/status.h"
#include "core/constants.h"

namespace {


char mark(int type)
{
    switch (type) {
    case OBJ_OBJECT: return '@';
    case OBJ_REFERENCE: return '*';
    case OBJ_AREA: return 'A';
    default: return '#';
    }
}

// "%.5g" text of an arcsecond length, the form the file keeps.
std::string g5(double v)
{
    char t[32];
    snprintf(t, sizeof t, "%.5g", v);
    return t;
}

// A circle or square takes half its width as both lengths, so such a length is
// the default however the default slit reads.
void write_length(FILE* f, const char* label, double len, double def, const slit& s,
                  double scale)
{
    bool round = s.shape == CIRCLE || s.shape == SQUARE;
    if (round && g5(len) == g5(s.width / scale / 2)) return;
    fprifdif(f, "%.5g", label, len, def);
}

// The angle as the record gave it: a sky position angle, or a tilt on the mask. The
// mask's part is summed as the reader summed it, so a position angle 0 stays 0.
void write_angle(FILE* f, const objq* q, const Obs* obs, const slit& def)
{
    if (q->flag & OBF_SKYPA)
        fprintf(f, "  %s%.5g", "PA=",
                (q->islit.angle + (obs->angle + HALFPI - obs->nrbias)) / D2R);
    else
        fprifdif(f, "%.5g", "Tilt", q->islit.angle / D2R, def.angle / D2R);
}

// One record line; use is the count to write, scale mm per arcsecond.
void write_record(FILE* f, const objq* q, const Obs* obs, int use, double scale)
{
    bool star = q->type == OBJ_REFERENCE;
    const slit& def = star ? obs->reference_slit : obs->default_slit;
    const slit& s = q->islit;
    char ra[32], dec[32];
    sexigw(ra, q->dat.ra * 12 / PI, 3, 3);
    sexigw(dec, q->dat.dec / D2R, 3, 2);
    const char* name = q->dat.name ? q->dat.name : "";
    if (static_cast<unsigned char>(dec[0]) < 32 || dec[1] <= ',')
        printf(" *** Dec. output error: %s: \"%s\" !!\n", name, dec);
    fprintf(f, "%c%-10s %12s %12s", mark(q->type), name, ra, dec);
    fprifdif(f, "%.7g", "Pri", q->type == OBJ_OBJECT ? q->dat.basepri : q->dat.priority,
             star ? obs->Pmusthave - 0.5 : obs->Pdecide + 5);
    if (use != 0) fprintf(f, "  %s%d", "Use=", use);
    fprifdif(f, "%.5g", "Width", s.width / scale, def.width);
    if (s.shape != def.shape) fprintf(f, "  %s%d", "Shape=", s.shape);
    write_length(f, "Alen", s.alen / scale, def.alen, s, scale);
    write_length(f, "Blen", s.blen / scale, def.blen, s, scale);
    write_angle(f, q, obs, def);
    if (q->dat.comment) fprintf(f, " %s", q->dat.comment);
    fputc('\n', f);
}

// The use count an object leaves behind: one more when it is on the mask.
int new_use(const objq* q)
{
    bool active = q->flag & OBF_ACTIVE;
    return active && q->use < INT_MAX ? q->use + 1 : q->use;
}

}  // namespace

void write_comment(FILE* file, namlist* comments, char c)
{
    namlist* n = comments;
    if (n) do {
            fprintf(file, "!%c%s\n", c, n->name ? n->name : "");
            n = n->next;
        } while (n != comments);
}

void fprifdif(FILE* f, const char* form, const char* label, double val, double std)
{
    char v[32], s[32];
    snprintf(v, sizeof v, form, val);
    snprintf(s, sizeof s, form, std);
    if (strcmp(v, s) != 0) fprintf(f, "  %s=%s", label, v);
}

void write_objq(FILE* f, Obs* obs, int fx)
{
    if (!f || !obs) return;
    double scale = foclen(obs) * ARCSEC;
    write_comment(f, obs->comments, '=');
    objq* q = obs->ob;
    if (q) do {
            if (q->type != OBJ_GAP && ((q->flag & OBF_ACTIVE) || !fx)) {
                write_comment(f, q->dat.precom, '.');
                write_record(f, q, obs, new_use(q), scale);
                write_comment(f, q->dat.postcom, '-');
            }
            q = q->next;
        } while (q != obs->ob);
}

int write_obf(Obs* obs, int fx)
{
    if (!obs) return -1;
    if (FeatIndx(obs) == F_qwlap && (fx == 0 || obs->dlevel <= 2)) return 0;
    // Named as the mask is, by the file-name characters of FILENAME.
    const std::string stem = smdf_stem(obs->fname) + (fx ? ".obx" : ".obw");
    const char* name = stem.c_str();
    if (obs->dlevel >= 0) printf(" Writing object file with use counts to %s.\n", name);
    std::string tmp;
    FILE* f = topen(name, tmp);
    if (!f) return -1;
    write_objq(f, obs, fx);
    bool ok = !ferror(f) && signfile(f, '!', obs->dlevel) != 0;
    if (tclose(f, tmp, name, ok) == 0) return 0;
    printf(" ** Object file %s not written.\n", name);
    return -1;
}

objq* inact_obj(Obs* obs)
{
    if (!obs || !obs->ob) return nullptr;
    objq* out = nullptr;
    objq* q = obs->ob;
    for (int n = listcount(q); n > 0; --n) {
        objq* next = q->next;
        if (!(q->flag & OBF_ACTIVE)) {
            objq* rest = pop_obj(q);
            if (obs->ob == q) obs->ob = rest;
            out = push_obj(q, out);
        }
        q = next;
    }
    return out;
}
