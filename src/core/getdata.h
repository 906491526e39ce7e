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

// Reads filespec line by line, strips comments and delimiters at both ends, and
// hands every non-empty line to userprog; then a "MAX_BUFFER <longest text>
// <longest line>" line and a null line. A line of more than 759 characters, its
// newline included, is refused on standard error with its file and line and not
// handed on in any part (a comment line that long is passed over quietly); so is a
// line that is not text: a NUL byte (but the one that starts a signed file's status
// line) or a control byte other than tab, line ends, vertical tab and form feed.
// Bytes above 127 are characters (UTF-8 or Latin-1). Returns the last accumulator, or null (without any call)
// when the file cannot be opened. leadcom may be null; the other sets must be
// given and may be empty.
void* get_data(const char* filespec, dataline_fn userprog, const char* delim,
               const char* leadcom, const char* anycom, const char* dxcom,
               const char* xdcom, const char* dxdcom);

// The file and line of the line being handed to the callback, for the messages of
// the readers; an empty file and line 0 outside get_data.
const srcpos& get_data_at();
// Lines get_data refused (too long, not text) in the file it is reading, or read last: a
// reader that must not run on a partly read file refuses it at the null line.
int get_data_refused();
