/*
 * Tests the interval timers by swapping the two clock function pointers for fakes that the tests
 * move by hand, so every elapsed time is exact. Each test makes a timer with T_new, runs intervals
 * with T_beg and T_end, reads its counters or the text from T_rep, and frees it with T_kil. The
 * numbered timers share a table sized by TX_con. TearDown puts the real clocks back and empties
 * that table, so no state passes to the next test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/timers.h"

namespace {

// Read by the fakes and reset by SetUp before each test.
double wall_now;
clock_t cpu_now;
double fake_wall() { return wall_now; }
clock_t fake_cpu() { return cpu_now; }

// Timers read clocks that the tests move by hand.
class Timers : public testing::Test {
protected:
    void SetUp() override
    {
        T_wallclock = fake_wall;
        T_cpuclock = fake_cpu;
        wall_now = 1000.0;
        cpu_now = 0;
    }
    void TearDown() override
    {
        T_wallclock = ATime;
        T_cpuclock = std::clock;
        // TX_con(0) drops any numbered table a test has made.
        TX_con(0);
    }
    // One interval of the given wall and processor seconds.
    static void run(T_timer* t, double wall, double cpu)
    {
        T_beg(t);
        wall_now += wall;
        cpu_now += static_cast<clock_t>(cpu * CLOCKS_PER_SEC);
        T_end(t);
    }
    static std::string rep(T_timer** t, int r)
    {
        // T_rep returns heap text or null; null is kept as "(null)" so it can be compared.
        char* s = T_rep(t, r);
        std::string out = s ? s : "(null)";
        std::free(s);
        return out;
    }
};

TEST_F(Timers, EndWithoutStartCountsAnError)
{
    T_timer* t = T_new("Step", 0);
    T_end(t);
    // An unmatched end counts an error and adds no interval and no time.
    EXPECT_EQ(t->er, 1);
    EXPECT_EQ(t->n, 0);
    EXPECT_EQ(t->et, 0.0);
    EXPECT_EQ(t->ct, 0.0);
    T_kil(t);
}

// A start while running counts an error and leaves the timer running: a restarting
// or automatic timer ends the running interval first, a plain one forgets it.
TEST_F(Timers, SecondStartEndsOrDropsTheFirst)
{
    const struct {
        const char* kind;
        int flag;
        int n;       // intervals after the second start
        double ct;   // wall-clock seconds then
        int n_end;   // and after the end, one second later
        double ct_end;
    } rows[] = {
        {"restarting", T_RESTART, 1, 2.0, 2, 3.0},
        {"automatic", T_AUTO, 1, 2.0, 2, 3.0},
        {"plain", 0, 0, 0.0, 1, 1.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kind);
        T_timer* t = T_new("Step", r.flag);
        if (!(r.flag & T_AUTO)) T_beg(t);  // an automatic timer starts when it is made
        wall_now += 2;
        T_beg(t);
        EXPECT_EQ(t->er, 1);
        EXPECT_EQ(t->n, r.n);
        EXPECT_EQ(t->state, 1);
        EXPECT_DOUBLE_EQ(t->ct, r.ct);
        wall_now += 1;
        T_end(t);
        EXPECT_EQ(t->n, r.n_end);
        EXPECT_DOUBLE_EQ(t->ct, r.ct_end);
        T_kil(t);
    }
}

TEST_F(Timers, ClearKeepsOnlyTheTitle)
{
    T_timer* t = T_new("Step", T_RESTART);
    run(t, 1, 1);
    T_end(t);
    T_clr(t);
    EXPECT_STREQ(t->title, "Step");
    // The sum is zero only if the counts, the flag and the state are all cleared.
    EXPECT_EQ(t->n + t->er + t->flag + t->state, 0);
    EXPECT_EQ(t->ct, 0.0);
    // T_kil returns null, so a caller can clear its pointer in the same statement.
    EXPECT_EQ(T_kil(t), nullptr);
}

TEST_F(Timers, ReportTable)
{
    // Each run adds 1.5 s wall and 0.5 s CPU, so four runs give 6.000 s at 1500 ms and 2.000 s at
    // 500 ms. Without TR_WIDE the line breaks before the CPU count, and a timer with no interval
    // reports null.
    const struct {
        int intervals;
        int flags;
        const char* text;
    } cases[] = {
        {1, TR_TITLE | TR_WALL | TR_COUNT, "Step ET =  1.500 (1)\n"},
        {1, TR_TITLE | TR_BREAK | TR_WALL, "Step\n ET =  1.500 (1)\n"},
        {1, TR_CPU | TR_ERRORS, " CPU =  0.500 (1) (0 errors)\n"},
        {4, TR_TITLE | TR_WALL | TR_CPU | TR_COUNT | TR_ERRORS,
         "Step ET =  6.000 (4 @ 1500.000 ms) CPU =  2.000\n (4 @ 500.000 ms) (0 errors)\n"},
        {4, TR_TITLE | TR_WALL | TR_CPU | TR_COUNT | TR_ERRORS | TR_WIDE,
         "Step ET =  6.000 (4 @ 1500.000 ms) CPU =  2.000 (4 @ 500.000 ms) (0 errors)\n"},
        {0, TR_TITLE | TR_WALL, "(null)"},
    };
    for (const auto& c : cases) {
        T_timer* t = T_new("Step", 0);
        for (int i = 0; i < c.intervals; ++i)
            run(t, 1.5, 0.5);
        EXPECT_EQ(rep(&t, c.flags), c.text);
        EXPECT_NE(t, nullptr);
        T_kil(t);
    }
}

TEST_F(Timers, LongTitleBreaksTheLine)
{
    T_timer* t = T_new(std::string(61, 'x').c_str(), 0);
    run(t, 1.5, 0);
    EXPECT_EQ(rep(&t, TR_TITLE | TR_WALL), std::string(61, 'x') + "\n ET =  1.500 (1)\n");
    T_kil(t);
}

TEST_F(Timers, AutomaticTimerIsEndedAndFreedByItsReport)
{
    // A null title reports as empty, hence the two leading spaces; the report ends the automatic
    // timer, frees it and sets the caller's pointer to null.
    T_timer* t = T_new(nullptr, T_AUTO);
    EXPECT_EQ(t->state, 1);
    wall_now += 0.25;
    EXPECT_EQ(rep(&t, TR_TITLE | TR_WALL), "  ET =  0.250 (1)\n");
    EXPECT_EQ(t, nullptr);

    T_timer* idle = T_new("Idle", T_AUTO);
    T_clr(idle);  // no interval, and no longer automatic
    EXPECT_EQ(rep(&idle, TR_WALL), "(null)");
    ASSERT_NE(idle, nullptr);
    // With the flag set back by hand, the next report frees the timer even though it has nothing
    // to report.
    idle->flag = T_AUTO;
    EXPECT_EQ(rep(&idle, TR_WALL), "(null)");
    EXPECT_EQ(idle, nullptr);
}

TEST_F(Timers, NumberedTimersNeedASizedTable)
{
    // Before TX_con sizes the table, numbered calls change nothing and TX_rep prints nothing.
    TX_beg(3);
    TX_end(3);
    TX_nam(3, "x");
    EXPECT_EQ(T_TX, nullptr);
    EXPECT_EQ(N_TX, 0);
    testing::internal::CaptureStdout();
    TX_rep(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    TX_con(4);
    ASSERT_EQ(N_TX, 4);
    EXPECT_EQ(T_TX[0].flag, T_RESTART);
    TX_beg(2);
    cpu_now += CLOCKS_PER_SEC;
    TX_beg(2);  // restarts: one interval and one error
    TX_enm(2, "Two");
    TX_nam(2, "Other");  // a named timer keeps its name
    TX_nam(4, "Four");
    TX_beg(5);           // outside the table
    TX_end(0);
    testing::internal::CaptureStdout();
    TX_rep(0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " [ 2] Two CPU =  1.000 (2 @ 500.000 ms) (1 errors)\n [ 4] \n");
    testing::internal::CaptureStdout();
    // TX_rep(-1) frees the table and sets the count back to zero.
    TX_rep(-1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(T_TX, nullptr);
    EXPECT_EQ(N_TX, 0);
}

}  // namespace
