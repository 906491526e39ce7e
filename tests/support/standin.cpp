#include "standin.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "kvtest.h"

extern char** environ;

keypair::keypair(const std::string& dir, const std::string& stem, int bits, const std::string& pass)
    : priv(dir + "/" + stem + ".pem"), pub(dir + "/" + stem + "_pub.pem")
{
    EVP_PKEY* k = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!k)
        throw std::runtime_error("key generation failed");
    FILE* f = std::fopen(priv.c_str(), "w");
    FILE* g = std::fopen(pub.c_str(), "w");
    const EVP_CIPHER* c = pass.empty() ? nullptr : EVP_aes_128_cbc();
    bool ok = f && g &&
              PEM_write_PrivateKey(f, k, c, nullptr, 0, nullptr, const_cast<char*>(pass.c_str())) &&
              PEM_write_PUBKEY(g, k);
    if (f)
        std::fclose(f);
    if (g)
        std::fclose(g);
    EVP_PKEY_free(k);
    if (!ok)
        throw std::runtime_error("key files not written");
}

// Debian's pyftpdlib is installed for the system's interpreter, whatever python3
// comes first on the path.
static const char* const STANDIN_PYTHON = "/usr/bin/python3";

ftpstandin::ftpstandin(const std::string& dir, const std::vector<std::string>& partial,
                       const std::string& mode)
    : log(dir + ".log")
{
    std::string script = std::string(VQ_SUPPORT_DIR) + "/ftpstandin.py";
    std::vector<std::string> args = {STANDIN_PYTHON, script, dir, "--log", log, "--mode", mode};
    for (const auto& p : partial) {
        args.push_back("--partial");
        args.push_back(p);
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_adddup2(&acts, out[1], 1);
    posix_spawn_file_actions_addclose(&acts, out[0]);
    int rc = posix_spawn(&pid, STANDIN_PYTHON, &acts, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acts);
    close(out[1]);
    std::string got;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (rc == 0 && got.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 &&
           read(out[0], &c, 1) == 1)
        got += c;
    close(out[0]);
    int port = 0;
    if (std::sscanf(got.c_str(), "port %d", &port) != 1 || port <= 0) {
        stop();
        throw std::runtime_error("FTP stand-in did not start: " + got);
    }
    base = "ftp://127.0.0.1:" + std::to_string(port) + "/";
}

ftpstandin::~ftpstandin()
{
    stop();
    std::remove(log.c_str());
}

void ftpstandin::stop()
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

namespace {

int lines(const std::string& path, const std::string& want)
{
    std::istringstream in(slurp(path));
    int n = 0;
    for (std::string line; std::getline(in, line);)
        n += line == want;
    return n;
}

}  // namespace

int ftpstandin::sent(const std::string& name) const
{
    return lines(log, "RETR " + name);
}

int ftpstandin::connects() const
{
    return lines(log, "CONNECT");
}
