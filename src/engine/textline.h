// The text of the engine's input files (observation, object list, SMDF): whole
// lines, the blanks that part their words, and the words themselves.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

// Blanks of the files: white space and the two bytes of a UTF-8 no-break space.
constexpr char BLANKS[] = " \f\n\r\t\v\xA0\xC2";

// Begin and end of every blank-delimited word of s. The bytes 0xA0 and 0xC2 part
// words alone and as the no-break space, but not inside another UTF-8 character,
// so a name such as "gal-à" (0xC3 0xA0) stays whole.
std::vector<std::pair<size_t, size_t>> spans(const std::string& s);
// Bytes of the blank that begins at s[i], 0 where a word goes on; *step is the
// bytes of the character there either way.
size_t blank_at(const std::string& s, size_t i, size_t* step);
std::vector<std::string> words(const std::string& s);
std::string trimmed(const std::string& s);
// One whole line however long, without its line end (LF, CR LF or a CR alone) and,
// on the first line, without a byte-order mark; a NUL ends the text, so the NUL-led
// status line reads as an empty line. False at the end of the file.
bool next_line(FILE* f, std::string& s);
// The same keeping at most cap characters: the rest of a longer line is read past
// and *longer is set, so no line takes more memory than cap.
bool next_line(FILE* f, std::string& s, size_t cap, bool* longer);
// The same with its NUL bytes kept, for a reader that tells a line they cut.
bool next_raw_line(FILE* f, std::string& s, size_t cap, bool* longer);

// Characters of the longest line the observation and object-list readers take.
constexpr size_t LINE_CAP = 4096;
// Characters of the longest SMDF line: an object line holds the name and comment of
// an object-list line of up to LINE_CAP characters after fields of its own.
constexpr size_t SMDF_LINE_CAP = 2 * LINE_CAP;
