// Managed lists and the dispatcher's watch for a dead connection, without a display.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/duv.h"

#include <cstdio>

namespace {

// Each test gets a fresh list from SetUp, which is freed again in TearDown; the forty ints only
// supply distinct addresses to store as entries.
struct managed : ::testing::Test {
    ManagedList l;
    int widgets[40];
    void SetUp() override { gwx_InitList(&l); }
    void TearDown() override { gwx_FreeList(&l); }
    void add(int i)
    {
        // The entry is a temporary, yet the tests later find &widgets[i] in olist, so the list
        // keeps the entry's contents rather than the address of o.
        ManagedObject o{&widgets[i], nullptr};
        GWX_AddList(&l, &o);
    }
};

TEST_F(managed, theSixteenthEntryMovesToACapacityOf32)
{
    EXPECT_EQ(l.olist, nullptr);
    // Fifteen entries fit a capacity of 16 and leave slot 15 null. The sixteenth fills that last
    // slot, so the capacity doubles to 32 and slot 16 becomes the null one after the entries.
    for (int i = 0; i < 15; i++) add(i);
    EXPECT_EQ(l.mlist, 16);
    EXPECT_EQ(l.olist[15].object, nullptr);
    add(15);
    EXPECT_EQ(l.mlist, 32);
    EXPECT_EQ(l.nlist, 16);
    EXPECT_EQ(l.olist[16].object, nullptr);
    for (int i = 0; i < 16; i++) EXPECT_EQ(l.olist[i].object, &widgets[i]);
}

TEST_F(managed, removingShiftsTheLaterEntriesAndReportsTheCount)
{
    for (int i = 0; i < 3; i++) add(i);
    ManagedObject o{&widgets[1], nullptr};
    // GWX_RemList writes the remaining count and the list's address to stderr, so the expected
    // line is built from the same pointer.
    testing::internal::CaptureStderr();
    GWX_RemList(&l, &o);
    std::string err = testing::internal::GetCapturedStderr();
    char want[64];
    snprintf(want, sizeof want, "GWX_RemList(%p): nlist=2\n", (void*)&l);
    EXPECT_EQ(err, want);
    EXPECT_EQ(l.olist[0].object, &widgets[0]);
    EXPECT_EQ(l.olist[1].object, &widgets[2]);
    EXPECT_EQ(l.olist[2].object, nullptr);

    // An object that is not in the list changes nothing; its message is captured only to keep it
    // out of the output.
    ManagedObject absent{&widgets[9], nullptr};
    testing::internal::CaptureStderr();
    GWX_RemList(&l, &absent);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(l.nlist, 2);
}

TEST_F(managed, aListWithoutEntriesIsLeftAlone)
{
    ManagedObject o{&widgets[0], nullptr};
    testing::internal::CaptureStderr();
    GWX_RemList(&l, &o);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(l.nlist, 0);
}

// Seventeen idle polls with unread data report nothing; the eighteenth reports
// the connection dead. A poll without unread data starts the count again.
TEST(DeadConnection, eighteenReadableIdlePollsInARow)
{
    // Each idle poll that finds unread data raises kill by one and sets the sleep to 20. The
    // eighteenth poll brings kill to 18 and returns 1.
    int kill = 0, sleep = 200;
    for (int i = 1; i <= 17; i++) {
        EXPECT_EQ(gwx_IdleStep(&kill, 1, &sleep), 0) << i;
        EXPECT_EQ(sleep, 20);
    }
    EXPECT_EQ(gwx_IdleStep(&kill, 1, &sleep), 1);
    EXPECT_EQ(kill, 18);

    // A poll with nothing unread resets kill to 0 and leaves the sleep as it was.
    kill = 10, sleep = 120;
    EXPECT_EQ(gwx_IdleStep(&kill, 0, &sleep), 0);
    EXPECT_EQ(kill, 0);
    EXPECT_EQ(sleep, 120);
}

TEST(Blink, phaseTurnsWhenTheCountdownRunsOut)
{
    // The countdown turns the phase once it reaches zero or less: 600 less 599 leaves 1 and
    // nothing turns, while 600 less 600 turns. A turn toggles bit 8 (4 to 12, 12 to 4, 0x20 to
    // 0x28) and resets blink to 600. Flags 0 and 16 turn nothing even after 700 ms, and their
    // countdown stays at 600.
    struct row {
        int flag, blink, elapsed;
        int turned, flag_after, blink_after;
    } rows[] = {
        {4, 600, 599, 0, 4, 1},
        {4, 1, 1, 1, 12, 600},
        {12, 20, 50, 1, 4, 600},
        {0x20, 600, 600, 1, 0x28, 600},
        {0, 600, 700, 0, 0, 600},
        {16, 600, 700, 0, 16, 600},
    };
    for (const auto& r : rows) {
        int flag = r.flag, blink = r.blink;
        EXPECT_EQ(gwx_BlinkStep(&flag, &blink, r.elapsed), r.turned) << r.flag << " " << r.blink;
        EXPECT_EQ(flag, r.flag_after);
        EXPECT_EQ(blink, r.blink_after);
    }
}

}  // namespace
