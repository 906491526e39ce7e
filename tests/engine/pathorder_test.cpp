// Cutting-path order: entry points of the openings, the tour over small figures
// whose best order is known, random masks against an independent length, and the
// progress lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "engine/pathorder.h"
#include "obstest.h"
#include "ringtest.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {


// A mask's openings as a ring, freed at the end.
struct mask {
    objq* head = nullptr;
    std::vector<objq*> all;
    ~mask() { kill_objq(head); }
    objq* add(vect2 p, slit s, int type = OBJ_OBJECT)
    {
        objq* q = mkobj(("o" + std::to_string(all.size())).c_str(), type, OBF_ACTIVE, false);
        q->smpos = p;
        q->slit = s;
        head = push_obj(q, head);
        all.push_back(q);
        return q;
    }
    objq* hole(double x, double y) { return add({x, y}, {0, CIRCLE, 0.5, 0.25, 0.25, 0}); }
};

// Every link of the ring is matched by its back link.
bool consistent(objq* head)
{
    for (objq* p : members(head))
        if (!p->next || p->next->last != p) return false;
    return true;
}

// The entry point of an opening of at most 42 mm, worked out here on its own: a
// hole's centre, else the corner at the start of the cut, on the left of it.
vect2 entry(const objq* q)
{
    const slit& s = q->slit;
    if (s.shape == CIRCLE) return q->smpos;
    vect2 u = {cos(s.angle), sin(s.angle)};
    return {q->smpos.x - s.alen * u.x - s.width / 2 * u.y, q->smpos.y - s.alen * u.y + s.width / 2 * u.x};
}

double tour(const std::vector<objq*>& v)
{
    double d = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        vect2 a = entry(v[i]), b = entry(v[(i + 1) % v.size()]);
        d += hypot(b.x - a.x, b.y - a.y);
    }
    return d;
}

// Random holes and slits up to 10 mm long in a disc of 300 mm.
void random_mask(mask& m, int n, unsigned seed)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> r(0, 1);
    for (int i = 0; i < n; ++i) {
        double rad = 300 * sqrt(r(g)), t = 2 * M_PI * r(g);
        vect2 p = {rad * cos(t), rad * sin(t)};
        if (r(g) < 0.2) m.hole(p.x, p.y);
        else m.add(p, {0, RECTANGLE, 0.5 + r(g), 1 + 4 * r(g), 1 + 4 * r(g), (r(g) - 0.5) * 40 * D2R});
    }
}

double number_after(const std::string& text, const std::string& lead)
{
    size_t at = text.find(lead);
    return at == std::string::npos ? NAN : atof(text.c_str() + at + lead.size());
}

TEST(PathOrder, SmallRingsAndNarrowWindowsStayAsTheyAre)
{
    EXPECT_EQ(reorder(nullptr, 5, 0), nullptr);
    struct row {
        int n, kn;
    } rows[] = {{1, 5}, {3, 5}, {5, 1}, {6, 0}};
    for (const row& r : rows) {
        mask m;
        for (int i = 0; i < r.n; ++i) m.hole(10.0 * ((i * 7) % r.n), 0);
        m.head->last->next = nullptr;  // handed over as an open chain
        m.head->last = nullptr;
        CaptureStdout();
        objq* h = reorder(m.head, r.kn, 2);
        EXPECT_EQ(GetCapturedStdout(), "");
        EXPECT_EQ(h, m.head);
        EXPECT_EQ(members(h), m.all);
        EXPECT_TRUE(consistent(h));
    }
}

// Given in crossing order, four corners come back round the square, opened after
// the first of the four equal jumps from the old head.
TEST(PathOrder, SquareInCrossingOrder)
{
    mask m;
    objq* first = m.hole(0, 0);
    m.hole(10, 10);
    m.hole(10, 0);
    m.hole(0, 10);
    objq* h = reorder(m.head, 3, 0);
    m.head = h;
    std::vector<objq*> v = members(h);
    ASSERT_EQ(v.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        vect2 a = v[i]->smpos, b = v[(i + 1) % 4]->smpos;
        EXPECT_EQ(hypot(b.x - a.x, b.y - a.y), 10);
    }
    EXPECT_EQ(totdist(h), 40);
    EXPECT_EQ(h->last, first);
    EXPECT_TRUE(consistent(h));
}

