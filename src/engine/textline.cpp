#include "engine/textline.h"

#include <cstring>

#include "core/files.h"
#include "core/strutil.h"

namespace {

// Bytes of the UTF-8 character that begins at s[i] when its lead byte has all its
// continuation bytes; 0 for any other byte.
size_t utf8_len(const std::string& s, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

size_t blank_at(const std::string& s, size_t i, size_t* step)
{
    const size_t n = utf8_len(s, i);
    *step = n ? n : 1;
    if (n) return s.compare(i, 2, "\xC2\xA0") == 0 ? 2 : 0;
    return inset(s[i], BLANKS) ? 1 : 0;
}

std::vector<std::pair<size_t, size_t>> spans(const std::string& s)
{
    std::vector<std::pair<size_t, size_t>> at;
    size_t step;
    for (size_t i = 0; i < s.size();) {
        while (i < s.size() && blank_at(s, i, &step)) i += step;
        size_t j = i;
        while (j < s.size() && !blank_at(s, j, &step)) j += step;
        if (j > i) at.emplace_back(i, j);
        i = j;
    }
    return at;
}

std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> w;
    for (auto [b, e] : spans(s)) w.emplace_back(s, b, e - b);
    return w;
}

std::string trimmed(const std::string& s)
{
    const auto at = spans(s);
    return at.empty() ? "" : s.substr(at.front().first, at.back().second - at.front().first);
}

bool next_line(FILE* f, std::string& s)
{
    bool longer;
    return next_line(f, s, std::string::npos, &longer);
}

bool next_line(FILE* f, std::string& s, size_t cap, bool* longer)
{
    if (!next_raw_line(f, s, cap, longer)) return false;
    s.resize(strlen(s.c_str()));
    return true;
}

bool next_raw_line(FILE* f, std::string& s, size_t cap, bool* longer)
{
    s.clear();
    *longer = false;
    int c = getc(f);
    // A byte-order mark before the first line is no part of it.
    if (c == 0xEF && ftell(f) == 1 && fseek(f, 0, SEEK_SET) == 0) {
        skip_bom(f);
        c = getc(f);
    }
    bool any = false;
    for (; c != EOF && c != '\n'; c = getc(f)) {
        any = true;
        if (c == '\r') {
            // CR LF is one line end, and a CR alone is one too (old Macintosh files).
            const int next = getc(f);
            if (next != '\n' && next != EOF) ungetc(next, f);
            break;
        }
        if (s.size() < cap) s += static_cast<char>(c);
        else *longer = true;
    }
    return c != EOF || any;
}
