/*
 * Builds the test fixtures: helpers for the current folder, a signing key made once per test
 * program, configuration and SMDF text, objects built in memory, and guards over process-wide
 * state. quietenv, loadedcfg and fixedclock each save what they replace in their constructor and
 * put it back in their destructor, so nested guards must end in reverse order of creation. The
 * text builders only return strings; spill writes them into the current folder. brenlow runs the
 * built program as a child process with its own environment.
 */
#include "cutenv.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "brenlow/layouts.h"
#include "cutfixture.h"
#include "keymaker.h"
#include "signing/settings.h"
#include "signing/status.h"

bool exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

std::vector<std::string> listing(const std::string& prefix, const std::string& suffix)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(".")) {
        std::string n = e.path().filename().string();
        // The length test comes first so neither compare reaches past a short name: with prefix
        // "T" and suffix ".nc" a name needs at least four characters, and "T.nc" matches with an
        // empty middle; folders count as names too.
        if (n.size() >= prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(n);
    }
    // Directory order is unspecified, so sorting gives tests a stable order to index.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The folder the test program started in, before any test moved elsewhere.
const std::string started = std::filesystem::current_path().string();

}  // namespace

// The first call makes the scratch folder under the starting folder, so a test that has changed
// folder does not move it, then writes the key pair there and reads the public half back; later
// calls return the same record.
testkey& testkey::get()
{
    static scratchdir dir(started);
    static testkey k = [] {
        testkey t;
        t.path = keypair(dir.path(), "sign", 1024).priv;
        t.key = read_pubkey(dir.path("sign_pub.pem"));
        std::atexit([] { EVP_PKEY_free(get().key); });
        return t;
    }();
    return k;
}

// A file that cannot be opened yields 0, so every flag bit a test checks reads as unset.
int statusflags(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return 0;
    int flags = verifile(f, testkey::get().key, -1, nullptr);
    std::fclose(f);
    return flags;
}

quietenv::quietenv(bool sign)
    : vars{{"VQ_FTPBASE", ""}, {"VQ_VERIFYKEY", ""}, {"VQ_SIGNKEY", sign ? testkey::get().path : ""}}
{
    vars.unset("VQPATH");
    vars.unset("CUTDEF");
    // Reloading after the variables change lets in-process code see them; the destructor reloads
    // again after restoring, so later tests see the starting settings.
    vq_settings_load();
}

quietenv::~quietenv()
{
    vars.restore();
    vq_settings_load();
}

std::string cfgtext::text() const
{
    // Invented but plausible: a sphere of R = 1667 mm for VORAN, 1000 mm for the
    // TELK3 blank, flat TELK-2, QUILL and BRISA.
    const std::pair<std::string, std::string> cases[] = {
        {"", "! ( Version 1.51 )\nBeam 0.05\nSlew 2032.0\nCut 254.0\nFine 127.0\nAfoc 0.5\n"
             "Flange 313.05\nAclear 0.020\nLongSlit 42.0\nSlitGap 0.450\nRtool 15.0\n"
             "CTE 17.0e-6\nTcut 20.0\nAcon 0.0\n"},
        {"VORAN", "Curve 0.6\nOFFSET 0.0 0.0 1.270\nMmode Allowed\n"},
        {"TELK2", "Curve 0.0\nOFFSET 0.0 0.0 0.635\n"},
        {"Centerfield", "Reference TELK2\n"},
        {"TELK3", "Curve 1.0\nOFFSET 0.0 0.0 2.540\n"},
        {"QUILL", "Curve 0.0\nOFFSET 0.0 0.0 1.270\n"},
        {"BRISA", "Curve 0.0\nOFFSET 0.0 0.0 1.905\n"},
    };
    std::string s;
    // Each case is written as a CASE line (none for the unnamed header), its body, then every
    // extra line addressed to it in the order given; extra {{"VORAN", "Foo 1"}} puts "Foo 1" right
    // after "Mmode Allowed". An extra that names no case is dropped.
    for (const auto& [name, body] : cases) {
        if (!name.empty())
            s += "CASE " + name + "\n";
        s += body;
        for (const auto& [where, line] : extra)
            if (where == name)
                s += line + "\n";
    }
    return s;
}

// CDhead is saved before it is replaced, and the table is also kept in table, so the destructor
// frees exactly what was loaded.
loadedcfg::loadedcfg(const cfgtext& c) : before(CDhead)
{
    spill("brenlow.cfg", c.text());
    CDhead = table = get_cut_data("brenlow.cfg", -1);
}

