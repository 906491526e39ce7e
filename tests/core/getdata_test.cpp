#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/getdata.h"
#include "core/vqtypes.h"
#include "scratchdir.h"

namespace {

typedef std::vector<std::string> lines;

// Collects every line handed over; the end of the file appears as "(null)".
void* collect(char* line, void* accum)
{
    lines* got = accum ? static_cast<lines*>(accum) : new lines;
    got->push_back(line ? line : "(null)");
    return got;
}

// Every call get_data makes on a file holding text, read with the system's sets.
lines readall(const scratchdir& d, const std::string& text)
{
    std::string f = d.write("data.def", text);
    std::unique_ptr<lines> got(static_cast<lines*>(
        get_data(f.c_str(), collect, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "")));
    return got ? *got : lines{};
}

// The data lines alone, without the closing MAX_BUFFER and null lines.
lines passed(const scratchdir& d, const std::string& text)
{
    lines got = readall(d, text);
    EXPECT_GE(got.size(), 2u);
    if (got.size() >= 2) got.resize(got.size() - 2);
    return got;
}

}  // namespace

TEST(GetData, CommentRules)
{
    scratchdir d;
    struct {
        std::string text;
        lines want;
    } cases[] = {
        {"value ! note\n", {"value"}},
        {"a;b\n", {"a;b"}},
        {"a ;b\n", {"a"}},
        {"a#b\n", {"a#b"}},
        {"KEY value ;comment\n", {"KEY value"}},
        {"x\t#y\n", {"x"}},
        {"#x\n!x\n", {}},
        {" !x note\n", {}},
        {";x\n", {";x"}},  // ';' in column 1 has no delimiter before it
        {std::string("\0status line\n", 13) + "next\n", {"next"}},
        {"abc\r\n", {"abc"}},
        {"  lead and trail \t\v\n", {"lead and trail"}},
        {"k v\xC2\xA0\n", {"k v"}},
        {"a\n\n#b\nc", {"a", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(passed(d, c.text), c.want) << c.text;
}

TEST(GetData, RulesOfTheOtherCommentSets)
{
    // xdcom ends a line when a delimiter follows it, dxdcom when delimiters surround it.
    scratchdir d;
    struct {
        std::string text;
        lines want;
    } cases[] = {
        {"a% b\n", {"a"}}, {"a%b\n", {"a%b"}}, {"a%\n", {"a"}}, {"%\n", {}},
        {"a & b\n", {"a"}}, {"a &b\n", {"a &b"}}, {"& b\n", {"& b"}},
        {"b%", {"b%"}},  // the end of the text is no delimiter
    };
    for (const auto& c : cases) {
        std::string f = d.write("other.def", c.text);
        std::unique_ptr<lines> got(
            static_cast<lines*>(get_data(f.c_str(), collect, " \n", nullptr, "", "", "%", "&")));
        ASSERT_TRUE(got);
        got->resize(got->size() - 2);
        EXPECT_EQ(*got, c.want) << c.text;
    }
}

TEST(GetData, CommentsOnlyFileGivesTwoCalls)
{
    scratchdir d;
    EXPECT_EQ(readall(d, "# one\n\n! two\n"), (lines{"MAX_BUFFER 0 6", "(null)"}));
}

TEST(GetData, LongLineArrivesInPieces)
{
    scratchdir d;
    lines got = readall(d, std::string(2000, 'x') + "\n");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].size(), 759u);
    EXPECT_EQ(got[1].size(), 759u);
    EXPECT_EQ(got[2].size(), 482u);
    EXPECT_EQ(got[3], "MAX_BUFFER 759 759");
    EXPECT_EQ(got[4], "(null)");
}

TEST(GetData, SplitLineIsReportedInDebugMode)
{
    scratchdir d;
    int was = dodebug;
    dodebug = 1;
    testing::internal::CaptureStderr();
    lines got = readall(d, "short\n" + std::string(1600, 'x') + "\n");
    std::string err = testing::internal::GetCapturedStderr();
    dodebug = was;
    EXPECT_EQ(got.size(), 6u);
    EXPECT_EQ(err, " ** " + d.path("data.def") +
                       " line 2: longer than 759 characters, read in pieces.\n");
}

TEST(GetData, MissingFileMakesNoCall)
{
    testing::internal::CaptureStderr();
    void* got = get_data("no_such.def", collect, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(err, "Opening \"no_such.def\": No such file or directory\n");
}

// Each piece handed over names its file and line, and which piece of a long line it
// is; a NUL inside a line (the status line starts with one) ends no line early.
void* where_collect(char* line, void* accum)
{
    lines* got = accum ? static_cast<lines*>(accum) : new lines;
    if (line) {
        const gdpiece& p = get_data_piece();
        got->push_back(std::to_string(p.at.line) + ":" + std::to_string(p.part) + " " +
                       std::string(line).substr(0, 6));
    }
    return got;
}

TEST(GetData, PiecesTellTheirLine)
{
    scratchdir d;
    std::string f = d.write("data.def", std::string("a\n\0x\nb\n", 7) + std::string(800, 'y') + "\nc");
    std::unique_ptr<lines> got(static_cast<lines*>(
        get_data(f.c_str(), where_collect, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "")));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, (lines{"1:0 a", "3:0 b", "4:1 yyyyyy", "4:2 yyyyyy", "5:0 c", "5:0 MAX_BU"}));
    EXPECT_EQ(get_data_piece().at.line, 0) << "nothing is being read";
}
