// Text files saved "UTF-8 with BOM" (spreadsheets, common editors): every reader of
// the engine and the libraries below it reads the mark before the first line as
// nothing, and gives what it gives of the file without it.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "core/getdata.h"
#include "core/lists.h"
#include "engine/objlist.h"
#include "engine/obs.h"
#include "engine/textline.h"
#include "keymaker.h"
#include "obstest.h"
#include "ringtest.h"
#include "scratchdir.h"
#include "signing/datacheck.h"
#include "signing/keys.h"
#include "signing/settings.h"
#include "signing/versions.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const std::string MARK = "\xEF\xBB\xBF";

// What a reader makes of the file at a path, as text.
using reading = std::function<std::string(const std::string& path)>;

std::string read_lines(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    std::string all, s;
    for (bool longer; f && next_line(f, s, LINE_CAP, &longer);) all += "[" + s + "]";
    if (f) fclose(f);
    return all;
}

std::string objects_of(const std::string& path)
{
    Obs* ob = defobs(nullptr);
    FILE* f = fopen(path.c_str(), "r");
    CaptureStdout();
    objq* ring = read_objectlist(f, ob);
    std::string all = GetCapturedStdout();
    fclose(f);
    all += (ob->Flag & OF_REFUSED) ? "refused;" : "";
    for (objq* q : members(ring)) all += std::string(q->dat.name) + ";";
    kill_objq(ring);
    kill_obs(ob);
    return all;
}

std::string observation_of(const std::string& path)
{
    ring gs{synthetic_ring()};
    FILE* f = fopen(path.c_str(), "r");
    CaptureStdout();
    Obs* a = read_obsfile(f, gs.head);
    std::string all = GetCapturedStdout();
    fclose(f);
    all += std::string(a->source ? a->source->tag : "none") + ";" + a->oname + ";";
    kill_obs(a);
    return all;
}

void* collect(char* line, void* accum)
{
    auto* got = accum ? static_cast<std::string*>(accum) : new std::string;
    *got += std::string("[") + (line ? line : "(end)") + "]";
    return got;
}

std::string data_lines_of(const std::string& path)
{
    std::unique_ptr<std::string> got(static_cast<std::string*>(
        get_data(path.c_str(), collect, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", "")));
    return got ? *got : "";
}

std::string version_of(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    const float v = data_version(f);
    fclose(f);
    return std::to_string(v);
}

std::string release_list_of(const std::string& path)
{
    Pvfs* p = getvfs(slurp(path).c_str(), "Local File");
    std::string all = p ? std::string(p->date) + ";" + std::to_string(p->ver ? p->ver->v : 0) : "none";
    kill_pvfs(p);
    return all;
}

std::string key_of(const std::string& path)
{
    setenv("VQ_VERIFYKEY", path.c_str(), 1);
    vq_settings_load();
    std::string why;
    EVP_PKEY* k = keyfile(VQ_VERIFYKEY, &why);
    const std::string all = k ? "key of " + std::to_string(EVP_PKEY_get_bits(k)) + " bits" : why;
    EVP_PKEY_free(k);
    unsetenv("VQ_VERIFYKEY");
    vq_settings_load();
    return all;
}

}  // namespace

// Mended: the mark made the first line another: a list's first target was lost, an
// observation file was taken as written by unknown software, a data file's version
// comment and first line were misread, a release list refused. (Key files were read.)
TEST(ByteOrderMark, EveryReaderReadsTheFileAsWithout)
{
    scratchdir dir;
    const keypair key(dir.path(), "bom");
    const struct {
        const char* what;
        std::string text;
        reading read;
    } rows[] = {
        {"lines", "first\nsecond\r\n", read_lines},
        {"a line that begins as a mark does", "\xEF\xBB" "x\n", read_lines},
        {"object list", "@t1 03:32:11.99 -27:50:34.1 1\n@t2 03:32:39.34 -27:40:24.9 2\n", objects_of},
        {"observation file", "# Written By:  Plenor 4.70\nOBSERVER me\n", observation_of},
        {"data file", "Telescope T1 1000\n! note\n", data_lines_of},
        {"version comment", "! ( Version 1.53 )\nTelescope T1 1000\n", version_of},
        {"release list", "2026-12-15,00:00 OpticD:1.53(1.50) CutDef:1.51(1.50)\n", release_list_of},
        {"key file", slurp(key.pub), key_of},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string plain = r.read(dir.write("plain", r.text));
        const std::string marked = r.read(dir.write("marked", MARK + r.text));
        EXPECT_NE(plain, "");
        EXPECT_EQ(marked, plain);
    }
    // The mark alone is an empty file; in the middle of a file it is text.
    EXPECT_EQ(read_lines(dir.write("mark", MARK)), "");
    EXPECT_EQ(read_lines(dir.write("twice", "a\n" + MARK + "b\n")), "[a][" + MARK + "b]");
}
