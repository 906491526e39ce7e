// The mask cutter at scale: the start of the cutting path with reordering on masks
// of 2,000 to 5,000 openings, then the brenlow program on an SMDF of 2,000 slits,
// a TELK3 blank of 7 x 500 slits and a run over 20 SMDFs of 1,000 objects, with the
// wall time and peak memory of each run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "brenlow/layouts.h"
#include "engine/cutcfg.h"
#include "optics/classify.h"
#include "signing/settings.h"

namespace {

using clk = std::chrono::steady_clock;

struct opening {
    double x, y, w, a, b, deg;
    bool hole;
};

// An opening as the cutter's object.
objq object(const opening& o)
{
    objq q = {};
    q.type = o.hole ? OBJ_REFERENCE : OBJ_OBJECT;
    q.flag = OBF_ACTIVE;
    q.smpos = {o.x, o.y};
    q.slit = {0, o.hole ? CIRCLE : RECTANGLE, o.w, o.a, o.b, o.deg * M_PI / 180};
    return q;
}

// Openings in a disc of radius rmax (mm): a fifth holes, the rest slits. None
// touches an avoid circle of av grown by the tool radius and a millimetre, so that
// every run cuts its masks whole.
std::vector<opening> openings(int n, double rmax, unsigned seed, const avoids* av = nullptr,
                              double tool = 0)
{
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> r(0, 1);
    std::vector<opening> v;
    for (int draws = 0; static_cast<int>(v.size()) < n && draws < 100 * n; ++draws) {
        double rad = rmax * std::sqrt(r(g)), t = 2 * M_PI * r(g);
        bool hole = r(g) < 0.2;
        opening o = {rad * std::cos(t), rad * std::sin(t), hole ? 2.0 : 0.5 + r(g), 1 + 4 * r(g),
                     1 + 4 * r(g), (r(g) - 0.5) * 40, hole};
        objq q = object(o);
        if (!avoidanc(&q, av, tool + 1))
            v.push_back(o);
    }
    return v;
}

objq* ring(const std::vector<opening>& v)
{
    objq* head = nullptr;
    for (const opening& o : v) {
        objq* q = static_cast<objq*>(std::calloc(1, sizeof(objq)));
        *q = object(o);
        q->next = q->last = q;
        q->dat.name = strdup("o");
        head = push_obj(q, head);
    }
    return head;
}

void writesmdf(const std::string& name, const char* inst, const std::vector<opening>& v)
{
    std::ofstream f(name + ".SMF");
    f << "NAME " << name << "\nOBSERVER Bench\nMADE 2024-11-05  Korvath  2.28.93 \n"
      << "TELESCOPE 71089.1 0.00000 3 Corvalen\nINSTRUMENT " << inst << "\nTEMPERATURE 20.0\n";
    char line[200];
    int k = 0;
    for (const opening& o : v) {
        if (o.hole)
            std::snprintf(line, sizeof line, "HOLE h%d --- --- %.3f %.3f %.3f 0 0.000 0.000 0.00\n", k,
                          o.x, o.y, o.w);
        else
            std::snprintf(line, sizeof line, "SLIT s%d --- --- %.3f %.3f %.3f %.3f %.3f %.2f\n", k, o.x,
                          o.y, o.w, o.a, o.b, o.deg);
        f << line;
        k++;
    }
}

struct usage {
    double wall, cpu;
    long maxrss_kb;
    int status;
};

// One run of the program with no input; its output goes to bench.log.
usage run(const std::vector<std::string>& names)
{
    std::vector<char*> argv = {const_cast<char*>(BRENLOW_BIN)};
    for (const std::string& n : names)
        argv.push_back(const_cast<char*>(n.c_str()));
    argv.push_back(nullptr);
    auto t0 = clk::now();
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open("bench.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("VQ_FTPBASE", "", 1);
        execv(BRENLOW_BIN, argv.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru = {};
    wait4(pid, &st, 0, &ru);
    double cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
                 1e-6 * (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec);
    return {std::chrono::duration<double>(clk::now() - t0).count(), cpu, ru.ru_maxrss,
            WIFEXITED(st) ? WEXITSTATUS(st) : -1};
}

void clean()
{
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().extension() == ".nc" || e.path().extension() == ".SMF")
            std::filesystem::remove(e.path());
}

}  // namespace

int main()
{
    std::printf("qstart with reordering (VORAN reference point)\n");
    std::printf("%6s %10s\n", "n", "wall s");
    for (int n : {2000, 3000, 5000}) {
        objq* r = ring(openings(n, 300, 77u + n));
        opts o;
        auto t0 = clk::now();
        objq* start = qstart(r, M_voran, o);
        double s = std::chrono::duration<double>(clk::now() - t0).count();
        std::printf("%6d %10.3f\n", n, s);
        kill_objq(start ? start : r);
    }

    char tmpl[] = "/tmp/brenlow_benchXXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    std::filesystem::current_path(tmpl);
    std::filesystem::copy_file(std::string(VQ_DATA_DIR) + "/brenlow.cfg", "brenlow.cfg");
    // The avoid circles of the VORAN masks, as brenlow reads them.
    setenv("VQ_FTPBASE", "", 1);
    vq_settings_load();
    cdata* cfg = get_cut_data("brenlow.cfg", -1);
    if (!cfg)
        return 1;
    const avoids* pins = cfg[M_voran].av;
    const double tool = cfg[M_voran].tool;

    // Each output file waits for a second of its own (its time stamp), so the wall
    // time of a run of many files is mostly waiting; cpu is the program's own.
    std::printf("\nbrenlow runs\n%-36s %8s %8s %14s %7s\n", "case", "wall s", "cpu s", "peak RSS MiB",
                "status");
    auto report = [](const char* what, usage u) {
        std::printf("%-36s %8.3f %8.3f %14.1f %7d\n", what, u.wall, u.cpu, u.maxrss_kb / 1024.0,
                    u.status);
    };
    writesmdf("V2000", "VORAN", openings(2000, 290, 1, pins, tool));
    report("VORAN, 1 SMDF of 2,000 slits", run({"V2000"}));
    clean();
    std::vector<std::string> names;
    for (int i = 0; i < 7; i++) {
        names.push_back("K" + std::to_string(i));
        writesmdf(names.back(), "TELK3", openings(500, 80, 10u + i));
    }
    report("TELK3, one blank of 7 x 500 slits", run(names));
    clean();
    names.clear();
    for (int i = 0; i < 20; i++) {
        names.push_back("V" + std::to_string(i));
        writesmdf(names.back(), "VORAN", openings(1000, 290, 100u + i, pins, tool));
    }
    report("VORAN, 20 SMDFs of 1,000 objects", run(names));
    clean();
    kill_cdat(cfg);
    std::filesystem::current_path("/");
    std::filesystem::remove_all(tmpl);
    return 0;
}
