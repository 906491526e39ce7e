// The status line that ends every file the programs write: the key release, a SHA-1
// checksum of the content and, when a signing key is configured, an RSA signature of
// that checksum, in six-bit text. Two forms: hidden (a NUL byte, the marker '!')
// and, for G-code, a parenthesised comment ("( ~ ...)\r\n").
//
// Signature: RSA PKCS#1 v1.5 with SHA-1 as the digest type over the 20 checksum
// bytes themselves (they are not hashed again). Keys are PEM files; see settings.h.
#pragma once

#include <openssl/evp.h>

#include <cstdio>
#include <string>

// Flags of verifile.
enum : int {
    SL_LINE = 0x1,     // a status line was recognised
    SL_CSLEN = 0x2,    // a checksum field was decoded, or it has SHA-1's 20 bytes
    SL_CSOK = 0x4,     // the checksum equals the content's
    SL_SIG = 0x8,      // a signature of more than 20 bytes was decoded
    SL_SIGOK = 0x10,   // the signature verifies against the checksum field
    SL_CSSIX = 0x20,   // the checksum field is six-bit text
    SL_SIGSIX = 0x40,  // the signature field is six-bit text
    SL_FORMAT = 0x80,  // version valid and a six-bit checksum of 27 characters
    SL_VERS = 0x100,   // the version field is valid (1.5 <= v < 3.35)
    SL_VERSMIN = 0x200,  // the version is at least the minimum release
    SL_VERSCUR = 0x400,  // the version is the current key release
    SL_KEYHAD = 0x800,   // a key was had to check the signature with
    // The checksum matched only with what a transfer or an editor changes undone,
    // which leaves every line as written: SL_CSOK is then set too.
    SL_CRLF = 0x1000,    // LF line ends turned into CR LF
    SL_CR = 0x2000,      // LF line ends turned into a CR alone
    SL_BOM = 0x4000,     // a byte-order mark put before the first line
};
constexpr int SL_TRAVEL = SL_CRLF | SL_CR | SL_BOM;
// What data_check demands of a file from the maker.
constexpr int SL_INTACT = SL_LINE | SL_CSLEN | SL_CSOK | SL_SIG | SL_SIGOK;
// Bit of verifile's dlvl: fetch the file's own release key whatever its version.
constexpr int SL_OWNKEY = 0x20;

constexpr int CS_BYTES = 20;    // SHA-1
constexpr int SIG_MAX = 211;    // the longest signature a 319-character line holds
constexpr int VERS_MAX = 9;     // characters of a version field
constexpr int SL_BUFSIZE = 320; // status lines are read cut to 319 characters
// The longest signature (bytes) that both forms keep whole within those 319
// characters: the G-code form "( ~ 2.15 <27 characters> <signature> )" spends 39 on
// the rest, and n bytes take (8n + 5) / 6 six-bit characters. 210 bytes: keys of
// at most 1,680 bits.
constexpr int SL_GCODE_REST = 39;
constexpr int SIG_FIT = 6 * (SL_BUFSIZE - 1 - SL_GCODE_REST) / 8;

// Fields of a status line as decode_last finds them; lengths 0 when absent.
struct slfields {
    char mark;
    char vers[VERS_MAX + 1];
    unsigned char cs[CS_BYTES];
    int cslen;
    unsigned char sig[SIG_MAX];
    int siglen;
};

// Offset of the file's last line (pieces of at most 638 characters; a line ends at
// LF, CR LF or a CR alone, as the readers end it), which goes into buf zero-filled
// to size; -1 for no file. The file position is kept.
long llof(char* buf, int size, FILE* f);
// Classifies a line read into a zero-filled buffer of size bytes (at least 6):
// -1 none, 0 not a status line, 1 hidden form, 2 parenthesised form. Cuts the
// trailing blanks, controls and bytes from 0x80 and turns a third '~' into '('.
int stat_line(char* line, int size);
// Bytes of text decoded into bn (cap bytes): hexadecimal when every pair
// converts, else six-bit; 0 when neither fits. *sixbit tells which.
int bin4buf(unsigned char* bn, int cap, const char* text, int* sixbit);
// Decodes the fields after the form's lead; returns SL_LINE, SL_CSLEN, SL_SIG,
// SL_CSSIX, SL_SIGSIX, SL_FORMAT and SL_VERS flags. Any line is safe.
int decode_last(const char* line, slfields* out, int dlvl);

// SHA-1 context fed with the content before the status line (the whole file when it
// has none); *end gets the content's length and the file is left there. The last
// line goes into line (size bytes). Null when the file cannot be read.
EVP_MD_CTX* cxfile(char* line, int size, FILE* f, long* end);

// Writes or replaces the status line (marker '(' for G-code, '!' otherwise) of a
// file open for reading and writing: 0 failed, 1 unsigned, 2 signed.
int signfile(FILE* f, int marker, int dlvl);
// Checks the status line; returns the flags above. vout (optional) receives the
// file's version text, valid until the next call. key may be null.
int verifile(FILE* f, EVP_PKEY* key, int dlvl, char** vout);
// Prints the verdict on f: 0 all good, 1 warning, 2 error; flags (optional)
// receives verifile's flags.
int verifide(FILE* f, int dlvl, int* flags = nullptr);
// Whether a verdict and its flags say that the file is not as it was signed: an
// error, or a signature that the key had for it rejects. A file without status
// line or signature, or with no key to check its signature, is not judged so.
bool altered_file(int verdict, int flags);
// What the SL_TRAVEL flags of flags say changed, as " * <who>: its line ends were
// changed to CR LF after it was written; read as written."; "" when none is set.
std::string travel_note(const char* who, int flags);
