// The update tests' signing key.
#include "support/test_signing.h"

#include "core/codec/hex.h"
#include "core/codec/sha256.h"

#define LTM_DESC
#include <tomcrypt.h>

#include <cstdlib>
#include <mutex>

namespace update_test {
namespace {

// Makes one RSA key pair per process, exports its public half as hexadecimal DER, and signs text
// and manifests with its private half. The first call that needs the key builds it inside key(),
// and later calls share it. signed_manifest hashes the content of each file, joins names and
// digests into the text that test_sign signs, and puts the same digests into the JSON.
std::string to_hex(const unsigned char* bytes, unsigned long size) {
    std::string out(2 * size + 1, '\0');
    hex_encode(bytes, size, out.data());
    out.pop_back();
    return out;
}

struct signing_key {
    rsa_key key;
    std::string public_hex;

    signing_key() {
        // libtomcrypt does its big-number work through ltc_mp and finds hashes and generators
        // among the registered ones, so this set-up must come before rsa_make_key. test_sign calls
        // key() first for the same reason: its find_hash and find_prng lookups depend on it.
        ltc_mp = ltm_desc;
        register_hash(&sha1_desc);
        register_prng(&sprng_desc);
        if (rsa_make_key(nullptr, find_prng("sprng"), 128, 65537, &key) != CRYPT_OK)
            std::abort();
        unsigned char der[1024];
        unsigned long size = sizeof der;
        if (rsa_export(der, &size, PK_PUBLIC | PK_STD, &key) != CRYPT_OK)
            std::abort();
        public_hex = to_hex(der, size);
    }
};

signing_key& key() {
    static signing_key made;
    return made;
}

} // namespace

const std::string& test_public_key() {
    return key().public_hex;
}

std::string test_sign(const std::string& text) {
    signing_key& k = key();
    unsigned char digest[20];
    unsigned long digest_size = sizeof digest;
    hash_memory(find_hash("sha1"), reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest,
                &digest_size);
    unsigned char signature[512];
    unsigned long size = sizeof signature;
    if (rsa_sign_hash_ex(digest, digest_size, signature, &size, LTC_PKCS_1_V1_5, nullptr, find_prng("sprng"),
                         find_hash("sha1"), 0, &k.key) != CRYPT_OK)
        std::abort();
    return to_hex(signature, size);
}

std::string hex_text(const std::string& bytes) {
    return to_hex(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string sha256_text(const std::string& bytes) {
    char hex[65];
    sha256_hex(bytes.data(), bytes.size(), hex);
    return std::string(hex, 64);
}

std::string signed_manifest(const std::vector<test_file>& files) {
    std::string list, text;
    for (const test_file& f : files) {
        const std::string sha = sha256_text(f.content);
        if (!list.empty())
            list += ",";
        list += "{\"name\":\"" + f.name + "\",\"len\":" + std::to_string(f.content.size()) + ",\"sha\":\"" +
                sha + "\",\"flags\":" + std::to_string(f.flags) + "}";
        // The signed text is name then digest, file after file in list order with nothing between,
        // so reordering the files changes the signature.
        text += f.name + sha;
    }
    return "{\"files\":[" + list + "],\"signature\":\"" + test_sign(text) + "\"}";
}

} // namespace update_test