loadedcfg::~loadedcfg()
{
    kill_cdat(table);
    CDhead = before;
}

void prepare(int type, bool inch)
{
    Cut.inchout = inch;
    // Scale from millimetres to output units: 1/25.4 turns 25.4 mm into 1 inch, and 1 keeps
    // millimetres.
    Cut.SF = inch ? 1 / 25.4 : 1;
    reset_cutrun();
    freshfile();
    inst = type;
    cutparams(type);
    setzoff(type, 0);
}

std::string smdf::text() const
{
    std::string s = "NAME " + name + "\nOBSERVER " + observer + "\n";
    if (!made.empty())
        s += made + "\n";
    s += "TELESCOPE 71089.1 0.00000 3 Corvalen\n";
    if (!front.empty())
        s += "FRONTEND " + front + "\n";
    if (!inst.empty())
        s += "INSTRUMENT " + inst + "\n";
    s += "TEMPERATURE " + temp + "\n";
    for (const std::string& o : objects)
        s += o + "\n";
    return s;
}

void smdf::write() const
{
    spill(name + ".SMF", text());
}

std::string slitline(const std::string& name, double x, double y, double w, double a, double b,
                     double angle)
{
    // snprintf cuts a line longer than the buffer rather than overrun it; slitline("s1", 10, 20,
    // 1, 4, 4, 0) gives "SLIT s1 --- --- 10.000 20.000 1.000 4.000 4.000 0.00".
    char buf[200];
    std::snprintf(buf, sizeof buf, "SLIT %s --- --- %.3f %.3f %.3f %.3f %.3f %.2f", name.c_str(),
                  x, y, w, a, b, angle);
    return buf;
}

std::string holeline(const std::string& name, double x, double y, double w)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, "HOLE %s --- --- %.3f %.3f %.3f 0 0.000 0.000 0.00",
                  name.c_str(), x, y, w);
    return buf;
}

objq* addobj(objq** ring, const char* name, int type, double x, double y, slit s, int flag)
{
    // calloc zeroes every field not set below; next and last pointing at q make it a ring of one
    // before push_obj links it in, and *ring becomes push_obj's result.
    objq* q = static_cast<objq*>(std::calloc(1, sizeof(objq)));
    q->next = q->last = q;
    q->dat.name = strdup(name);
    q->type = type;
    q->flag = OBF_ACTIVE | flag;
    q->smpos = {x, y};
    q->slit = s;
    q->sfx = -1;
    *ring = push_obj(q, *ring);
    return q;
}

// Static because a lambda that converts to a plain function pointer cannot capture: every
// fixedclock shares this one value, so a second one changes the time the first reports.
time_t fixedclock::at = 0;

fixedclock::fixedclock(time_t t) : saved(Cutrun.cutclock)
{
    at = t;
    Cutrun.cutclock = [](time_t* p) {
        if (p)
            *p = at;
        return at;
    };
}

fixedclock::~fixedclock()
{
    Cutrun.cutclock = saved;
}

runresult brenlow(const std::vector<std::string>& args, const std::string& input, bool sign,
                  const std::vector<std::pair<std::string, std::string>>& vars)
{
    edits env = {{"VQPATH", "-"}, {"CUTDEF", "-"}, {"VQ_VERIFYKEY", ""},
                 {"VQ_SIGNKEY", sign ? testkey::get().path : ""}};
    for (const auto& v : vars)
        env.push_back(v);
    kvrun r = run_program({BRENLOW_BIN, args, ".", input, env, 0, true});
    return {r.status, r.out};
}

const std::string& bundledsmdf(const std::string& stem)
{
    // Built on the first call by running the generator with -s on every sample and answering
    // "yes"; later calls reuse the map, and at() throws std::out_of_range for a stem not among the
    // samples.
    static const std::map<std::string, std::string> made = [] {
        std::map<std::string, std::string> m;
        kvdir dir;
        for (const std::string& s : samples()) {
            korvath({"-s", s}, dir, "yes\n");
            m[s] = slurp(dir.at(s + ".SMF"));
        }
        return m;
    }();
    return made.at(stem);
}

std::string bundledcfg()
{
    return slurp(std::string(VQ_DATA_DIR) + "/brenlow.cfg");
}

std::vector<std::string> gcodelines(const std::string& path)
{
    return crlf_lines(slurp(path));
}

int countlines(const std::vector<std::string>& lines, const std::string& prefix)
{
    // A line shorter than the prefix compares unequal and is never counted; an empty prefix counts
    // every line.
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; }));
}
