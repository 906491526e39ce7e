// Tokens and numbers of the optical definition file (internal to the reader and
// the payload helpers).
#pragma once

#include <string>

// The data-file delimiters: white space and the two bytes of a UTF-8 no-break space.
extern const char OPT_DELIM[];

// Takes the next token into tok (empty at the end) and returns the position after
// the delimiters that follow it.
const char* opttok(const char* p, std::string& tok);
// The next token as a number; a missing or unreadable one is 0, and so is one that
// is not finite, which is also counted in optbad for the reader to report.
double optnum(const char** p);
// The next token as an integer (clamped to the int range); 0 when missing.
int optint(const char** p);

extern int optbad;
