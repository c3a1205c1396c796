#include "sim_key.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdio>

namespace zqxsim {
namespace {

EVP_PKEY* Key(void* p) {
    return static_cast<EVP_PKEY*>(p);
}

}  // namespace

std::shared_ptr<CSimKey> CSimKey::Generate() {
    EVP_PKEY* pkey = EVP_RSA_gen(1024);
    if (!pkey) return nullptr;
    std::shared_ptr<CSimKey> key(new CSimKey());
    key->pkey = pkey;
    // For an RSA key this is the PKCS #1 RSAPublicKey form, not SubjectPublicKeyInfo.
    const int n = i2d_PublicKey(pkey, nullptr);
    if (n <= 0) return nullptr;
    key->publicDer.resize(static_cast<size_t>(n));
    unsigned char* p = key->publicDer.data();
    if (i2d_PublicKey(pkey, &p) != n) return nullptr;
    return key;
}

CSimKey::~CSimKey() {
    EVP_PKEY_free(Key(pkey));
}

bool CSimKey::WritePublicDer(const char* path) const {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool whole = std::fwrite(publicDer.data(), 1, publicDer.size(), f) == publicDer.size();
    return std::fclose(f) == 0 && whole;
}

int CSimKey::Decrypt(const unsigned char* in, uint32_t len, unsigned char* out,
                     uint32_t capacity) const {
    std::lock_guard<std::mutex> guard(mutex);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(Key(pkey), nullptr);
    if (!ctx) return -1;
    int result = -1;
    // The plaintext is written whole or not at all, so decrypt into a buffer of the modulus size.
    unsigned char plain[512];
    size_t n = sizeof(plain);
    if (EVP_PKEY_decrypt_init(ctx) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_decrypt(ctx, plain, &n, in, len) == 1 && n <= capacity) {
        for (size_t i = 0; i < n; ++i)
            out[i] = plain[i];
        result = static_cast<int>(n);
    }
    EVP_PKEY_CTX_free(ctx);
    return result;
}

}  // namespace zqxsim