// Points of a half circle are already in their best order; the tour opens at the
// one long jump, the diameter.
TEST(PathOrder, ConvexFigureInOrderOpensAtItsLongestJump)
{
    mask m;
    for (int deg : {60, 80, 100, 120, 140, 160, 180, 0, 20, 40})
        m.hole(50 * cos(deg * D2R), 50 * sin(deg * D2R));
    objq* zero = m.all[7];  // the point at 0 degrees, after the jump from 180
    ASSERT_NEAR(zero->smpos.x, 50, 1e-12);
    std::vector<objq*> before = members(m.head);
    objq* h = reorder(m.head, 100, 0);
    m.head = h;
    EXPECT_EQ(h, zero);
    std::vector<objq*> v = members(h);
    std::rotate(before.begin(), before.begin() + 7, before.end());
    EXPECT_EQ(v, before);
}

TEST(PathOrder, EntryAndExitPoints)
{
    struct row {
        vect2 at;
        slit s;
        vect2 in, out;
    } rows[] = {
        {{3, 4}, {0, CIRCLE, 1, 0.5, 0.5, 0.3}, {3, 4}, {3, 4}},
        // Start of a slit 2 + 3 mm at the origin, the corner half a width aside.
        {{0, 0}, {0, RECTANGLE, 1, 2, 3, 0}, {-2, 0.5}, {-2, 0.5}},
        // Lengths that add up to nothing count from zero.
        {{1, 1}, {0, RECTANGLE, 0, -1, -2, 0}, {1, 1}, {1, 1}},
        {{1, 1}, {0, RECTANGLE, 1, -1, 3, 0}, {2, 1.5}, {2, 1.5}},
        // A detector gap has no size at all.
        {{7, 8}, {0, RECTANGLE, 0, 0, 0, 0}, {7, 8}, {7, 8}},
        {{5, 5}, {0, SQUARE, 2, 1, 1, 90 * D2R}, {4, 4}, {4, 4}},
        {{5, 5}, {0, SQUARE, -2, 1, 1, 0}, {5, 5}, {5, 5}},
        // 50 mm: two pieces of 24.775 mm, the second from 25.225 mm on.
        {{0, 0}, {0, RECTANGLE, 1, 25, 25, 0}, {-25, 0.5}, {0.225, 0.5}},
        // 100 mm: the pieces are split again, the last from 75.3375 mm on.
        {{0, 0}, {0, RECTANGLE, 0, 50, 50, 0}, {-50, 0}, {25.3375, 0}},
    };
    for (const row& r : rows) {
        objq* q = mkobj("x", OBJ_OBJECT, OBF_ACTIVE, false);
        q->smpos = r.at;
        q->slit = r.s;
        endpoints(q);
        EXPECT_NEAR(q->smp1.x, r.in.x, 1e-12) << r.s.shape << " " << r.s.alen;
        EXPECT_NEAR(q->smp1.y, r.in.y, 1e-12) << r.s.shape << " " << r.s.alen;
        EXPECT_NEAR(q->smp2.x, r.out.x, 1e-12) << r.s.shape << " " << r.s.alen;
        EXPECT_NEAR(q->smp2.y, r.out.y, 1e-12) << r.s.shape << " " << r.s.alen;
        kill_objq(q);
    }
}

