#include "signing/versions.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lists.h"
#include "core/strutil.h"
#include "core/textform.h"

namespace {

struct ownvers {
    const char* tag;
    float v, m;
};

// The components of this release and the oldest version of each still accepted.
constexpr ownvers OWNTABLE[] = {
    {"Release", KEYREL, MINREL}, {"Plenor", 4.70f, 4.69f}, {"SkyWin", 1.32f, 1.31f},
    {"Korvath", 2.28f, 2.27f},   {"VQutil", 1.93f, 1.93f}, {"Brenlow", 3.37f, 3.36f},
    {"RarIvoz", 1.16f, 1.15f},   {"NCplot", 1.24f, 1.24f}, {"VerSup", 0.83f, 0.83f},
    {"SMDFplt", 0.83f, 0.83f},   {"SMDFps", 1.07f, 1.07f}, {"CATxml", 0.60f, 0.60f},
    {"OpticD", 1.53f, 1.53f},    {"CutDef", 1.51f, 1.50f}, {"Pmap", 1.50f, 1.50f},
};

// Scheme selectors: the one the program's own record carries, and the one used for
// a ring without a valid selector.
constexpr int OWNSCHEME = 3;
constexpr int DEFSCHEME = 1;
// A stored check value is printed with two decimals and so is good to half of one.
constexpr float CHECKTOL = 0.005f;
constexpr uint32_t CHECKMOD = 100000;  // check values run from 0.00 to 999.99

// A version in hundredths, reduced to 32 bits; nonsense values count as 0.
uint32_t hundredths(float x)
{
    double h = std::round(static_cast<double>(x) * 100.0);
    if (!(std::fabs(h) < 1e15))
        return 0;
    return static_cast<uint32_t>(static_cast<unsigned long long>(std::llabs(
                                     static_cast<long long>(h))) % 4294967291ULL);
}

// The three mixing schemes, fed entry by entry (i counts from 1). Every program of
// the suite and every release list depends on them: never change them.
//   1: weighted sum     acc += i*V + (i+7)*M                  (mod 100000)
//   2: polynomial       acc = (acc*131 + V)*131 + M           (mod 99991)
//   3: rotate and xor   acc = rotl(acc, 7) ^ (1009*V + M)     (32 bits)
uint32_t mix(int scheme, uint32_t acc, uint32_t i, uint32_t v, uint32_t m)
{
    switch (scheme) {
    case 2:
        return static_cast<uint32_t>(((acc * 131ULL + v) % 99991 * 131ULL + m) % 99991);
    case 3:
        return ((acc << 7) | (acc >> 25)) ^ (1009u * v + m);
    default:
        return static_cast<uint32_t>((acc + i * 1ULL * v + (i + 7ULL) * m) % CHECKMOD);
    }
}

int scheme(const Vers* q)
{
    const Vers* e = q;
    do {
        if (e->tag && std::strcmp(e->tag, VQUNIT) == 0) {
            long s = std::lround(e->m >= 0 && e->m < 100 ? e->m : 0);
            return s >= 1 && s <= 3 ? static_cast<int>(s) : DEFSCHEME;
        }
        e = e->next;
    } while (e && e != q);
    return DEFSCHEME;
}

}  // namespace

float vschecks(const Vers* q)
{
    if (!q)
        return 0;
    int s = scheme(q);
    uint32_t acc = 0, i = 0;
    const Vers* e = q;
    do {
        if (!e->tag || std::strcmp(e->tag, VQUNIT) != 0)
            acc = mix(s, acc, ++i, hundredths(e->v), hundredths(e->m));
        e = e->next;
    } while (e && e != q);
    return static_cast<float>(acc % CHECKMOD) / 100.0f;
}

bool vsaccept(const Pvfs* p)
{
    Vers* u = p ? findver(VQUNIT, const_cast<Pvfs*>(p)) : nullptr;
    return u && std::fabs(u->v - vschecks(p->ver)) <= CHECKTOL;
}

Pvfs* makevfs()
{
    Pvfs* r = static_cast<Pvfs*>(std::calloc(1, sizeof(Pvfs)));
    if (!r)
        return nullptr;
    for (const ownvers& o : OWNTABLE)
        r->ver = addvers(o.tag, o.v, o.m, r->ver);
    r->ver = addvers(VQUNIT, 0, OWNSCHEME, r->ver);
    if (Vers* u = findver(VQUNIT, r))
        u->v = vschecks(r->ver);
    r->date = dayntim(__DATE__, __TIME__);
    r->name = dynamstr("Current program");
    r->feat = addxfeat("BUILD", VQ_BUILD_TYPE, r->feat);
    return r;
}
