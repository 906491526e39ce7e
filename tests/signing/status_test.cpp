/*
 * Tests the status line that signfile appends and that verifide checks. The verdicts are 0 for
 * verified, 1 for a warning and 2 for an altered file, each with its printed message. The
 * StatusLine fixture works offline with key as signing key, so verification falls back to it,
 * while other signs files that must not verify. hidden and signedcs build lines by hand from the
 * same fields the writer uses: the SHA-1 of the content followed by the release, in six-bit or hex
 * form, and an optional signature. Later tests decode fields with decode_last, stat_line and
 * bin4buf and recheck them with the openssl tool.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "sigtest.h"
#include "signing/status.h"

namespace {

const std::string TEXT = "first line\nsecond line\n";
const std::string GCODE = "G21\r\nG90\r\nG0 X1.000 Y2.000\r\nM30\r\n";

bool sixonly(const std::string& s)
{
    // The 64-character six-bit alphabet is digits, letters, '.' and '_'; an empty string also
    // passes.
    return s.find_first_not_of(
               "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._") ==
           std::string::npos;
}

// lead, 27 six-bit characters and a blank, optionally 160 more and a blank, tail.
bool laidout(const std::string& line, const std::string& lead, const std::string& tail)
{
    // body is what lies between lead and tail: 28 bytes (27 checksum characters and a blank) or
    // 189 bytes (those plus 160 signature characters and a blank).
    size_t body = line.size() - lead.size() - tail.size();
    if (line.size() < lead.size() + tail.size() || line.compare(0, lead.size(), lead) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0 ||
        (body != 28 && body != 28 + 161))
        return false;
    std::string fields = line.substr(lead.size(), body);
    // 27 six-bit characters carry 162 bits, enough for a 20-byte checksum; 160 characters carry
    // 960 bits.
    return sixonly(fields.substr(0, 27)) && fields[27] == ' ' &&
           (body == 28 || (sixonly(fields.substr(28, 160)) && fields.back() == ' '));
}

class StatusLine : public testing::Test {
protected:
    scratchdir dir;
    keypair key{dir.path()};
    keypair other{dir.path(), "other"};
    std::string file = dir.at("x.dat");

    // Offline: verification falls back to the configured signing key.
    envset env{{"VQ_FTPBASE", ""}, {"VQ_SIGNKEY", key.priv}, {"VQ_VERIFYKEY", ""}};

    static std::string hidden(const std::string& rel, const std::string& cs,
                              const std::string& sig = "")
    {
        // Same shape as the text lines signfile writes: NUL, '!', release, checksum, optional
        // signature, each field followed by a blank, then a newline.
        return std::string(1, '\0') + "! " + rel + " " + cs + " " +
               (sig.empty() ? "" : sig + " ") + "\n";
    }
    std::string signedcs(const std::string& content, const std::string& rel) const
    {
        // The checksum covers the content followed by the release string; FieldsCheckIndependently
        // confirms this for "2.15".
        return sha1(content + rel);
    }
};

TEST_F(StatusLine, RoundTripTextAndGcodeWithAndWithoutKey)
{
    struct tcase {
        std::string content;
        int marker;
        bool keyed;
        int sign, result;
        std::string message;
    } cases[] = {
        {TEXT, '!', true, 2, 0, ""},
        {GCODE, '(', true, 2, 0, ""},
        {TEXT, '!', false, 1, 1, "  -Warning: File x.dat has no valid signature.\n"},
        {GCODE, '(', false, 1, 1, "  -Warning: File x.dat has no valid signature.\n"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(std::string(c.marker == '(' ? "G-code" : "text") +
                     (c.keyed ? " signed" : " unsigned"));
        // Overrides only VQ_SIGNKEY; the fixture's offline settings stay under it and return when
        // this envset ends.
        envset keyless{{"VQ_SIGNKEY", c.keyed ? key.priv : ""}};
        spill(file, c.content);
        EXPECT_EQ(signpath(file, c.marker), c.sign);
        auto [r, msg] = verdict(file);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(msg, c.message);
    }
}

TEST_F(StatusLine, LinesHaveTheirExactLayout)
{
    for (bool keyed : {true, false}) {
        envset keyless{{"VQ_SIGNKEY", keyed ? key.priv : ""}};
        spill(file, TEXT);
        signpath(file, '!');
        std::string line = slurp(file).substr(TEXT.size());
        // Keyed text line: 8-byte lead "\0! 2.15 " + 28 + 161 + newline = 198; unkeyed: 8 + 28 + 1
        // = 37.
        EXPECT_EQ(line.size(), keyed ? 198u : 37u);
        EXPECT_TRUE(laidout(line, std::string(1, '\0') + "! 2.15 ", "\n"));
        spill(file, GCODE);
        signpath(file, '(');
        line = slurp(file).substr(GCODE.size());
        // G-code: 9-byte lead "( ~ 2.15 " + 28 + 161 + 3-byte tail ")\r\n" = 201; unkeyed 9 + 28 +
        // 3 = 40.
        EXPECT_EQ(line.size(), keyed ? 201u : 40u);
        EXPECT_TRUE(laidout(line, "( ~ 2.15 ", ")\r\n"));
    }
}

// Each change to a signed file, and the verdict it must draw.
TEST_F(StatusLine, TamperingDrawsItsVerdict)
{
    const size_t line = TEXT.size();  // the status line starts here
    // cs skips the 8-byte lead; sig skips the 27 checksum characters and their blank.
    const size_t cs = line + 8, sig = cs + 28;
    auto flip = [](size_t at) {
        // Toggling between 'A' and 'B' always changes the byte, whatever it was.
        return [at](std::string& b) { b[at] = b[at] == 'A' ? 'B' : 'A'; };
    };
    auto ends = [](const std::string& e) {
        return [e](std::string& b) {
            std::string out;
            // Every '\n' is replaced, the status line's own included, as a transfer would do.
            for (char c : b) out += c == '\n' ? e : std::string(1, c);
            b = out;
        };
    };
    struct tcase {
        const char* what;
        std::function<void(std::string&)> change;
        int result;
        std::string message;
    } cases[] = {
        {"content byte", flip(3), 2, "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"byte added to content", [&](std::string& b) { b.insert(line - 1, "x"); }, 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"checksum byte", flip(cs + 10), 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"signature byte", flip(sig + 50), 1, "  -Warning: File x.dat signature is not valid.\n"},
        {"status line removed", [&](std::string& b) { b.resize(line); }, 1,
         "  -Warning: File x.dat has no status line.\n"},
        // What a transfer or an editor changes leaves every line as written: told, and
        // the file intact. The last build found no status line after CR ends and took
        // CR LF ends and a byte-order mark for an altered file.
        {"line ends turned into CR LF", ends("\r\n"), 1,
         " * File x.dat: its line ends were changed to CR LF after it was written; read as written.\n"},
        {"line ends turned into CR", ends("\r"), 1,
         " * File x.dat: its line ends were changed to CR after it was written; read as written.\n"},
        {"byte-order mark put before the first line", [](std::string& b) { b.insert(0, "\xEF\xBB\xBF"); }, 1,
         " * File x.dat: a byte-order mark was put before its first line after it was written; read as "
         "written.\n"},
        {"line ends turned into CR and a content byte changed",
         [&](std::string& b) { flip(3)(b); ends("\r")(b); }, 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"a line end taken away", [](std::string& b) { b.erase(b.find('\n'), 1); }, 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"a byte-order mark inside the text", [](std::string& b) { b.insert(5, "\xEF\xBB\xBF"); }, 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
    };
    // Each case signs a fresh copy, so changes never build on one another.
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.what);
        spill(file, TEXT);
        ASSERT_EQ(signpath(file), 2);
        std::string bytes = slurp(file);
        c.change(bytes);
        spill(file, bytes);
        auto [r, msg] = verdict(file);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(msg, c.message);
    }
}

TEST_F(StatusLine, SignatureByAnotherKeyIsNotValid)
{
    {
        envset signer{{"VQ_SIGNKEY", other.priv}};
        spill(file, TEXT);
        ASSERT_EQ(signpath(file), 2);
    }
    // The fixture verifies with key, so other's signature is read but does not match.
    auto [r, msg] = verdict(file);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(msg, "  -Warning: File x.dat signature is not valid.\n");
}

TEST_F(StatusLine, ConfiguredPublicKeyVerifies)
{
    spill(file, TEXT);
    ASSERT_EQ(signpath(file), 2);
    // Only the public key remains, so the success shows the signing key is not needed.
    envset verifier{{"VQ_SIGNKEY", ""}, {"VQ_VERIFYKEY", key.pub}};
    EXPECT_EQ(verdict(file), std::make_pair(0, std::string()));
}

// Lines written by hand: older releases, other field shapes, damaged lines.
TEST_F(StatusLine, HandWrittenLinesDrawTheirVerdict)
{
    const std::string cs = signedcs(TEXT, "2.15");
    // cs is the raw 20-byte checksum for 2.15; sig is its signature by key, in six-bit form.
    const std::string sig = sixbit(rsasig(key.priv, cs));
    const std::string cs214 = signedcs(TEXT, "2.14");
    // junk27 gives a checksum field of the right length whose value matches nothing.
    const std::string junk27 = sixbit(std::string(20, '\x5a'));
    struct tcase {
        const char* what;
        std::string line;
        int result;
        std::string message;
    } cases[] = {
        {"signed under 2.14", hidden("2.14", sixbit(cs214), sixbit(rsasig(key.priv, cs214))), 1,
         "  -Warning: File x.dat, version in status (2.14) is not current.\n"},
        {"version 3.4", hidden("3.4", sixbit(signedcs(TEXT, "3.4")), sig), 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"hex checksum, signed", hidden("2.15", hexof(cs), sixbit(rsasig(key.priv, cs))), 1,
         "  -Warning: File x.dat status line format not verified.\n"},
        {"hex checksum, unsigned", hidden("2.15", hexof(cs)), 1,
         "  -Warning: File x.dat has no valid signature.\n"},
        {"checksum of 10 bytes", hidden("2.15", hexof(cs.substr(0, 10)), sig), 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"tilde G-code comment", "( ~ 2.15 " + sixbit(cs) + " " + sig + " )\r\n", 0, ""},
        {"300 hex characters as checksum", hidden("2.15", std::string(300, 'a')), 1,
         "  -Warning: File x.dat has no status line.\n"},
        {"300 hex characters as signature", hidden("2.15", junk27, std::string(300, 'f')), 2,
         "  -Error: File x.dat has been altered, checksum incorrect.\n"},
        {"signature beyond 319 characters", hidden("2.15", sixbit(cs), std::string(400, 'z')), 1,
         "  -Warning: File x.dat has no valid signature.\n"},
        {"checksum beyond 319 characters", hidden("2.15", std::string(311, 'z')), 1,
         "  -Warning: File x.dat has no status line.\n"},
    };
    for (const tcase& c : cases) {
        SCOPED_TRACE(c.what);
        // The hand line follows the content directly, so TEXT's final newline ends the content.
        spill(file, TEXT + c.line);
        auto [r, msg] = verdict(file);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(msg, c.message);
    }
}

TEST_F(StatusLine, AFileOfOnlyAStatusLineIsDigestedWhole)
{
    spill(file, "");
    // With empty content, signing still writes a line and returns 2, yet the verdict that follows
    // is 2.
    ASSERT_EQ(signpath(file), 2);
    auto [r, msg] = verdict(file);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(msg, "  -Error: File x.dat has been altered, checksum incorrect.\n");
}

TEST_F(StatusLine, SigningAgainReplacesTheLine)
{
    {
        envset keyless{{"VQ_SIGNKEY", ""}};
        spill(file, TEXT);
        // First an unsigned line is written, which the next signing must replace.
        ASSERT_EQ(signpath(file), 1);
    }
    ASSERT_EQ(signpath(file), 2);
    std::string once = slurp(file);
    ASSERT_EQ(signpath(file), 2);
    // Signing twice gives the same bytes, and only one NUL exists, so the old line was replaced,
    // not kept after a new one.
    EXPECT_EQ(slurp(file), once);
    EXPECT_EQ(once.find('\0'), once.rfind('\0'));
    EXPECT_EQ(verdict(file), std::make_pair(0, std::string()));
}

TEST_F(StatusLine, ContentWithoutFinalNewlineVerifies)
{
    for (int marker : {'!', '('}) {
        spill(file, "no newline at the end");
        // Signed twice: the newline signfile adds before the line must not be added again.
        ASSERT_EQ(signpath(file, marker), 2);
        ASSERT_EQ(signpath(file, marker), 2);
        std::string bytes = slurp(file);
        // rfind with position 0 tests only whether bytes starts with the content plus a newline.
        EXPECT_EQ(bytes.rfind("no newline at the end\n", 0), 0u);
        EXPECT_EQ(verdict(file), std::make_pair(0, std::string()));
    }
}

TEST_F(StatusLine, BytesAfterANulAreCovered)
{
    // 13 bytes, NUL included; index 8 is the 'f' of "after".
    spill(file, std::string("before\0after\n", 13));
    ASSERT_EQ(signpath(file), 2);
    std::string bytes = slurp(file);
    bytes[8] = 'X';
    spill(file, bytes);
    // Changing a byte past the NUL yields 2, so the checksum covers all bytes, not a C string.
    EXPECT_EQ(verdict(file).first, 2);
}

// The checksum and signature recomputed with other tools than the writer's.
TEST_F(StatusLine, FieldsCheckIndependently)
{
    spill(file, TEXT);
    ASSERT_EQ(signpath(file), 2);
    std::string line = slurp(file).substr(TEXT.size());
    slfields d{};
    // The +1 skips the line's leading NUL, so decode_last starts at the '!' mark.
    int fl = decode_last(line.c_str() + 1, &d, 0);
    ASSERT_EQ(fl & (SL_LINE | SL_SIG), SL_LINE | SL_SIG);
    std::string cs(reinterpret_cast<char*>(d.cs), static_cast<size_t>(d.cslen));
    EXPECT_EQ(cs, sha1(TEXT + "2.15"));
    spill(dir.at("cs.bin"), cs);
    spill(dir.at("sig.bin"), std::string(reinterpret_cast<char*>(d.sig),
                                             static_cast<size_t>(d.siglen)));
    // The openssl tool checks the raw checksum against the signature with key's public half and a
    // SHA-1 digest; system gives 0 only when verification succeeds.
    std::string cmd = "openssl pkeyutl -verify -pubin -inkey " + key.pub +
                      " -pkeyopt digest:sha1 -in " + dir.at("cs.bin") + " -sigfile " +
                      dir.at("sig.bin") + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST(StatusDecode, TildeFormDecodesWithParenthesisMark)
{
    std::string text = "( ~ 2.15 " + sixbit(std::string(20, '\x11')) + " )\r\n";
    char line[SL_BUFSIZE] = {};
    // Copying at most size - 1 bytes keeps a NUL at the end of line.
    text.copy(line, sizeof line - 1);
    ASSERT_EQ(stat_line(line, sizeof line), 2);
    EXPECT_EQ(line[2], '(');
    slfields d{};
    // stat_line returned 2 and left the '(' at index 2, so decoding starts there.
    int fl = decode_last(line + 2, &d, 0);
    EXPECT_EQ(d.mark, '(');
    EXPECT_STREQ(d.vers, "2.15");
    // Without a signature field, SL_SIG is absent from the flags.
    EXPECT_EQ(fl, SL_LINE | SL_CSLEN | SL_CSSIX | SL_FORMAT | SL_VERS);
}

TEST(StatusDecode, OversizedFieldsAreUndecodable)
{
    int six = 0;
    unsigned char cs[CS_BYTES];
    // 42 hex characters would make 21 bytes, more than CS_BYTES, so 0; 40 make 20, and six = 0
    // marks them read as hex.
    EXPECT_EQ(bin4buf(cs, CS_BYTES, std::string(42, 'a').c_str(), &six), 0);
    EXPECT_EQ(bin4buf(cs, CS_BYTES, std::string(40, 'a').c_str(), &six), 20);
    EXPECT_EQ(six, 0);
    unsigned char sig[SIG_MAX];
    // 282 six-bit characters carry 1692 bits, that is 211 whole bytes; 283 carry 1698 bits,
    // needing a 212th byte, and 0 comes back.
    EXPECT_EQ(bin4buf(sig, SIG_MAX, std::string(282, 'z').c_str(), &six), 211);
    EXPECT_EQ(six, 1);
    EXPECT_EQ(bin4buf(sig, SIG_MAX, std::string(283, 'z').c_str(), &six), 0);
}

}  // namespace
