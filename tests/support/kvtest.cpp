#include "kvtest.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

extern char** environ;

kvdir::kvdir()
{
    std::string t = (std::filesystem::current_path() / "kvXXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("no scratch folder");
    path = t;
}

kvdir::~kvdir()
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

bool kvdir::has(const std::string& name) const
{
    return std::filesystem::exists(at(name));
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void spill(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string sample(const std::string& stem, const edits& change)
{
    return altered(std::string(VQ_DATA_DIR) + "/" + stem + ".obs", change);
}

int line_of(const std::string& text, const std::string& key)
{
    std::istringstream in(text);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (++n, l.compare(0, key.size(), key) == 0) return n;
    return 0;
}

std::string altered(const std::string& path, const edits& change)
{
    std::istringstream in(slurp(path));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (const auto& [key, text] : change) {
        bool found = false;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it->compare(0, key.size(), key) != 0) continue;
            found = true;
            if (text.empty()) lines.erase(it);
            else *it = text;
            break;
        }
        if (!found && !text.empty()) lines.push_back(text);
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

namespace {

std::vector<std::string> environment(const kvdir& dir, const edits& extra)
{
    std::map<std::string, std::string> set = {
        {"OPTICDEF", VQ_DATA_DIR}, {"CUTDEF", VQ_DATA_DIR},
        {"VQPATH", dir.path + ":" + VQ_DATA_DIR}, {"VQ_FTPBASE", ""},
        {"VQ_SIGNKEY", "-"}, {"DISPLAY", "-"}};
    for (const auto& [k, x] : extra) set[k] = x;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (!set.count(v.substr(0, v.find('=')))) env.push_back(v);
    }
    for (const auto& [k, x] : set)
        if (x != "-") env.push_back(k + "=" + x);
    return env;
}

}  // namespace

pid_t kvstart(const std::vector<std::string>& args, const kvdir& dir, const input& in,
              const edits& env, const std::string& prog, size_t space)
{
    if (in) spill(dir.at(".in"), *in);
    std::vector<std::string> envs = environment(dir, env);
    std::vector<std::string> av = {prog};
    av.insert(av.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& s : av) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : envs) envp.push_back(s.data());
    envp.push_back(nullptr);
    const std::string inp = dir.at(".in"), out = dir.at(".out"), err = dir.at(".err");
    const bool closed = !in;
    pid_t pid = fork();
    if (pid == 0) {
        int i = closed ? -1 : open(inp.c_str(), O_RDONLY),
            o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
            e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if ((!closed && i < 0) || o < 0 || e < 0 || chdir(dir.path.c_str()) != 0) _exit(127);
        const rlimit as{space, space};
        if (space && setrlimit(RLIMIT_AS, &as) != 0) _exit(127);
        if (closed) close(0);
        else dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

kvrun run_program(const std::string& prog, const std::vector<std::string>& args, const kvdir& dir,
                  const input& in, const edits& env)
{
    return kvwait(kvstart(args, dir, in, env, prog), dir);
}

kvrun kvwait(pid_t pid, const kvdir& dir)
{
    int st = 0;
    waitpid(pid, &st, 0);
    kvrun r{WIFEXITED(st) ? WEXITSTATUS(st) : -1, slurp(dir.at(".out")), slurp(dir.at(".err"))};
    for (const char* f : {".in", ".out", ".err"}) std::filesystem::remove(dir.at(f));
    return r;
}

kvrun korvath(const std::vector<std::string>& args, const kvdir& dir, const input& in,
              const edits& env, const std::string& prog, size_t space)
{
    return kvwait(kvstart(args, dir, in, env, prog, space), dir);
}

kvrun plenor(const std::vector<std::string>& args, const kvdir& dir, const input& in,
             const edits& env, const std::string& prog)
{
    return run_program(prog, args, dir, in, env);
}

const std::vector<std::string>& samples()
{
    static const std::vector<std::string> names = {"voran01", "voran02", "telk301",
                                                   "telk201", "brisa01", "quill01"};
    return names;
}
