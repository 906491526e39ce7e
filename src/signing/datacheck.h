// The check a loader makes before it reads a data file from the maker (optical
// definition file "OpticD", cutting configuration "CutDef"): its version against
// the current release, then its status line.
#pragma once

#include <cstdio>

// The number of the first line "! ( Version <number> )" (tokens split by the
// data-file delimiters), or 0 when there is none. The stream position is kept.
float data_version(FILE* f);

// Judges the file at fspec of kind tag (name is the file as the user knows it):
// 1 beta, 0 current, -1 older or altered, -2 out of date, -3 cannot open or no
// entry for tag. Loaders load the file unless the verdict is -3.
int data_check(const char* fspec, const char* name, const char* tag, int dlvl);
