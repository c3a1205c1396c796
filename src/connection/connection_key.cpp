// The connection key: passphrase, DES key schedule and the RSA opening block.
// OpenSSL 3 marks the DES and low-level RSA calls deprecated; they are what the protocol uses.
#define OPENSSL_SUPPRESS_DEPRECATED 1
#include <openssl/crypto.h>
#include <openssl/des.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <cstring>

#include "connection/frame_codec.h"
#include "foundation/request_text.h"

static_assert(sizeof(DES_key_schedule) <= sizeof(ZqxDesKey), "DES key schedule fits ZqxDesKey");
static_assert(alignof(DES_key_schedule) <= alignof(ZqxDesKey), "DES key schedule alignment");

namespace zqx {
namespace {

constexpr unsigned kFirstCode = 32;
constexpr unsigned kCodeCount = 95;  // 32..126
// Bytes from here up are dropped so that every code is drawn from the same number of values.
constexpr unsigned kUnbiasedLimit = 256 - 256 % kCodeCount;
constexpr uint32_t kModulusSize = 128;  // 1024-bit key
constexpr char kOpeningMagic[] = "ZQTR1";

}  // namespace

int MakePassphrase(char passphrase[kPassphraseLength + 1]) {
    uint32_t n = 0;
    unsigned char random[32];
    while (n < kPassphraseLength) {
        if (RAND_bytes(random, sizeof(random)) != 1) return 0;
        for (size_t i = 0; i < sizeof(random) && n < kPassphraseLength; ++i) {
            if (random[i] < kUnbiasedLimit)
                passphrase[n++] = static_cast<char>(kFirstCode + random[i] % kCodeCount);
        }
    }
    passphrase[kPassphraseLength] = '\0';
    OPENSSL_cleanse(random, sizeof(random));
    return 1;
}

int SetConnectionKey(const char* passphrase, ZqxDesKey* ks) {
    char text[kPassphraseLength + 1];
    CopyBounded(text, passphrase, kPassphraseLength);
    DES_cblock key;
    DES_string_to_key(text, &key);
    const int result = DES_set_key_checked(&key, reinterpret_cast<DES_key_schedule*>(ks->bytes));
    OPENSSL_cleanse(&key, sizeof(key));
    OPENSSL_cleanse(text, sizeof(text));
    return result == 0 ? 1 : 0;
}

int IsRsaPublicKeyDer(const unsigned char* der, uint32_t length) {
    if (der == nullptr || length == 0 || length > static_cast<uint32_t>(INT32_MAX)) return 0;
    const unsigned char* p = der;
    RSA* rsa = d2i_RSAPublicKey(nullptr, &p, static_cast<long>(length));
    if (!rsa) {
        ERR_clear_error();  // the refusal is the answer; the host's own calls see no stale error
        return 0;
    }
    RSA_free(rsa);
    return p == der + length ? 1 : 0;
}

ZqxOpeningResult BuildOpeningBlock(const unsigned char* der, uint32_t derLength, const char* broker,
                                   const char* passphrase, unsigned char block[kOpeningBlockSize]) {
    const unsigned char* p = der;
    RSA* rsa = d2i_RSAPublicKey(nullptr, &p, static_cast<long>(derLength));
    if (!rsa) return ZQX_OPENING_BAD_KEY;

    unsigned char keyBlock[kKeyBlockSize];
    std::memset(keyBlock, 0, sizeof(keyBlock));
    std::memcpy(keyBlock, passphrase, strnlen(passphrase, kPassphraseLength));
    std::memcpy(keyBlock + kPassphraseLength + 1, broker, strnlen(broker, kBrokerFieldSize));

    ZqxOpeningResult result = ZQX_OPENING_RSA_FAILED;
    // A key of another size would write a ciphertext of another length: refused before.
    if (RSA_size(rsa) == static_cast<int>(kModulusSize)) {
        std::memcpy(block, kOpeningMagic, sizeof(kOpeningMagic) - 1);
        const int n = RSA_public_encrypt(kKeyBlockSize, keyBlock, block + sizeof(kOpeningMagic) - 1,
                                         rsa, RSA_PKCS1_PADDING);
        if (n == static_cast<int>(kModulusSize)) result = ZQX_OPENING_OK;
    }
    RSA_free(rsa);
    OPENSSL_cleanse(keyBlock, sizeof(keyBlock));
    return result;
}

}  // namespace zqx
