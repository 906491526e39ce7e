// The line reader gathers a line's bytes a block at a time: lines shorter and
// longer than a block, and caps on either side of a block's edge, read as whole
// lines with their NUL bytes and every kind of line end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/textline.h"
#include "scratchdir.h"

namespace {

// Every raw line of text, each as "[line]" with "+" where the cap cut it.
std::string raw_lines(const scratchdir& d, const std::string& text, size_t cap)
{
    FILE* f = fopen(d.write("lines.txt", text).c_str(), "r");
    std::string all, s;
    for (bool longer; next_raw_line(f, s, cap, &longer);) all += "[" + s + "]" + (longer ? "+" : "");
    fclose(f);
    return all;
}

TEST(LineReader, LinesAcrossBlocksReadWhole)
{
    const std::string a255(255, 'a'), b256(256, 'b'), c257(257, 'c'), d600(600, 'd');
    const std::string nul("x\0y", 3);
    struct row {
        const char* what;
        std::string text;
        size_t cap;
        std::string lines;
    } rows[] = {
        {"empty file", "", std::string::npos, ""},
        {"one empty line", "\n", std::string::npos, "[]"},
        {"no end at the last line", "ab\ncd", std::string::npos, "[ab][cd]"},
        {"LF, CR LF and a lone CR", "a\nb\r\nc\rd", std::string::npos, "[a][b][c][d]"},
        {"a NUL is kept", nul + "\n", std::string::npos, "[" + nul + "]"},
        {"lines about a block long", a255 + "\n" + b256 + "\r\n" + c257 + "\r" + d600,
         std::string::npos, "[" + a255 + "][" + b256 + "][" + c257 + "][" + d600 + "]"},
        {"cap inside the first block", d600 + "\nz\n", 10, "[" + d600.substr(0, 10) + "]+[z]"},
        {"cap at a block's edge", d600 + "\n", 256, "[" + d600.substr(0, 256) + "]+"},
        {"cap past a block's edge", d600 + "\n" + b256 + "\n", 300,
         "[" + d600.substr(0, 300) + "]+[" + b256 + "]"},
        {"cap of the line's length", b256 + "\n", 256, "[" + b256 + "]"},
    };
    scratchdir d;
    for (const row& r : rows) EXPECT_EQ(raw_lines(d, r.text, r.cap), r.lines) << r.what;
}

}  // namespace
