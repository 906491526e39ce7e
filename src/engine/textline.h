// The text of the engine's input files (observation, object list, SMDF): whole
// lines, the blanks that part their words, and the words themselves.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Blanks of the files: white space and the two bytes of a UTF-8 no-break space.
constexpr char BLANKS[] = " \f\n\r\t\v\xA0\xC2";
// The white space of BLANKS.
constexpr bool ascii_blank(unsigned char c)
{
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}
// Bytes of the blank that begins at s[i] of the n bytes of s (i < n), 0 where a
// word goes on; *step is the bytes of the character there either way. ASCII is told
// inline, since the readers ask it of every byte; the other bytes by blank_hi.
size_t blank_hi(const char* s, size_t n, size_t i, size_t* step);
inline size_t blank_in(const char* s, size_t n, size_t i, size_t* step)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) return blank_hi(s, n, i, step);
    *step = 1;
    return ascii_blank(c);
}
inline size_t blank_at(const std::string& s, size_t i, size_t* step)
{
    return blank_in(s.data(), s.size(), i, step);
}

// Begin and end of every blank-delimited word of s. The bytes 0xA0 and 0xC2 part
// words alone and as the no-break space, but not inside another UTF-8 character,
// so a name such as "gal-à" (0xC3 0xA0) stays whole. The second form fills at,
// which a reader keeps from line to line.
std::vector<std::pair<size_t, size_t>> spans(const std::string& s);
void spans(std::string_view s, std::vector<std::pair<size_t, size_t>>& at);
std::vector<std::string> words(const std::string& s);
std::string trimmed(const std::string& s);
// s from its first word's begin to its last word's end; empty when it has none.
std::string_view trim(std::string_view s);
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
