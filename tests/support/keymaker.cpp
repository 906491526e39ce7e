/*
 * Writes RSA key pairs as PEM files into a folder and reads public keys back from them. Both
 * constructors take the two paths from dir and stem and pass the key to write_pair, which creates
 * each file with its own mode and throws when the key is null or either file is not fully written.
 * The generating constructor frees its key whether or not writing succeeds; the other leaves
 * freeing to the caller.
 */
#include "keymaker.h"

#include <fcntl.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

// A new file for writing with the given mode, whatever the process's umask.
FILE* create(const std::string& path, mode_t mode)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0) return nullptr;
    // open's mode is narrowed by the umask, so fchmod sets the exact mode asked for, keeping the
    // private file at 0600.
    if (fchmod(fd, mode) != 0) {
        close(fd);
        return nullptr;
    }
    return fdopen(fd, "w");
}

void write_pair(const keypair& p, EVP_PKEY* k, const std::string& pass)
{
    if (!k) throw std::runtime_error("key generation failed");
    FILE* f = create(p.priv, 0600);
    FILE* g = create(p.pub, 0644);
    // A null cipher writes the private key unencrypted; any non-empty pass gives AES-128-CBC.
    const EVP_CIPHER* c = pass.empty() ? nullptr : EVP_aes_128_cbc();
    bool ok = f && g &&
              PEM_write_PrivateKey(f, k, c, nullptr, 0, nullptr, const_cast<char*>(pass.c_str())) &&
              PEM_write_PUBKEY(g, k);
    if (f) std::fclose(f);
    if (g) std::fclose(g);
    if (!ok) throw std::runtime_error("key files not written: " + p.priv);
}

}  // namespace

keypair::keypair(const std::string& dir, const std::string& stem, int bits, const std::string& pass)
    : priv(dir + "/" + stem + ".pem"), pub(dir + "/" + stem + "_pub.pem")
{
    EVP_PKEY* k = EVP_RSA_gen(static_cast<unsigned>(bits));
    try {
        write_pair(*this, k, pass);
    } catch (...) {
        EVP_PKEY_free(k);
        throw;
    }
    EVP_PKEY_free(k);
}

keypair::keypair(const std::string& dir, const std::string& stem, EVP_PKEY* key)
    : priv(dir + "/" + stem + ".pem"), pub(dir + "/" + stem + "_pub.pem")
{
    write_pair(*this, key, "");
}

EVP_PKEY* keypair::publickey() const
{
    return read_pubkey(pub);
}

EVP_PKEY* read_pubkey(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return nullptr;
    EVP_PKEY* k = PEM_read_PUBKEY(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return k;
}
