// Where a reader stands in its file, and the one way a line it refuses is told:
// every reader keeps a srcpos and sends its rejections through report_at or where.
#pragma once

#include <cstdio>
#include <string>

struct srcpos {
    std::string file;  // as the user named it, or a description ("optic data")
    int line = 0;      // counted from 1; 0 before the first line
};

// Prints "<lead><file> line <n>[: <why>]." and a newline to out.
void report_at(FILE* out, const char* lead, const srcpos& at, const std::string& why = "");
// The engine readers' form, on standard output after the message that refuses the
// line: "   -- <file> line <n>[: <why>]."
void where(const srcpos& at, const std::string& why = "");
