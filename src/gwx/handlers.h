// The one pattern of a window's events: a table of handlers by event type, and the
// one rule for reporting the events a window has no handler for.
#pragma once

#include <initializer_list>
#include <stdexcept>

#include "gwx/duv.h"

// Event types a table holds, X's own and GWX_DEAD among them.
constexpr int GWX_EVENT_TYPES = 69;
static_assert(GWX_DEAD < GWX_EVENT_TYPES, "a lost connection has its place in every table");

// Handlers return R and take the event and the window's arguments A. Types without
// an entry go to `rest`, types beyond the table to `outside` (`rest` unless given).
// A constant table with an entry beyond the table does not compile.
template <class R, class... A>
struct GWX_EventTable {
    using handler = R (*)(const XEvent&, A...);
    struct entry {
        int type;
        handler h;
    };
    handler on[GWX_EVENT_TYPES];
    handler outside;

    constexpr GWX_EventTable(handler rest, std::initializer_list<entry> entries)
        : GWX_EventTable(rest, entries, rest)
    {
    }
    constexpr GWX_EventTable(handler rest, std::initializer_list<entry> entries, handler beyond)
        : on{}, outside(beyond)
    {
        for (handler& h : on) h = rest;
        for (const entry& e : entries) {
            if (e.type < 0 || e.type >= GWX_EVENT_TYPES) throw std::out_of_range("event type beyond the table");
            on[e.type] = e.h;
        }
    }

    R dispatch(const XEvent& ev, A... a) const
    {
        return (ev.type >= 0 && ev.type < GWX_EVENT_TYPES ? on[ev.type] : outside)(ev, a...);
    }
};

// A run of events of one type that a window has no handler for is reported at most
// GWX_UNKNOWN_REPORTS times; an event the window handles ends the run.
constexpr int GWX_UNKNOWN_REPORTS = 4;

struct GWX_UnknownRun {
    int type = 0;          // of the run; 0 when there is none
    int run = 0;           // events in the run
    bool counted = false;  // the event in hand was counted

    // Counts the event in hand, of type t, as unknown; true when it is to be reported.
    bool count(int t)
    {
        if (t != type) run = 0;
        type = t;
        counted = true;
        // Held just past the limit, so that no run is long enough to overflow.
        if (run <= GWX_UNKNOWN_REPORTS) ++run;
        return run <= GWX_UNKNOWN_REPORTS;
    }
    // After each event: one that was not counted ends the run.
    void next()
    {
        if (!counted) type = 0;
        counted = false;
    }
};
