#include "engine/textline.h"

#include <cstring>

#include "core/strutil.h"

namespace {

bool blank(char c)
{
    return inset(c, BLANKS);
}

}  // namespace

std::vector<std::pair<size_t, size_t>> spans(const std::string& s)
{
    std::vector<std::pair<size_t, size_t>> at;
    for (size_t i = 0; i < s.size();) {
        while (i < s.size() && blank(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !blank(s[j])) ++j;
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
    size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool next_line(FILE* f, std::string& s)
{
    bool longer;
    return next_line(f, s, std::string::npos, &longer);
}

bool next_line(FILE* f, std::string& s, size_t cap, bool* longer)
{
    s.clear();
    *longer = false;
    int c;
    bool any = false;
    while ((c = getc(f)) != EOF && c != '\n') {
        any = true;
        if (s.size() < cap) s += static_cast<char>(c);
        else *longer = true;
    }
    if (c == EOF && !any) return false;
    s.resize(strlen(s.c_str()));
    while (!s.empty() && s.back() == '\r') s.pop_back();
    return true;
}
