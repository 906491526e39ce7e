#include "engine/textline.h"

#include <cstring>

#include "core/files.h"

namespace {

// Bytes of the UTF-8 character that begins at s[i] when its lead byte has all its
// continuation bytes; 0 for any other byte.
size_t utf8_len(const char* s, size_t size, size_t i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > size) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

}  // namespace

size_t blank_hi(const char* s, size_t n, size_t i, size_t* step)
{
    const size_t u = utf8_len(s, n, i);
    *step = u ? u : 1;
    if (u) return s[i] == '\xC2' && s[i + 1] == '\xA0' ? 2 : 0;
    return s[i] == '\xA0' || s[i] == '\xC2' ? 1 : 0;
}

// Kinds of byte for the word loops: 0 in a word, 1 an ASCII blank, 2 a byte above
// 0x7F, which blank_hi tells.
constexpr struct bytekinds {
    unsigned char k[256] = {};
    constexpr bytekinds()
    {
        for (int c = 0; c < 256; ++c) k[c] = c >= 0x80 ? 2 : ascii_blank(static_cast<unsigned char>(c)) ? 1 : 0;
    }
} KIND;

void spans(std::string_view s, std::vector<std::pair<size_t, size_t>>& at)
{
    at.clear();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        for (size_t step; i < n; ++i) {
            const unsigned char k = KIND.k[p[i]];
            if (k == 1) continue;
            if (k == 0 || !blank_hi(s.data(), n, i, &step)) break;
            i += step - 1;
        }
        size_t j = i;
        for (size_t step; j < n; ++j) {
            const unsigned char k = KIND.k[p[j]];
            if (k == 0) continue;
            if (k == 1 || blank_hi(s.data(), n, j, &step)) break;
            j += step - 1;
        }
        if (j > i) at.emplace_back(i, j);
        i = j;
    }
}

std::vector<std::pair<size_t, size_t>> spans(const std::string& s)
{
    std::vector<std::pair<size_t, size_t>> at;
    spans(std::string_view(s), at);
    return at;
}

std::vector<std::string> words(const std::string& s)
{
    std::vector<std::string> w;
    for (auto [b, e] : spans(s)) w.emplace_back(s, b, e - b);
    return w;
}

std::string_view trim(std::string_view s)
{
    const char* p = s.data();
    size_t n = s.size(), b = 0, step;
    while (b < n && blank_in(p, n, b, &step)) b += step;
    // An ASCII blank is one wherever it stands; a last byte above 0x7F may end a
    // character begun before it, which only a walk from the start tells.
    while (n > b && ascii_blank(static_cast<unsigned char>(p[n - 1]))) --n;
    if (n > b && static_cast<unsigned char>(p[n - 1]) >= 0x80) {
        size_t e = b;
        for (size_t i = b; i < n; i += step)
            if (!blank_in(p, n, i, &step)) e = i + step;
        n = e;
    }
    return s.substr(b, n - b);
}

std::string trimmed(const std::string& s)
{
    return std::string(trim(s));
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
    // Bytes gather in a small block and join s a block at a time: a character at a
    // time through the stream's lock and the string's growth cost more than the rest
    // of an object record's reading.
    char block[256];
    size_t n = 0;
    const auto keep = [&] {
        const size_t room = s.size() < cap ? cap - s.size() : 0;
        s.append(block, n < room ? n : room);
        if (n > room) *longer = true;
        n = 0;
    };
    int c = getc_unlocked(f);
    // A byte-order mark before the first line is no part of it.
    if (c == 0xEF && ftell(f) == 1 && fseek(f, 0, SEEK_SET) == 0) {
        skip_bom(f);
        c = getc_unlocked(f);
    }
    const bool any = c != EOF;
    for (;; c = getc_unlocked(f)) {
        // One test passes the text's characters; the line ends and EOF lie below it.
        if (c <= '\r') {
            if (c == EOF || c == '\n') break;
            if (c == '\r') {
                // CR LF is one line end, and a CR alone is one too (old Macintosh files).
                const int next = getc_unlocked(f);
                if (next != '\n' && next != EOF) ungetc(next, f);
                break;
            }
        }
        block[n++] = static_cast<char>(c);
        if (n == sizeof block) keep();
    }
    keep();
    return any;
}
