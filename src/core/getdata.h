// The comment-aware line reader of the data files (optical definition, cutting
// configuration, defaults).
#pragma once

#include "core/srcpos.h"

// Receives one line (valid only during the call; null once the file has ended)
// and the accumulator returned by the previous call (null at first).
typedef void* (*dataline_fn)(char* line, void* accum);

// The sets every data-file reader passes: white space plus the two bytes of a
// UTF-8 no-break space; '!' or '#' in column 1 and '!' anywhere start a comment,
// '#' and ';' do so after a delimiter.
inline constexpr char GD_DELIM[] = " \f\n\r\t\v\xA0\xC2";
inline constexpr char GD_LEADCOM[] = "!#";
inline constexpr char GD_ANYCOM[] = "!";
inline constexpr char GD_DXCOM[] = "#;";

// Reads filespec in pieces of at most 759 characters, strips comments and
// delimiters at both ends, and hands every non-empty piece to userprog; then a
// "MAX_BUFFER <longest text> <longest piece>" line and a null line. Returns the
// last accumulator, or null (without any call) when the file cannot be opened.
// leadcom may be null; the other sets must be given and may be empty.
void* get_data(const char* filespec, dataline_fn userprog, const char* delim,
               const char* leadcom, const char* anycom, const char* dxcom,
               const char* xdcom, const char* dxdcom);

// Where the read in progress stands: the file and the line of the text handed to
// the callback, so that a callback can refuse a value with its file and line.
const srcpos& get_data_at();
