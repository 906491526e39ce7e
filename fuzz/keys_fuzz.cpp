// Key files as the signing code reads them: the signing key a setting names
// (private) and the public key of a release as downloaded. No key may ask for a
// passphrase, a key is either returned or refused with a reason, a returned key is
// RSA, and a returned signing key fits in the status line.
//
// A PEM file is base64 text: changed at random it no longer decodes, and the key
// decoders behind it are never reached. So the first byte of an input picks its form:
//   1, label, DER...        the DER bytes in PEM armour with the label LABELS[label % n]
//                           (the bits above select the line width and a header line);
//   2, key, encoding, edits the key KINDS[key % n], made at start from a fixed seed (no
//                           private key is stored anywhere), in ENCODINGS[encoding % n],
//                           with the edits (offset high, offset low, xor byte; a zero
//                           xor cuts the text there) applied to its bytes;
//   any other               the whole input as the file text.
// A made key read without edits must give exactly the outcome of its kind and form.
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "signing/keys.h"

namespace {

constexpr uint8_t ARMOURED = 1, MADE = 2;

const char* const LABELS[] = {
    "PUBLIC KEY",     "RSA PUBLIC KEY", "PRIVATE KEY", "RSA PRIVATE KEY", "ENCRYPTED PRIVATE KEY",
    "EC PRIVATE KEY", "CERTIFICATE",    "DSA PUBLIC KEY",
};
constexpr int NLABELS = sizeof LABELS / sizeof LABELS[0];
const size_t WIDTHS[] = {64, 76, 4, 4096};

// How a made key is written: public or private part, PEM or DER, the structure,
// and whether it is encrypted with a passphrase.
struct encoding {
    bool pub;
    const char* type;
    const char* structure;
    bool locked;
};
const encoding ENCODINGS[] = {
    {false, "PEM", "PrivateKeyInfo", false},        {false, "PEM", "type-specific", false},
    {false, "PEM", "EncryptedPrivateKeyInfo", true}, {false, "PEM", "type-specific", true},
    {true, "PEM", "SubjectPublicKeyInfo", false},    {true, "PEM", "type-specific", false},
    {false, "DER", "PrivateKeyInfo", false},         {true, "DER", "SubjectPublicKeyInfo", false},
};
constexpr int NENCODINGS = sizeof ENCODINGS / sizeof ENCODINGS[0];

// The keys made at start: RSA on both sides of the largest signing key, and two
// that are not RSA; each in every encoding it has ("" where it has none).
struct keykind {
    const char* kind;  // "RSA", "ED25519", "X25519"
    int bits;          // RSA modulus size
};
const keykind KINDS[] = {{"RSA", 512},  {"RSA", 1024},    {"RSA", KEY_BITS_MAX},  {"RSA", KEY_BITS_MAX + 16},
                         {"RSA", 2048}, {"ED25519", 256}, {"X25519", 256}};
constexpr int NKEYS = sizeof KINDS / sizeof KINDS[0];
std::string TEXTS[NKEYS][NENCODINGS];

std::string sha256(const std::string& text)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(text.data(), text.size(), md, &n, EVP_sha256(), nullptr)) abort();
    return std::string(reinterpret_cast<char*>(md), n);
}

// Bytes drawn from a seed.
std::string drawn(const std::string& seed, size_t n)
{
    std::string bytes;
    for (int i = 0; bytes.size() < n; ++i) bytes += sha256(seed + "/" + std::to_string(i));
    bytes.resize(n);
    return bytes;
}

BIGNUM* number(const std::string& bytes)
{
    return BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                     nullptr);
}

// The first prime at or after a number drawn from the seed with its two top bits
// and its lowest bit set (so two of them make a modulus of twice the bits) whose
// p - 1 is prime to the exponent 65537.
BIGNUM* prime(const std::string& seed, int bits, BN_CTX* ctx)
{
    BIGNUM* p = number(drawn(seed, bits / 8));
    BN_set_bit(p, bits - 1);
    BN_set_bit(p, bits - 2);
    BN_set_bit(p, 0);
    while (BN_mod_word(p, 65537) == 1 || BN_check_prime(p, ctx, nullptr) != 1) BN_add_word(p, 2);
    return p;
}

