#include <gtest/gtest.h>

#include <cstring>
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

// Mended: a data file saved with CR line ends (an old Macintosh editor) read as one
// line, cut at 759 characters and refused; its line ends are now those of the other
// readers. A byte-order mark before the first line is no part of it.
TEST(GetData, EveryLineEndIsOneAndAMarkIsNone)
{
    scratchdir d;
    const std::string text = "! ( Version 1.53 )\nTelescope T1 1000\n! note\n\nCamera C1 300 ! focal\n";
    const lines want = {"Telescope T1 1000", "Camera C1 300"};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string ended;
        for (char c : text) ended += c == '\n' ? end : std::string(1, c);
        EXPECT_EQ(passed(d, ended), want) << strlen(end);
        EXPECT_EQ(passed(d, "\xEF\xBB\xBF" + ended), want) << strlen(end);
    }
    const std::string longline = "K " + std::string(800, 'v');
    EXPECT_EQ(passed(d, longline + "\rnext 1\r"), lines{"next 1"});
}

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

// Mended: a line longer than the reader's buffer came in pieces, and its tail was
// read as a line of its own. It is refused whole, named by file and line (one of
// NUL bytes as no text); a line that fills the buffer exactly is still read, also
// as the file's last line.
TEST(GetData, LongLineIsRefusedWhole)
{
    scratchdir d;
    const std::string fill(758, 'f');
    testing::internal::CaptureStderr();
    lines got = readall(d, "short\n" + std::string(800, 'x') + " Beam -1\n" + fill + "\n" +
                               std::string(2000, '\0') + "tail\nlast " + fill.substr(5));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, (lines{"short", fill, "last " + fill.substr(5), "MAX_BUFFER 758 759", "(null)"}));
    EXPECT_EQ(err, " ** " + d.path("data.def") + " line 2: longer than 759 characters; line ignored.\n"
                   " ** " + d.path("data.def") + " line 4: not text, a NUL byte at column 1; line ignored.\n");
}

// The callback learns where its line stands; outside a reading the place is empty.
TEST(GetData, TellsFileAndLine)
{
    scratchdir d;
    static std::vector<std::string> seen;
    seen.clear();
    std::string f = d.write("at.def", "# note\none\n\n two\n");
    get_data(f.c_str(), [](char* line, void* a) -> void* {
        const srcpos& at = get_data_at();
        if (line) seen.push_back(at.file + ":" + std::to_string(at.line) + " " + line);
        return a;
    }, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "");
    EXPECT_EQ(seen, (lines{f + ":2 one", f + ":4 two", ":0 MAX_BUFFER 3 7"}));
    EXPECT_EQ(get_data_at().line, 0);
}

TEST(GetData, MissingFileMakesNoCall)
{
    testing::internal::CaptureStderr();
    void* got = get_data("no_such.def", collect, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(err, "Opening \"no_such.def\": No such file or directory\n");
}

// A NUL inside a line (the status line starts with one) ends no line early, and a
// line too long is refused whole: the lines after it keep their numbers.
TEST(GetData, NulAndLongLinesKeepTheCount)
{
    scratchdir d;
    static std::vector<std::string> seen;
    seen.clear();
    std::string f = d.write("data.def", std::string("a\n\0x\nb\n", 7) + std::string(800, 'y') + "\nc");
    testing::internal::CaptureStderr();
    get_data(f.c_str(), [](char* line, void* a) -> void* {
        if (line) seen.push_back(std::to_string(get_data_at().line) + " " + std::string(line).substr(0, 6));
        return a;
    }, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen, (lines{"1 a", "3 b", "5 c", "0 MAX_BU"}));
    EXPECT_EQ(get_data_refused(), 1);
}

// Mended: a line of NUL bytes, or with one inside it, was passed over or cut short
// untold, so that a file of NULs read as empty. A line that is not text is refused
// with its line and column; the NUL that starts a signed file's status line, blanks,
// line ends and bytes above 127 (UTF-8, Latin-1) are text.
TEST(GetData, LinesThatAreNotText)
{
    scratchdir d;
    struct row {
        std::string line;
        const char* why;  // nullptr: the line is text
    } rows[] = {
        {std::string(300, '\0'), "a NUL byte at column 1"},
        {std::string("Camera C1\0 300", 14), "a NUL byte at column 10"},
        {std::string("\0\0! 2.15 cs", 11), "a NUL byte at column 1"},
        {std::string("\0 text", 6), "a NUL byte at column 1"},
        {"Camera \x01" "C1 300", "the control byte 0x01 at column 8"},
        {"! a comment \x1b[0m", "the control byte 0x1B at column 13"},
        {"Camera C1 300\x7f", "the control byte 0x7F at column 14"},
        {"Camera C1 300\x1a", "the control byte 0x1A at column 14"},
        {std::string("\0! 2.15 cs sig", 14), nullptr},
        {"Camera\tC1\v300\f", nullptr},
        {"Glass Schott\xC3\xA9 1 2 ! caf\xe9", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.why ? r.why : "text");
        testing::internal::CaptureStderr();
        lines got = readall(d, "first\n" + r.line + "\nlast\n");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(get_data_refused(), r.why ? 1 : 0);
        EXPECT_EQ(err, r.why ? " ** " + d.path("data.def") + " line 2: not text, " + r.why + "; line ignored.\n" : "");
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got.front(), "first");
        EXPECT_EQ(got.at(got.size() - 3), "last") << "the lines after it keep their place";
    }
}
