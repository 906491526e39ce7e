// Slit extension into the free space around each rectangular target slit, end by
// end, without making new conflicts; and the wing-chip alignment holes. Lengths are
// mask mm.
#pragma once

#include "engine/obs.h"

// One end of a slit being extended: the object, the object its last conflicting
// trial met (a partner, or the object itself at a boundary: the detector's, the
// mask's, the subfield's or the plate's edge, or an avoid circle of the mask type),
// the side (0 the alen end, 1 the blen end) and the free length in front of it, mm.
// Legs form a null-terminated list.
struct sleg {
    sleg* next;
    sleg* last;
    objq* objec;
    objq* confl;
    int side;
    double free;
};

// Per-end states in objval.stat[side].
constexpr int SLE_OPEN = 0x1;    // may be extended
constexpr int SLE_HALF = 0x2;    // took half of a gap shared with a facing end
constexpr int SLE_AGAIN = 0x4;   // its free length must be searched again

// Lengthens every active rectangular target slit into free space and sets slext bit
// 0x2; leaves obs->ob sorted by sort_decide. Sets Maskx from the observation first.
void extend_slits(Obs* obs);

// Appends the wing-chip holes of wing_set at the tail of the observation's ring,
// less each one the cutter would skip (avoided, off_plate), which a line names.
void add_wings(Obs* obs);
// The wing-chip holes of the observation's configuration with their sky positions,
// as a ring; null when it has none.
objq* wing_set(Obs* obs);
// A hole of diameter d (mm) at (x, y) with its twins: flags bit 0x1 mirrors in x
// (when x is not 0), bit 0x2 in y (when y is not 0); ring order (x, y), (-x, y),
// (x, -y), (-x, -y). Each row (a hole and its twin in x) takes the next number of
// its names; wing_set starts every mask's numbers from 0.
objq* wing_holes(int flags, double x, double y, double d);

// The search rounds: a leg per end of every eligible slit with its free length;
// the re-search of ends marked SLE_AGAIN; the order of extension; one walk that
// extends legs, returning the list when another round is needed, else null (the
// legs are then freed).
sleg* scan_free(Obs* obs);
sleg* scan_sle(sleg* legs, Obs* obs);
sleg* sort_sle(sleg* legs);
sleg* fix_sle(sleg* legs, Obs* obs);

// Free extension (mm, 0 when none) in front of the leg, searched to the tolerance of
// class cc (0 coarsest to 4 finest).
double free_space(Obs* obs, sleg* leg, int cc);
// The object in conflict with b lengthened by a on side e (b itself at a boundary),
// testing f first when given; null when that trial is free, for null b or a = 0.
// Records no conflict and leaves the run's boundary counts as they were.
objq* conflict_x(Obs* obs, objq* b, int e, objq* f, double a);
// Lengthens side e of o by a mm and recomputes its footprint at that end.
void augment_side(Obs* obs, objq* o, int e, double a);

// Leg lists: push_sleg appends a (or list a) to the tail of list b and returns the
// head; pop_sleg unlinks a and returns its next leg, else the one before it;
// kill_sleg does the same and frees a; head_sleg and tail_sleg find the ends.
sleg* push_sleg(sleg* a, sleg* b);
sleg* pop_sleg(sleg* a);
sleg* kill_sleg(sleg* a);
sleg* head_sleg(sleg* a);
sleg* tail_sleg(sleg* a);
// Extension order: the smaller stat & 3, the smaller free length, the larger x of the
// spectrum edge at the leg's end, the larger footprint centre x (>= 0: a first).
int sleg_decide(sleg* a, sleg* b);
// Stable natural merge sort of a leg list; returns its new head.
sleg* sort_sleg(sleg* legs, int (*decision)(sleg*, sleg*));
