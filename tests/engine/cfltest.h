// Helpers of the sort and conflict tests: objects with footprints made by hand
// (straight edges along y, so a footprint is its box), rings built from lists,
// and an observation with a plain detector.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/conflict.h"
#include "obstest.h"

// A footprint over [x0, x1] x [y0, y1] whose slit centre images at x = cx.
inline spect* boxspect(double x0, double x1, double y0, double y1, double cx)
{
    spect* s = mkspect(cx, (y0 + y1) / 2);
    const double ym = (y0 + y1) / 2;
    s->e1 = {{x0, ym}, {x0, y1}, {x0, y0}, 0, 0};
    s->e2 = {{x1, ym}, {x1, y1}, {x1, y0}, 0, 0};
    s->bb = s->bd = {{x0, x1}, {y0, y1}};
    s->on_det = 1;
    return s;
}

// A footprint of width 1 and height 20 centred on x.
inline spect* boxat(double x)
{
    return boxspect(x - 0.5, x + 0.5, -10, 10, x);
}

// An active placed object with footprint sod (owned), a pinhole slit (so never a
// duplicate of another) at mask position x, y, and input order n.
inline objq* placed(const char* name, int type, spect* sod, double x = 0, double y = 0, int n = 0)
{
    objq* q = mkobj(name, type, OBF_ACTIVE, true);
    q->val->sod = sod;
    q->smpos = {x, y};
    q->slit = {0, CIRCLE, 0, 0, 0, 0};
    q->order = n;
    return q;
}

inline objq* ring_of(const std::vector<objq*>& v)
{
    objq* head = nullptr;
    for (objq* q : v) head = push_obj(q, head);
    return head;
}

inline std::vector<std::string> names_of(objq* head)
{
    std::vector<std::string> v;
    objq* q = head;
    if (q) do {
            v.push_back(q->dat.name);
            q = q->next;
        } while (q != head);
    return v;
}

// Partners named in q's chain with their types, "b:3", in chain order.
inline std::vector<std::string> records_of(const objq* q)
{
    std::vector<std::string> v;
    for (cfl* c = q->val ? q->val->cfq : nullptr; c; c = c->fwd())
        v.push_back(std::string(c->other() ? c->other()->dat.name : "-") + ":" +
                    std::to_string(c->type()));
    return v;
}

// An observation with the detector box [-60, 60] x [-60, 60] mm and radius 100
// mm, no instrument, debug level 1; the scan's program-wide state is fresh and no
// conflict record is held.
struct scanfix : testing::Test {
    Obs* a = nullptr;
    void SetUp() override
    {
        a = defobs(nullptr);
        a->Detect->bb = {{-60, 60}, {-60, 60}};
        a->Detect->vrad = 100;
        a->dlevel = 1;
        DeltaX = 2.5;
        Tobj = nullptr;
        Noutdet = Nduppos = 0;
        Maskx = M_other;
        reset_conflicts();
    }
    void TearDown() override { kill_obs(a); }
    // The pair test with its output.
    int test(objq* p, objq* s, std::string* said = nullptr)
    {
        testing::internal::CaptureStdout();
        int k = find_conflict(p, s, a);
        std::string out = testing::internal::GetCapturedStdout();
        if (said) *said = out;
        return k;
    }
};
