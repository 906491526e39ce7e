/*
 * Tests the token takers of core/tokens.h on writable character arrays, checking both the token
 * each returns and where the read position is left. parse copies into a caller's buffer, dparse
 * and getok hand back heap tokens, and the itok family converts as it takes. cdlparse splits a
 * whole line into a name ring, which fields drains.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/lists.h"
#include "core/tokens.h"

namespace {

// The fields of a name ring in order ("(null)" for an empty field); frees it.
std::vector<std::string> fields(namlist* l)
{
    // pop_name hands over each field's text, which is freed here once copied.
    std::vector<std::string> out;
    while (l) {
        char* s = pop_name(&l);
        out.push_back(s ? s : "(null)");
        free(s);
    }
    return out;
}

}  // namespace

TEST(Tokens, SkipAndParse)
{
    char line[] = " \t ab  cd";
    EXPECT_STREQ(skipover(line, " \t"), "ab  cd");
    EXPECT_EQ(skipover(static_cast<char*>(nullptr), " "), nullptr);
    char tok[16];
    // parse skips leading delimiters, copies the token and returns the text after the delimiter
    // run; with nothing left it empties tok and returns null.
    char* rest = parse(line, tok, " \t");
    EXPECT_STREQ(tok, "ab");
    EXPECT_STREQ(rest, "cd");
    rest = parse(rest, tok, " \t");
    EXPECT_STREQ(tok, "cd");
    EXPECT_STREQ(rest, "");
    EXPECT_EQ(parse(rest, tok, " \t"), nullptr);
    EXPECT_STREQ(tok, "");
    char blanks[] = "   ";
    EXPECT_EQ(parse(blanks, tok, " "), nullptr);
    EXPECT_EQ(parse(static_cast<char*>(nullptr), tok, " "), nullptr);
}

TEST(Tokens, ParseNeverWritesPastTheToken)
{
    char line[] = "abcdefghijkl rest";
    char tok[4];
    // This overload takes the size from the array, 4 bytes, so three characters and a terminator
    // are kept.
    char* after = parse(line, tok, " ");
    EXPECT_STREQ(tok, "abc");
    EXPECT_STREQ(after, "rest");  // the long token is consumed whole
    char* heap = static_cast<char*>(malloc(2));
    // Here the size is passed explicitly, the 2 bytes of the heap block, so only one character
    // fits.
    EXPECT_STREQ(parse(line, heap, 2, " "), "rest");
    EXPECT_STREQ(heap, "a");
    free(heap);
}

TEST(Tokens, Dparse)
{
    char line[] = "  a  bc ";
    char* tok = nullptr;
    char* rest = dparse(line, &tok, " ");
    EXPECT_STREQ(tok, "a");
    EXPECT_STREQ(rest, "bc ");
    rest = dparse(rest, &tok, " ");  // frees the previous token
    EXPECT_STREQ(tok, "bc");
    EXPECT_STREQ(rest, "");
    // When no token is found, dparse sets tok to null.
    EXPECT_EQ(dparse(rest, &tok, " "), rest);  // empty line: unchanged
    EXPECT_EQ(tok, nullptr);

    char blanks[] = "   ";
    EXPECT_EQ(dparse(blanks, &tok, " "), blanks + 3);
    EXPECT_EQ(tok, nullptr);
    EXPECT_EQ(dparse(line, &tok, ""), line);
    EXPECT_EQ(dparse(line, &tok, nullptr), line);

    tok = static_cast<char*>(malloc(8));  // freed even when there is no line
    EXPECT_EQ(dparse(nullptr, &tok, " "), nullptr);
    EXPECT_EQ(tok, nullptr);
}

TEST(Tokens, GetokStopsBeforeDelimiter)
{
    char line[] = "  ab  cd";
    char* p = line;
    char* t = getok(&p, " ");
    EXPECT_STREQ(t, "ab");
    // getok leaves the pointer on the delimiter, not after it.
    EXPECT_STREQ(p, "  cd");
    free(t);
    t = getok(&p, " ");
    EXPECT_STREQ(t, "cd");
    free(t);
    EXPECT_EQ(getok(&p, " "), nullptr);
    p = line;
    EXPECT_EQ(getok(&p, ""), nullptr);
}

TEST(Tokens, ConvertingTakers)
{
    char line[] = "12 3.5 -1:30 99999999999 x";
    char* p = line;
    EXPECT_EQ(itok(&p, " "), 12);
    EXPECT_DOUBLE_EQ(ftok(&p, " "), 3.5);
    // "-1:30" is read as sexagesimal with the sign over both fields: -(1 + 30/60) = -1.5.
    EXPECT_DOUBLE_EQ(postok(&p, " "), -1.5);
    EXPECT_EQ(ltok(&p, " "), 99999999999L);
    EXPECT_EQ(ltok(&p, " "), 0);  // "x" does not scan
    EXPECT_EQ(itok(&p, " "), 0);  // nothing left
}

TEST(Tokens, FieldsWithFreeAndSpecialDelimiters)
{
    // Blanks are free delimiters trimmed before a field, and commas split fields. An empty field
    // between commas, or after a comma followed by blanks, is null, but a line ending on the comma
    // gives no extra field.
    struct {
        const char* line;
        std::vector<std::string> want;
    } cases[] = {
        {"a,,b", {"a", "(null)", "b"}},
        {"a, ", {"a", "(null)"}},
        {"a,", {"a"}},
        {"  a b , c", {"a b ", "c"}},
        {",x", {"(null)", "x"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(fields(cdlparse(c.line, " ", ",")), c.want) << c.line;
    EXPECT_EQ(cdlparse(nullptr, " ", ","), nullptr);
    EXPECT_EQ(cdlparse("a", "", nullptr), nullptr);
    // Free delimiters after the leading blanks and tabs of the set end a field too.
    EXPECT_EQ(fields(cdlparse("a\fb,c d", " \f", ",")),
              (std::vector<std::string>{"a", "b", "c d"}));
    EXPECT_EQ(fields(cdlparse("a\tb,c", " \t", ",")), (std::vector<std::string>{"a\tb", "c"}));
    EXPECT_EQ(fields(cdlparse("p::q:", " ", ":")), (std::vector<std::string>{"p", "(null)", "q"}));
}

TEST(Tokens, ExtokTellsEmptyFieldFromEnd)
{
    char line[] = ",";
    char* p = line;
    EXPECT_EQ(extok(&p, " ", ","), nullptr);
    EXPECT_EQ(p, line + 1);  // moved: an empty field
    EXPECT_EQ(extok(&p, " ", ","), nullptr);
    EXPECT_EQ(p, line + 1);  // not moved: the end
}

TEST(Tokens, Kval)
{
    // kval returns the index of the last '=' and reads the number after it: "a=b=2.5" gives 3 and
    // 2.5. A token without '=' returns 0 and reads the whole token; an empty value and a null
    // token read as 0.
    struct {
        const char* tok;
        int pos;
        double v;
    } cases[] = {{"pri=5", 3, 5}, {"7", 0, 7}, {"a=b=2.5", 3, 2.5}, {"k=", 1, 0}, {nullptr, 0, 0}};
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(kval(c.tok, &v), c.pos) << testing::PrintToString(c.tok);
        EXPECT_EQ(v, c.v) << testing::PrintToString(c.tok);
    }
}
