// The windows' event pattern without a display: the table of handlers by event
// type, and the run rule of the events a window has no handler for.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/handlers.h"

#include <vector>

namespace {

// Each handler answers its own code and hands back the type it was given.
int rest(const XEvent& ev, int* seen) { return *seen = ev.type, 1; }
int press(const XEvent& ev, int* seen) { return *seen = ev.type, 2; }
int dead(const XEvent& ev, int* seen) { return *seen = ev.type, 3; }
int beyond(const XEvent& ev, int* seen) { return *seen = ev.type, 4; }

using table = GWX_EventTable<int, int*>;
constexpr table with_outside{rest, {{ButtonPress, press}, {GWX_DEAD, dead}}, beyond};
constexpr table without_outside{rest, {{ButtonPress, press}, {GWX_DEAD, dead}}};

TEST(EventTable, eachTypeGoesToItsHandlerWithTheWindowsArguments)
{
    struct row {
        int type, code, code_without_outside;
    } rows[] = {
        {ButtonPress, 2, 2},
        {GWX_DEAD, 3, 3},
        {Expose, 1, 1},
        {ButtonRelease, 1, 1},
        {LASTEvent, 1, 1},
        {GWX_EVENT_TYPES - 1, 1, 1},
        // Beyond the table: its own handler, else the rest's.
        {GWX_EVENT_TYPES, 4, 1},
        {-1, 4, 1},
        {1 << 20, 4, 1},
    };
    for (const row& r : rows) {
        XEvent ev{};
        ev.type = r.type;
        int seen = 0;
        EXPECT_EQ(with_outside.dispatch(ev, &seen), r.code) << r.type;
        EXPECT_EQ(seen, r.type);
        seen = 0;
        EXPECT_EQ(without_outside.dispatch(ev, &seen), r.code_without_outside) << r.type;
        EXPECT_EQ(seen, r.type);
    }
}

TEST(EventTable, anEntryBeyondTheTableIsRefused)
{
    for (int type : {-1, GWX_EVENT_TYPES, 1 << 20})
        EXPECT_THROW((table{rest, {{ButtonPress, press}, {type, dead}}}), std::out_of_range) << type;
}

// Events in order: a positive type is one the window has no handler for, a
// negative one an event of that type it handles. Gives the types reported.
std::vector<int> reported(const std::vector<int>& events)
{
    GWX_UnknownRun u;
    std::vector<int> out;
    for (int e : events) {
        if (e > 0 && u.count(e)) out.push_back(e);
        u.next();
    }
    return out;
}

TEST(UnknownRun, aRunOfOneTypeIsReportedAtMostFourTimes)
{
    struct row {
        std::vector<int> events, reported;
    } rows[] = {
        {{3, 3, 3, 3, 3, 3}, {3, 3, 3, 3}},
        // Another type starts a run of its own.
        {{3, 9, 9, 3}, {3, 9, 9, 3}},
        {{3, 3, 3, 3, 3, 9, 3, 3}, {3, 3, 3, 3, 9, 3, 3}},
        // An event handled ends the run, even one of the run's type (a client
        // message that is a close request).
        {{3, 3, 3, 3, -Expose, 3}, {3, 3, 3, 3, 3}},
        {{33, 33, 33, 33, -33, 33, 33}, {33, 33, 33, 33, 33, 33}},
        {{-Expose, 3, -Expose, 3, -Expose, 3, -Expose, 3, -Expose, 3}, {3, 3, 3, 3, 3}},
    };
    for (const row& r : rows) EXPECT_EQ(reported(r.events), r.reported) << ::testing::PrintToString(r.events);
}

}  // namespace
