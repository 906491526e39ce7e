// Angle and unit constants of the whole suite, defined once.
#pragma once

constexpr double PI = 3.14159265358979323846;
constexpr double TWOPI = 2 * PI;
constexpr double HALFPI = PI / 2;
constexpr double D2R = PI / 180;  // radians per degree
constexpr double R2D = 180 / PI;  // degrees per radian
constexpr double H2R = PI / 12;   // radians per hour of right ascension
constexpr double R2H = 12 / PI;   // hours per radian
constexpr double DEG_PER_HOUR = 15;  // degrees of hour angle per hour
constexpr double ARCSEC = 4.84813681109536e-6;  // radians per arcsecond

// Latitude of the Corvalen telescopes, degrees (south negative).
constexpr double SITE_LAT = -29.01418;
