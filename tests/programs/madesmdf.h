// Slit-mask definition files for the cutter's rows, written by the built korvath -s
// in a scratch folder of their own.
#pragma once

#include <string>

#include "kvtest.h"
#include "resign.h"

// The SMDF of a bundled sample with its observation and one of its object lists
// (list) changed by line edits.
std::string made(const std::string& stem, const edits& obs = {}, const std::string& list = "",
                 const edits& records = {});
// The SMDF of a bundled sample as it stands, made once per run of the tests.
const std::string& bundled(const std::string& stem);
// The SMDF text with an object line put in front of its first SLIT line, signed
// again.
std::string plus(const std::string& smdf, const std::string& line);
