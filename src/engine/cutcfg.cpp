// The cutting table: one record per mask type, filled from the configuration's case
// of that type, and the cutting temperature of TELK3 masks.
#include "engine/cutcfg.h"

#include <strings.h>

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

// The numbers of a cutting record and the keys they are read from.
const struct {
    const char* key;
    double cdata::*field;
} NUMBERS[] = {
    {"Beam", &cdata::beam},         {"Slew", &cdata::slew},       {"Cut", &cdata::cut},
    {"Fine", &cdata::fine},         {"Afoc", &cdata::afoc},       {"dx", &cdata::dx},
    {"dy", &cdata::dy},             {"dz", &cdata::dz},           {"Flange", &cdata::flange},
    {"Aangle", &cdata::aangle},     {"Aclear", &cdata::aclear},   {"LongSlit", &cdata::LongSlit},
    {"SlitGap", &cdata::SlitGap},   {"Rtool", &cdata::tool},      {"CTE", &cdata::cte},
    {"dmx", &cdata::dmx},           {"Tcut", &cdata::tcut},       {"Acon", &cdata::acon},
};
// The other keys a record is read from, and the one that leads a case's lookups on.
const char* const OTHERKEYS[] = {"Curve", "Avoid", "mma", "Reference"};

}  // namespace

bool cutkey(const char* key)
{
    // The reader works dmx out from Curve and Afoc, whatever a file gives.
    if (!key || strcasecmp(key, "dmx") == 0)
        return false;
    for (const auto& n : NUMBERS)
        if (strcasecmp(key, n.key) == 0)
            return true;
    for (const char* k : OTHERKEYS)
        if (strcasecmp(key, k) == 0)
            return true;
    return false;
}

cdata fill_cdat(BNODE** tree, const char* cas)
{
    cdata d{};
    d.curve = vect2value(getval(tree, cas, "Curve"));
    for (const auto& n : NUMBERS)
        d.*n.field = floatvalue(getval(tree, cas, n.key));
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
