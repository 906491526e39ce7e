// Loading the optical definition file into the element ring.
#pragma once

#include "optics/element.h"

// Finds filename along the data-file path (OPTICDEF), judges it with the data-file
// check ("OpticD") and reads it; dodebug is dl for the duration. Returns the ring
// head, or null when the file is missing, unreadable or holds no element, or when
// an instrument of it contains itself (told on standard error with its file and
// line). A telescope, camera, collimator or reimager without focal length is told
// the same way and loads without one (unfocused); so is each member of an
// instrument that names no element, and the instrument, and any holding it or such
// a camera, loads with it noted (unnamed_member).
element* get_optic_data(const char* filename, int dl);

// The line handler: one line of the file and the ring so far (null at first);
// returns the ring. A null line ends the file and clears the reader's state.
void* optstore(char* line, void* head);

// Consistency report of a ring on standard output: elements without data, glasses
// that do not exist, instrument members that name nothing, placeholders without a
// disperser of their kind, subfields without box or transform. Returns how many.
int find_errors(element* head);
