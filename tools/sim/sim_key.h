// The server side of the opening block: an RSA-1024 key pair made at start. The client holds
// only the public half (DER PKCS #1 RSAPublicKey, 140 bytes); several servers may share one
// pair, as the real login servers do.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace zqxsim {

class CSimKey {
public:
    // A fresh 1024-bit pair (public exponent 65537), or NULL when OpenSSL fails.
    static std::shared_ptr<CSimKey> Generate();
    ~CSimKey();
    CSimKey(const CSimKey&) = delete;
    CSimKey& operator=(const CSimKey&) = delete;

    const std::vector<unsigned char>& PublicDer() const { return publicDer; }
    // Writes the public DER to path; true when the whole file was written.
    bool WritePublicDer(const char* path) const;
    // RSAES-PKCS1-v1_5 decryption of len bytes into out (capacity bytes): the plaintext length,
    // or -1 when the block does not decrypt. Safe from several threads.
    int Decrypt(const unsigned char* in, uint32_t len, unsigned char* out, uint32_t capacity) const;

private:
    CSimKey() = default;

    void* pkey = nullptr;  // EVP_PKEY
    std::vector<unsigned char> publicDer;
    mutable std::mutex mutex;
};

}  // namespace zqxsim
