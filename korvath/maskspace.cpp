// The usable part of the mask: the circle of the mask radius and the flange the
// cutter is set to, the plate of a BRISA mask, or on a slicer mask the focal-plane
// box of each object's subfield and the QUILL piece at every stacking position, less
// the avoid circles.
#include <cstdio>

#include "core/intervals.h"
#include "engine/cutcfg.h"
#include "engine/plate.h"
#include "korvath.h"
#include "optics/classify.h"

namespace {

// Mask radii (mm): the main spectrograph's plate and every other one without a
// plate of its own.
constexpr double VORAN_RADIUS = 309.44;
constexpr double OTHER_RADIUS = 88;

const sfset* subfields(const Obs* ob)
{
    const element* f = ob->Frontend;
    return f && type_of(f->kw) == Subfield ? static_cast<const sfset*>(f->data) : nullptr;
}

// Why a slicer object cannot stay, null when its slit lies inside its subfield.
const char* subfield_fault(const Obs* ob, const objq* q)
{
    const sfset* sf = subfields(ob);
    if (!sf || !sf->s || q->sfx < 0 || q->sfx >= sf->n) return " Object \"%s\" has confused subarea!\n";
    if (bbover(bbslit(q->fpos, q->islit), sf->s[q->sfx].field) != OV_INSIDE)
        return " Object \"%s\" slit outside subarea.\n";
    return nullptr;
}

// Why any object cannot stay (and from which debug level that is said), null when
// it may. The slicer-aperture mode cuts its subfields whole, so only the plate
// bounds them; a VORAN mask's circle lies within the flange the cutter is set to,
// or the flange bounds it.
const char* bound_fault(const Obs* ob, const objq* q, int mtype, double radius, bool aperture,
                        int* level)
{
    const char* why = nullptr;
    *level = 0;
    if (mtype == M_quill && !aperture) why = subfield_fault(ob, q);
    if (!why && ((!plate_of(mtype) && Xcircle(q, {0, 0}, radius) != -1) || off_plate(ob, q))) {
        why = " Object \"%s\" outside mask boundary.\n";
        *level = 1;
    }
    if (why || aperture) return why;
    return avoided(ob, q) ? " Object \"%s\" in an avoidance.\n" : nullptr;
}

}  // namespace

int mask_space(Obs* ob)
{
    if (!ob) return 0;
    int mtype = MaskIndx(ob);
    const bool aperture = FeatIndx(ob) == F_qwlap;
    inst = InstNdx(ob);
    double radius = inst == I_voran ? VORAN_RADIUS : OTHER_RADIUS;
    int count = 0;
    objq* q = ob->ob;
    if (!q) return 0;
    do {
        int level;
        const char* why = (q->flag & OBF_ACTIVE) && !(q->flag & OBF_EXEMPT)
                              ? bound_fault(ob, q, mtype, radius, aperture, &level)
                              : nullptr;
        if (why) {
            q->flag &= ~OBF_ACTIVE;
            ++count;
            if (ob->dlevel > level) printf(why, q->dat.name ? q->dat.name : "");
        }
        q = q->next;
    } while (q && q != ob->ob);
    return count;
}