// However long, an opening is split a bounded number of times: its entry is its
// start and its exit the start of its last piece.
TEST(PathOrder, VeryLongOpeningsEndPromptly)
{
    objq* q = mkobj("x", OBJ_OBJECT, OBF_ACTIVE, false);
    q->slit = {0, RECTANGLE, 0, 1e300, 1e300, 0};
    endpoints(q);
    EXPECT_EQ(q->smp1.x, -1e300);
    EXPECT_EQ(q->smp1.y, 0);
    EXPECT_GT(q->smp2.x, 0.99e300);
    EXPECT_LE(q->smp2.x, 1e300);
    kill_objq(q);
}

TEST(PathOrder, RevertReversesTheObjectsAfterANode)
{
    struct row {
        int k;
        std::vector<int> order;
    } rows[] = {
        {3, {0, 3, 2, 1, 4, 5}},
        {1, {0, 1, 2, 3, 4, 5}},
        {2, {0, 2, 1, 3, 4, 5}},
        {5, {0, 5, 4, 3, 2, 1}},
    };
    for (const row& r : rows) {
        mask m;
        for (int i = 0; i < 6; ++i) m.hole(i, 0);
        revert(m.head, r.k);
        std::vector<objq*> want;
        for (int i : r.order) want.push_back(m.all[i]);
        EXPECT_EQ(members(m.head), want) << r.k;
        EXPECT_TRUE(consistent(m.head));
    }
}

// Any mask: the same objects come back in one consistent ring, never longer.
TEST(PathOrder, RandomMasksComeBackWholeAndNoLonger)
{
    for (int n : {4, 10, 100, 500})
        for (unsigned seed : {1u, 2u, 3u}) {
            mask m;
            random_mask(m, n, seed * 977 + n);
            double before = tour(m.all);
            objq* h = reorder(m.head, (2 * n + 1) / 3, 0);
            m.head = h;
            std::vector<objq*> v = members(h);
            EXPECT_EQ(std::set<objq*>(v.begin(), v.end()), std::set<objq*>(m.all.begin(), m.all.end()));
            EXPECT_EQ(v.size(), m.all.size());
            EXPECT_TRUE(consistent(h));
            EXPECT_LE(tour(v), before + 1e-9) << n << " " << seed;
            for (objq* q : v) EXPECT_EQ(q->flag, OBF_ACTIVE);
        }
}

// Random masks of 100 to 1,000 openings: less than half the length of the random
// order, and the printed figures agree with lengths worked out here.
TEST(PathOrder, ToursOfRandomMasksAndTheirFigures)
{
    for (int n : {100, 300, 1000}) {
        mask m;
        random_mask(m, n, 4242u + n);
        double before = tour(m.all);
        CaptureStdout();
        objq* h = reorder(m.head, (n + 5) / 2, 1);
        std::string out = GetCapturedStdout();
        m.head = h;
        double after = tour(members(h));
        EXPECT_LT(after, before / 2) << n;

        EXPECT_EQ(number_after(out, "  Start reorder with "), n);
        EXPECT_NEAR(number_after(out, " nodes and total distance of "), before, 0.005);
        EXPECT_NEAR(number_after(out, "  End reorder with new distance "), after, 0.005);
        double saved = number_after(out, "  Saved ");
        EXPECT_NEAR(saved, before - after, 0.005);
        EXPECT_NEAR(number_after(out, " mm., or "), (before - after) * 60 / 1270, 0.05);
        EXPECT_NEAR(number_after(out, " seconds.  Improvement "), (before - after) * 100 / before, 0.005);
    }
}

// A progress line with each number, and the blanks before it, as " #".
std::string skeleton(const std::string& line)
{
    std::string k;
    for (size_t i = 0; i < line.size();) {
        bool num = isdigit(static_cast<unsigned char>(line[i])) ||
                   (line[i] == '-' && i + 1 < line.size() && isdigit(static_cast<unsigned char>(line[i + 1])));
        if (!num) {
            k += line[i++];
            continue;
        }
        while (!k.empty() && k.back() == ' ') k.pop_back();
        k += " #";
        for (++i; i < line.size() && (isdigit(static_cast<unsigned char>(line[i])) || line[i] == '.');) ++i;
    }
    return k;
}