EVP_PKEY* rsa_key(int bits)
{
    BN_CTX* ctx = BN_CTX_new();
    const std::string seed = "keys_fuzz RSA " + std::to_string(bits);
    BIGNUM *p = prime(seed + " p", bits / 2, ctx), *q = prime(seed + " q", bits / 2, ctx);
    BIGNUM *n = BN_new(), *e = BN_new(), *d = BN_new(), *p1 = BN_new(), *q1 = BN_new(), *phi = BN_new(),
           *dp = BN_new(), *dq = BN_new(), *qi = BN_new();
    BN_set_word(e, 65537);
    BN_mul(n, p, q, ctx);
    BN_sub(p1, p, BN_value_one());
    BN_sub(q1, q, BN_value_one());
    BN_mul(phi, p1, q1, ctx);
    if (!BN_mod_inverse(d, e, phi, ctx) || !BN_mod_inverse(qi, q, p, ctx)) abort();
    BN_mod(dp, d, p1, ctx);
    BN_mod(dq, d, q1, ctx);
    OSSL_PARAM_BLD* b = OSSL_PARAM_BLD_new();
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_N, n);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_E, e);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_D, d);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_FACTOR1, p);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_FACTOR2, q);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq);
    OSSL_PARAM_BLD_push_BN(b, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qi);
    OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(b);
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* k = nullptr;
    if (!params || !c || EVP_PKEY_fromdata_init(c) <= 0 || EVP_PKEY_fromdata(c, &k, EVP_PKEY_KEYPAIR, params) <= 0)
        abort();
    EVP_PKEY_CTX_free(c);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(b);
    for (BIGNUM* x : {p, q, n, e, d, p1, q1, phi, dp, dq, qi}) BN_clear_free(x);
    BN_CTX_free(ctx);
    return k;
}

