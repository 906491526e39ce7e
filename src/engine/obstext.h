// Texts that the writers of observation files and of slit-mask definition files
// share, so that both state them once.
#pragma once

#include <string>

// The hour-angle line: ha in hours, written with a sign and four significant
// digits, -25 for any value below -24 (none); 0 unsigned.
std::string hangle_line(double ha);
// Rotator angle of a field, degrees in [-180, 180) (the C remainder of position
// angle + 90 + offset by 360, less 180): pa and offset in degrees.
double rotator_angle(double pa, double offset);
// The position angle as an observation file holds it: angle in radians, the text
// in degrees at five decimals, which is all the readers see of it.
std::string position_text(double angle);
