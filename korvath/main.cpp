// korvath: turns observation files into signed slit-mask definition files.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files.h"
#include "core/strutil.h"
#include "engine/cutcfg.h"
#include "engine/obs.h"
#include "korvath.h"
#include "optics/opticdef.h"
#include "signing/start.h"

namespace {

constexpr int FILE_ANSWER = 100;  // bytes of the asked file name

// Version of the banner: the program's with the decimals of the library's.
void set_version()
{
    char* v = combinev(2.28f, 1.93f);
    snprintf(XVERSION, sizeof XVERSION, "%s", v ? v : "");
    free(v);
}

void ask_file(runopts* o)
{
    char buf[FILE_ANSWER];
    askmestr(buf, sizeof buf, "Input observation file:");
    if (buf[0]) o->files.push_back(buf);
}

// A refused file outweighs a window that could not be opened; memory running out
// ends the run.
int run_files(const runopts& o, element* gs)
{
    int status = KV_OK;
    for (const std::string& f : o.files) {
        const int r = road(f.c_str(), gs, o);
        if (r == KV_NOMEMORY) {
            status = r;
            break;
        }
        if (r == KV_REFUSED || (r == KV_NOWINDOW && status == KV_OK)) status = r;
    }
    pwin_close();
    return status;
}

// A data file missing, unreadable or refused (the optical definition, env OPTICDEF;
// the cutting configuration, CUTDEF) ends the run before its first file, and each
// file named ends as a refused one does.
int no_data(const runopts& o, const char* name, const char* env)
{
    said_refused(name, env, "");
    for (const std::string& f : o.files) printf(" -- Nothing written for %s.\n", f.c_str());
    return KV_NODATA;
}

}  // namespace

int main(int argc, char** argv)
{
    dodebug = 0;
    dbfile = nullptr;
    runopts o;
    setname(&o, argc > 0 ? argv[0] : "korvath");
    getopts(argc, argv, &o);
    set_version();
    if (o.wlevel > 0 || o.dohelp) banner(o);
    if (o.dohelp) {
        help(o);
        o.files.clear();
        if (o.wlevel <= 1) return KV_HELP;
    }
    if (o.wlevel > 0 && !o.files.empty())
        printf(" %sArgument %s.\n", ("Executing \"" + std::string(myname) + "\".   ").c_str(),
               o.files.back().c_str());
    if (vq_start() != 0) return KV_NODATA;
    element* gs = get_optic_data(opticname(o), o.wlevel);
    if (!gs) return no_data(o, opticname(o), "OPTICDEF");
    if (o.dohelp) {
        kill_elementq(gs);
        return KV_HELP;
    }
    CDhead = get_cut_data("brenlow.cfg", o.wlevel);
    if (!CDhead) {
        kill_elementq(gs);
        return no_data(o, "brenlow.cfg", "CUTDEF");
    }
    if (o.files.empty()) ask_file(&o);
    int status = run_files(o, gs);
    kill_elementq(gs);
    CDhead = kill_cdat(CDhead);
    if (dbfile) iclose(dbfile);
    return status;
}