EVP_PKEY* made(const keykind& m)
{
    if (std::string(m.kind) == "RSA") return rsa_key(m.bits);
    const std::string raw = drawn(std::string("keys_fuzz ") + m.kind, 32);
    return EVP_PKEY_new_raw_private_key_ex(nullptr, m.kind, nullptr,
                                           reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

std::string encoded(EVP_PKEY* k, const encoding& f)
{
    OSSL_ENCODER_CTX* c = OSSL_ENCODER_CTX_new_for_pkey(k, f.pub ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEYPAIR, f.type,
                                                        f.structure, nullptr);
    std::string text;
    unsigned char* out = nullptr;
    size_t n = 0;
    if (c && OSSL_ENCODER_CTX_get_num_encoders(c) > 0 &&
        (!f.locked || (OSSL_ENCODER_CTX_set_cipher(c, "AES-128-CBC", nullptr) &&
                       OSSL_ENCODER_CTX_set_passphrase(c, reinterpret_cast<const unsigned char*>("fuzz"), 4))) &&
        OSSL_ENCODER_to_data(c, &out, &n))
        text.assign(reinterpret_cast<char*>(out), n);
    OPENSSL_free(out);
    OSSL_ENCODER_CTX_free(c);
    return text;
}

// The bytes in base64, in lines of the given width.
std::string base64(const uint8_t* data, size_t size, size_t width)
{
    std::vector<unsigned char> out(4 * (size / 3 + 1) + 1);
    const int n = EVP_EncodeBlock(out.data(), data, static_cast<int>(size));
    const std::string all(reinterpret_cast<char*>(out.data()), n > 0 ? size_t(n) : 0);
    std::string lines;
    for (size_t i = 0; i < all.size(); i += width) lines += all.substr(i, width) + "\n";
    return lines;
}

std::string armoured(const uint8_t* data, size_t size)
{
    if (size < 2) return "";
    const std::string label = LABELS[data[1] % NLABELS];
    const uint8_t how = data[1] / NLABELS;
    std::string text = "-----BEGIN " + label + "-----\n";
    if (how & 4) text += "Proc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00112233445566778899AABBCCDDEEFF\n\n";
    return text + base64(data + 2, size - 2, WIDTHS[how & 3]) + "-----END " + label + "-----\n";
}

std::string edited(std::string text, const uint8_t* edits, size_t size)
{
    for (size_t i = 0; i + 2 < size && !text.empty(); i += 3) {
        const size_t at = (size_t(edits[i]) << 8 | edits[i + 1]) % text.size();
        if (edits[i + 2] == 0) text.resize(at);
        else text[at] = static_cast<char>(text[at] ^ edits[i + 2]);
    }
    return text;
}

// The reasons of a refusal, as the reader words them.
enum outcome { READ, LOCKED, NO_PEM, NOT_RSA, TOO_LARGE, OTHER, NOUTCOMES };

outcome outcome_of(const EVP_PKEY* k, const std::string& why)
{
    if (k) return READ;
    if (why == "is protected by a passphrase") return LOCKED;
    if (why.rfind("holds no RSA ", 0) == 0) return NO_PEM;
    if (why.find("that is not RSA") != std::string::npos) return NOT_RSA;
    if (why.rfind("has ", 0) == 0) return TOO_LARGE;
    return OTHER;
}

// What a made key read unchanged must give.
outcome expected(const keykind& m, const encoding& f, bool priv)
{
    const bool pem = std::string(f.type) == "PEM";
    if (pem && f.locked) return LOCKED;
    if (!pem || f.pub != !priv) return NO_PEM;
    if (std::string(m.kind) != "RSA") return NOT_RSA;
    return priv && m.bits > KEY_BITS_MAX ? TOO_LARGE : READ;
}

// Every outcome met by form, variant (label or encoding), reader and RSA size is a
// feature of its own for libFuzzer, which sees no branch inside the library: the
// inputs that reach a new one are kept.
constexpr int NFORMS = 3, NVARIANTS = NLABELS > NENCODINGS ? NLABELS : NENCODINGS, NSIZES = 6;
__attribute__((used, section("__libfuzzer_extra_counters")))
uint8_t seen[NFORMS * NVARIANTS * 2 * NOUTCOMES * NSIZES];

int size_class(const EVP_PKEY* k)
{
    if (!k) return 0;
    const int bits = EVP_PKEY_get_bits(k);
    return bits <= 512 ? 1 : bits <= 1024 ? 2 : bits <= KEY_BITS_MAX ? 3 : bits <= 2048 ? 4 : 5;
}

}  // namespace

// OpenSSL sets up its key decoders on first use; done here, it counts for no input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::string why;
    EVP_PKEY_free(readkey("", 0, true, &why));
    EVP_PKEY_free(readkey("", 0, false, &why));
    for (int i = 0; i < NKEYS; ++i) {
        EVP_PKEY* k = made(KINDS[i]);
        if (!k) abort();
        for (int f = 0; f < NENCODINGS; ++f) TEXTS[i][f] = encoded(k, ENCODINGS[f]);
        EVP_PKEY_free(k);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int form = size > 0 && data[0] == ARMOURED ? 1 : size > 0 && data[0] == MADE ? 2 : 0;
    int variant = 0;
    std::string text;
    const keykind* key = nullptr;
    const encoding* enc = nullptr;
    if (form == 1) {
        text = armoured(data, size);
        variant = size > 1 ? data[1] % NLABELS : 0;
    } else if (form == 2) {
        if (size < 3) return 0;
        key = &KINDS[data[1] % NKEYS];
        variant = data[2] % NENCODINGS;
        enc = &ENCODINGS[variant];
        const std::string& made_text = TEXTS[data[1] % NKEYS][variant];
        if (made_text.empty()) return 0;
        text = edited(made_text, data + 3, size - 3);
    } else {
        text.assign(reinterpret_cast<const char*>(data), size);
    }
    for (bool priv : {true, false}) {
        std::string why;
        EVP_PKEY* k = readkey(text.data(), text.size(), priv, &why);
        if ((k == nullptr) == why.empty()) __builtin_trap();
        if (k && EVP_PKEY_get_base_id(k) != EVP_PKEY_RSA) __builtin_trap();
        if (k && priv && EVP_PKEY_get_size(k) > SIG_FIT) __builtin_trap();
        const outcome o = outcome_of(k, why);
        if (o == OTHER) __builtin_trap();
        if (key && size == 3 && o != expected(*key, *enc, priv)) __builtin_trap();
        seen[(((form * NVARIANTS + variant) * 2 + priv) * NOUTCOMES + o) * NSIZES + size_class(k)] = 1;
        EVP_PKEY_free(k);
    }
    return 0;
}
