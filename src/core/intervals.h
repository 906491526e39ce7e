// Overlap arithmetic of the conflict model: closed intervals on one axis and boxes
// aligned with the axes, in mask or detector millimetres.
#pragma once

#include "core/vqtypes.h"

// Overlap classes of ovr_lap and bbover.
constexpr int OV_NONE = 0;
constexpr int OV_PARTIAL = 1;
constexpr int OV_INSIDE = 2;
constexpr int OV_COVERS = 4;

intval interval(double a, double b);
int inintv(double a, intval v);
int ovr_lap(intval a, intval b);
int bbover(bbox a, bbox b);
bbox boundbox(intval x, intval y);
bbox boundbv2(vect2 a, vect2 b);
intval intex(intval v, double p);
bbox boundex(bbox b, vect2 p);
bbox boundor(bbox a, bbox b);
bbox bbedge(sp_edge e);
bbox bbspec(const spect* s);
bbox bbslit(vect2 p, slit t);
double intlen(intval x);
double intmean(intval x);
int within(double a, double x, double b);
bool overlap(double x, double y, double a, double b);
