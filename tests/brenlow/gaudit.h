// The audits of the cutter's G-code: the file is read as the controller runs it
// (absolute and relative words, inch or millimetre units, clockwise arcs, laser
// switches and dwells), and every place where a move ends, the laser is switched on
// or cuts, is checked against the avoid circles grown by the tool radius; or every
// place an opening is cut, against the piece it must lie in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "brenlow/opts.h"
#include "core/vqtypes.h"
#include "engine/cutcfg.h"

// From a position written in the file (mm on the blank) to the frame of the mask
// the avoid circles are given in (mm); submask is the number of the last submask
// line before it ("( Submask n ...", "( Mask s.n ...", "( [n] ..."), -1 before any.
using unplacer = std::function<vect2(int submask, vect2 p)>;

// A place within reach of an avoid circle: the file's line (from 1), the position
// in the mask's frame (mm) and what the head did there.
struct gfault {
    int line;
    vect2 at;
    std::string what;
};

// The faults of the G-code text against the circles (mm) grown by tool (mm); a
// point closer than a micron inside the reach is no fault. Without an unplacer the
// file's positions are the mask's.
std::vector<gfault> avoidaudit(const std::string& gcode, const avoids* circles, double tool,
                               const unplacer& unplace = nullptr);

// The places where the G-code text cuts an object's opening outside a piece of
// half width hw and half height hh (mm) with corners of radius r about (0, o), each
// grown by margin (mm, the half beam); a point within a micron is no fault. Only
// laser-on points between an object's "( Obj:" line and the next label, outline,
// notch or hole are looked at.
std::vector<gfault> pieceaudit(const std::string& gcode, double hw, double hh, double r, double o,
                               double margin);

// The unplacer of a blank of mask type `type` (TELK3 or BRISA; any other: none),
// for an inch file written without thermal correction with the options o. Uses the
// cutter's own submask transform, so the cutting table must be loaded (CDhead).
unplacer blankframe(int type, const opts& o);

// The faults, one per line, for a test's message.
std::string describe(const std::vector<gfault>& faults);
