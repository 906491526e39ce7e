// The object checks: thresholds, the report's lines and their order.
#include <gtest/gtest.h>

#include "cfltest.h"
#include "engine/objcheck.h"

namespace {

// n active objects, the first ones carrying the given check bits, one each;
// extra inactive objects carry every bit.
objq* checked(int n, std::vector<int> bits, int inactive = 0)
{
    std::vector<objq*> v;
    for (int i = 0; i < n + inactive; ++i) {
        objq* q = mkobj("o", OBJ_OBJECT, i < n ? OBF_ACTIVE : 0, false);
        // Inactive objects get 0x3fff, so they would trip every check if counted; active objects
        // past the end of bits get no bit.
        q->cflag = i >= n ? 0x3fff : i < static_cast<int>(bits.size()) ? bits[i] : 0;
        v.push_back(q);
    }
    // The caller owns the returned ring and frees it with kill_objq.
    return ring_of(v);
}

struct report {
    int r;
    std::string said;
};

report check_of(objq* ring)
{
    // object_check prints its report to stdout, so the text is captured while it runs and returned
    // beside its result.
    testing::internal::CaptureStdout();
    int r = object_check(ring);
    return {r, testing::internal::GetCapturedStdout()};
}

}  // namespace

TEST(ObjCheck, Table)
{
    // The heading row expected when 1 of 10 active objects is flagged: 1/10 = 10%.
    const std::string head10 = "\n ** Warning:  10% of 10 active objects have unusual parameters!\n";
    struct row {
        const char* what;
        int n;
        std::vector<int> bits;
        int inactive;
        int r;
        std::string said;
    } rows[] = {
        {"negative use", 10, {0x1}, 0, 1, head10 + "  *  10% have negative use counts.\n\n"},
        {"pre-comments 1 in 10", 10, {0x8}, 0, 1,
         head10 + "  *  10% have pre-comments (these are unusual).\n\n"},
        {"pre-comments 1 in 20", 20, {0x8}, 0, 0, ""},
        {"alignment hole 1 in 50", 50, {0x2000}, 0, 1,
         "\n ** Warning:   2% of 50 active objects have unusual parameters!\n"
         "  *   1  have non-default alignment holes.\n\n"},
        {"six objects are never checked", 6, {0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff},
         0, 0, ""},
        {"inactive objects do not count", 7, {}, 20, 0, ""},
        {"9.09 % does not reach 10", 11, {0x4}, 0, 0, ""},
        {"either length bit", 10, {0x80, 0x100}, 0, 1,
         "\n ** Warning:  20% of 10 active objects have unusual parameters!\n"
         "  *  20% have slit length out of range.\n\n"},
        // Table order, whatever the bits; the heading counts objects, not bits.
        {"several", 10, {0x1000 | 0x8, 0x8, 0x1, 0x2000}, 0, 4,
         "\n ** Warning:  40% of 10 active objects have unusual parameters!\n"
         "  *  20% have pre-comments (these are unusual).\n"
         "  *  10% have negative use counts.\n"
         "  *   1  have non-default alignment holes.\n"
         "  *  10% have Echelle objects without default slit.\n\n"},
        {"every check", 100, std::vector<int>(40, 0x3fff), 0, 13, ""},
    };
    for (const row& r : rows) {
        objq* ring = checked(r.n, r.bits, r.inactive);
        report got = check_of(ring);
        EXPECT_EQ(got.r, r.r) << r.what;
        // The "every check" row returns 13, and its long report is not compared; only its count
        // is.
        if (r.r < 13) {
            EXPECT_EQ(got.said, r.said) << r.what;
        }
        kill_objq(ring);
    }
    // An empty ring triggers no check and prints nothing.
    EXPECT_EQ(check_of(nullptr).r, 0);
}

TEST(ObjCheck, SingleTest)
{
    // Four active objects: the first carries 0x10, the second 0x10|0x20, the last two carry
    // nothing.
    objq* ring = checked(4, {0x10, 0x10 | 0x20});
    EXPECT_EQ(objc_total(ring, 0x10), 2);
    // objc_total counts objects, not bits: mask 0x30 matches both flagged objects once each,
    // giving 2, not 3.
    EXPECT_EQ(objc_total(ring, 0x30), 2);
    EXPECT_EQ(objc_total(ring, 0x40), 0);
    testing::internal::CaptureStdout();
    // One of four objects holds 0x20, which is 25%: a threshold of 25 reports it and 26 does not.
    EXPECT_EQ(objc_test(ring, 1, 0x20, 25, "x"), 1);  // not the first report: no heading
    EXPECT_EQ(objc_test(ring, 1, 0x20, 26, "x"), 0);
    // With no object carrying 0x40, even a threshold of 0 reports nothing and returns 0.
    EXPECT_EQ(objc_test(ring, 0, 0x40, 0, "y"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  *  25% have x.\n");
    kill_objq(ring);
    EXPECT_EQ(objc_test(nullptr, 0, 0x1, 0, "z"), 0);
}
