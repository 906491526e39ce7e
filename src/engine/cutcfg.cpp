// The cutting table: one record per mask type, filled from the configuration's case
// of that type, and the cutting temperature of TELK3 masks.
#include "engine/cutcfg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/lists.h"
#include "core/strutil.h"
#include "engine/obs.h"
#include "optics/classify.h"

cdata* CDhead = nullptr;
int inst = 0;

namespace {

constexpr int NMASKS = M_other + 1;

// A copy of the chain, in the same order.
avoids* copyavoids(const avoids* a)
{
    avoids* copy = nullptr;
    for (; a; a = a->next)
        copy = static_cast<avoids*>(G_push_l(copy, newavoid(a->x, a->y, a->r)));
    return copy;
}

}  // namespace

cdata fill_cdat(BNODE** tree, const char* cas)
{
    auto num = [&](const char* key) { return floatvalue(getval(tree, cas, key)); };
    cdata d{};
    d.curve = vect2value(getval(tree, cas, "Curve"));
    d.beam = num("Beam");
    d.slew = num("Slew");
    d.cut = num("Cut");
    d.fine = num("Fine");
    d.afoc = num("Afoc");
    d.dx = num("dx");
    d.dy = num("dy");
    d.dz = num("dz");
    d.flange = num("Flange");
    d.aangle = num("Aangle");
    d.aclear = num("Aclear");
    d.LongSlit = num("LongSlit");
    d.SlitGap = num("SlitGap");
    d.tool = num("Rtool");
    d.cte = num("CTE");
    d.dmx = num("dmx");
    d.tcut = num("Tcut");
    d.acon = num("Acon");
    d.av = copyavoids(getlsq(tree, cas, "Avoid"));
    d.mma = intvalue(getval(tree, cas, "mma"));
    return d;
}

cdata* get_cut_data(const char* fname, int dlvl)
{
    int saved = dodebug;
    dodebug = dlvl;
    if (dlvl > 0)
        std::printf(" Getting");
    BNODE* tree = read_cut_data(fname, dlvl);
    cdata* table = tree ? static_cast<cdata*>(std::calloc(NMASKS, sizeof(cdata))) : nullptr;
    if (table)
        for (int j = 0; j < NMASKS; ++j)
            table[j] = fill_cdat(&tree, MaskCase(j));
    btree_kill(tree, kill_kvm);
    dodebug = saved;
    return table;
}

cdata* kill_cdat(cdata* table)
{
    if (table)
        for (int j = 0; j < NMASKS; ++j)
            kill_avoids(table[j].av);
    std::free(table);
    return nullptr;
}

void check_temp(Obs* obs, const cdata* table)
{
    if (obs && table && MaskIndx(obs) == M_telk3 && std::fabs(obs->temp - TEMP_UNSET) <= 0.02)
        obs->temp = table[M_telk3].tcut;
}