TEST(PathOrder, ProgressLinesAtDebugLevel2)
{
    mask m;
    random_mask(m, 40, 7);
    CaptureStdout();
    m.head = reorder(m.head, 22, 2);
    std::string out = GetCapturedStdout();
    std::vector<std::string> lines;
    for (size_t i = 0; i < out.size();) {
        size_t e = out.find('\n', i);
        lines.push_back(skeleton(out.substr(i, e - i)));
        i = e + 1;
    }
    // (int) ln 40 + 2 = 5 attraction passes; "Saved" ends without a line end.
    std::vector<std::string> want = {"  Start reorder with # nodes and total distance of # mm."};
    for (int i = 0; i < 5; ++i) want.push_back(" NNA # in # loops changed #; #");
    size_t iterations = lines.size() - want.size() - 3;
    for (size_t i = 0; i < iterations; ++i) want.push_back("  Iteration # made # changes, # in secondary, #");
    want.push_back("  End reorder with new distance # mm.");
    want.push_back("  In # iterations, made # changes.");
    want.push_back("  Saved # mm., or # seconds.  Improvement #%.");
    EXPECT_EQ(lines, want) << out;
    EXPECT_GT(iterations, 0u);
    EXPECT_EQ(out.substr(0, 50), "  Start reorder with 40 nodes and total distance o");
    EXPECT_EQ(out.back(), '\n');
}

// Detector gaps follow the tour in their order and change nothing in it.
TEST(PathOrder, DetectorGapsTakeNoPart)
{
    mask with, without;
    std::mt19937 g(5);
    std::uniform_real_distribution<double> r(-100, 100);
    std::vector<objq*> gaps;
    for (int i = 0; i < 30; ++i) {
        vect2 p = {r(g), r(g)};
        with.hole(p.x, p.y);
        without.hole(p.x, p.y);
        if (i % 7 == 3) gaps.push_back(with.add({r(g), r(g)}, {0, RECTANGLE, 0, 0, 0, 0}, OBJ_GAP));
    }
    objq* h = reorder(with.head, 15, 0);
    with.head = h;
    without.head = reorder(without.head, 15, 0);
    std::vector<objq*> v = members(h), w = members(without.head);
    ASSERT_EQ(v.size(), w.size() + gaps.size());
    for (size_t i = 0; i < w.size(); ++i) {
        EXPECT_EQ(v[i]->smpos.x, w[i]->smpos.x);
        EXPECT_EQ(v[i]->smpos.y, w[i]->smpos.y);
    }
    EXPECT_EQ(std::vector<objq*>(v.end() - gaps.size(), v.end()), gaps);
    EXPECT_TRUE(consistent(h));
}

// Openings all in one place, or at positions that are not numbers: the ring comes
// back whole and the figures stay numbers.
TEST(PathOrder, DegenerateMasks)
{
    {
        mask m;
        for (int i = 0; i < 6; ++i) m.hole(5, 5);
        CaptureStdout();
        m.head = reorder(m.head, 3, 1);
        std::string out = GetCapturedStdout();
        EXPECT_NE(out.find("  Saved  0.00 mm., or   0.0 seconds.  Improvement  0.00%.\n"),
                  std::string::npos)
            << out;
        EXPECT_EQ(members(m.head).size(), 6u);
    }
    {
        mask m;
        for (int i = 0; i < 8; ++i) m.hole(i * 3, i % 2);
        m.all[2]->smpos.x = NAN;
        m.all[5]->slit = {0, RECTANGLE, 1, NAN, 2, 0};
        m.all[6]->slit = {0, RECTANGLE, 1, INFINITY, 2, 0};
        m.head = reorder(m.head, 4, 0);
        std::vector<objq*> v = members(m.head);
        EXPECT_EQ(std::set<objq*>(v.begin(), v.end()), std::set<objq*>(m.all.begin(), m.all.end()));
        EXPECT_TRUE(consistent(m.head));
    }
}

}  // namespace
