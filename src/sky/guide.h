// The guide stars of the shown observation: which probe's patrol area holds a
// position, whether a star's magnitude suits it, the quality of a candidate, the
// setting, finding, checking and automatic choice of the two guide stars, and the
// guider coordinates of the selected star.
//
// Positions are compared on the map's projection plane (arcsec), in the map's
// equinox: stored guide stars are precessed to it first. Only the first two probes
// that the guider section defines take part. The probes' patrol areas are centred
// at (-xc, yc) on the plane, the single field at (-g_offaxis_x, g_offaxis_y): the
// offsets of the defaults file count east and north, the plane's x west.
#pragma once

#include "core/vqtypes.h"

struct Obs;
struct gpos;

// The area (1 or 2) of the probe that holds the unit vector v, 0 for none; with no
// probes 1 when v lies in the single guider field. Edges count as inside; polar
// angles run from 0 to 360 degrees.
int find_gpos(vect3 v);
// The area of list star `star` when its magnitude lies within that area's limits
// (both inclusive), else 0; 0 for an index below 0.
int check_star(int star);
// ((v - (a + b)/2) / (b - a))^2 capped at 1; for a = b, 0 at v = a and 1 elsewhere.
double range_scale(double v, double a, double b);
// Quality of list star `star` as a guide star, lower is better (0 to 1): position
// in the nearer probe's area, magnitude within its limits, distance to the nearest
// other star. 0 for an index below 0.
double guide_metric(int star);
// Makes list star `star` the guide star of its area; with tog, clears that guide
// star instead when it is this star. Marks the observation changed (bit 0).
void map_guideset(int star, int tog);
// Index of the list star at the stored guide star (within 0.4 arcsec), -1 when
// none is or the slot is unset.
int check_guidestar(const gpos* gs);
// find_gpos of a stored guide star, 0 when the slot is unset.
int guider_index(const gpos* g);
// With 10 stars or more in the list: clears each guide star outside its own area
// (and agscan); an unset one clears agscan too.
void validate_guiders(Obs* obs);
// The automatic choice for the unset guide stars of the main instrument with the
// USNO-A catalogue when obs->autogs asks for it: 0, or -1 without observation or
// stars. An area without a candidate is reported on standard output.
int get_autogs(Obs* obs);
// The area of the selected star, with its guider coordinates in v and an offset in
// d; 0 without a selected star.
int find_guider(vect2* v, vect2* d);
