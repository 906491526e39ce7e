// Placement of an observation's objects: which take part, where each falls in the
// telescope focal plane, on the mask (through the slicer's subfield transforms when
// a front end is set) and on the detector, and the detector gaps added to the
// object ring as pseudo-objects. Positions are mm, angles radians.
#pragma once

#include "engine/obs.h"

// The nod-and-shuffle rotation (two rows) that takes focal-plane positions to the
// mask; set by each object_setup, the identity for a rotation of 0.25 degree or less.
extern vect2 grm[2];
// Active alignment stars met by the thinning of the observation being placed.
extern int refcount;
// Objects rejected by the slicer subfields, and objects placed more than 500 mm
// from the mask centre, since the program started; only the first six of each
// are reported.
extern int Nxfield;
extern int Nfaroff;

// Every observation starts from the same program-wide state, wherever it stands
// in a run: run counters, thinning, marker numbers, mask type, trial copy.
void fresh_state();

// Priority of a detector gap: a must-have that nothing outranks.
constexpr double GAP_PRIORITY = -9.99e+99;

// A focal-plane position (mm) through the front end's slicer, on the mask (mm).
vect2 through_slicer(const Obs* obs, vect2 p);
// The requested slit (islit, mm) at the focal-plane position fpos as the slicer
// shows it on the mask (slit): its sizes times the local magnification, its angle
// the transform's rotation (exact rotation) or the requested angle turned by the
// nearest multiple of pi, kept at or above -175 degrees.
void slicer_slit(objq* ob, const Obs* obs);

// Places every object of the ring and makes the spectrum-length verdict (Flag
// 0x20, 0x40); returns the number of active objects.
int object_setup(Obs* b);
// Places one object: 1 when it ends active with its derived values, 0 otherwise
// (also for a null object).
int fillobject(objq* ob, Obs* obs);

// The detector gaps of the observation's instrument and layout as a ring of gap
// objects, in the order of the gap entries; null when Dstat does not ask for gaps
// or there is no gap data for the instrument.
objq* gap_queue(Obs* ob);
// Appends those gap objects to the end of the object ring when Dstat asks for them.
void add_gaps(Obs* ob);
