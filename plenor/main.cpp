// plenor: the observation designer. Each observation file named (or asked for) is
// loaded, checked and saved at once with -r, or edited in the designer's window.
#include "core/files.h"
#include "optics/opticdef.h"
#include "plenor.h"
#include "signing/start.h"

int main(int argc, char** argv)
{
    dodebug = 0;
    dbfile = nullptr;
    setname(argc > 0 ? argv[0] : "plenor");
    cmdline c;
    getopts(argc, argv, &c);
    start_report(c);
    if (c.help) {
        help();
        return PL_HELP;
    }
    if (vq_start() != 0) return PL_NODATA;
    element* gs = get_optic_data(opticname(c), c.o.dbug);
    int status = file_loop(c, gs);
    reset_file();
    kill_elementq(gs);
    if (dbfile) iclose(dbfile);
    return status;
}
