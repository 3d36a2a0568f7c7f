// Verifying update manifests through libtomcrypt, with libtommath as its arithmetic.
#include "corvane/self_update/manifest_signature.h"

#include "core/codec/hex.h"
#include "corvane/self_update/update_manifest.h"

#define LTM_DESC
#include <tomcrypt.h>

#include <mutex>
#include <vector>

namespace {

// Checks a manifest's RSA signature: the names and hashes of its files are joined into one text,
// hashed with SHA-1 and compared by libtomcrypt with the signature under a key given in
// hexadecimal. sha1_index has to run before the RSA calls, because it also installs the arithmetic
// they need. A failing step makes the answer false. This helper returns a shared empty string for
// a missing or non-string member, so callers need no null test.
const std::string& string_member(const value& object, const char* key) {
    static const std::string empty;
    const value* v = manifest_member(object, key);
    return v && v->is_string() ? v->string_value() : empty;
}

int sha1_index() {
    static std::once_flag registered;
    // The arithmetic descriptor and the hash table are global to the process, so they are set up
    // once even if several threads verify together.
    std::call_once(registered, [] {
        ltc_mp = ltm_desc;
        register_hash(&sha1_desc);
    });
    return find_hash("sha1");
}

} // namespace

bool hex_to_bytes(substring text, std::size_t count, std::uint8_t* out) {
    // Callers pass buffers of signature_buffer_size bytes, which the first test keeps from
    // overflowing. Three bytes need six digits; five digits fail.
    if (count > signature_buffer_size || text.size() / 2 < count)
        return false;
    return hex_decode(text.data(), 2 * count, out);
}

std::string manifest_signed_text(const value& manifest) {
    std::string text;
    const value* files = manifest_member(manifest, "files");
    if (!files || !files->is_array())
        return text;
    // Array order matters: files a with sha 12 and b with sha 34 give "a12b34".
    for (const value& file : files->elements()) {
        text += string_member(file, "name");
        text += string_member(file, "sha");
    }
    return text;
}

bool verify_rsa_sha1_signature(substring message, substring signature_hex, substring key_hex) {
    const int hash = sha1_index();
    if (hash < 0)
        return false;
    unsigned char digest[128];
    unsigned long digest_size = sizeof digest;
    if (hash_memory(hash, reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
                    &digest_size) != CRYPT_OK)
        return false;

    std::vector<std::uint8_t> key_bytes(signature_buffer_size);
    const std::size_t key_size = key_hex.size() / 2;
    if (key_size == 0 || !hex_to_bytes(key_hex, key_size, key_bytes.data()))
        return false;
    rsa_key key;
    if (rsa_import(key_bytes.data(), key_size, &key) != CRYPT_OK)
        return false;

    std::vector<std::uint8_t> signature(signature_buffer_size);
    const std::size_t signature_size = signature_hex.size() / 2;
    int status = 0;
    bool called = signature_size > 0 && hex_to_bytes(signature_hex, signature_size, signature.data()) &&
                  rsa_verify_hash_ex(signature.data(), signature_size, digest, 20, LTC_PKCS_1_V1_5, hash, 0,
                                     &status, &key) == CRYPT_OK;
    // Reached whether or not the signature decoded, since the imported key must be released either
    // way.
    rsa_free(&key);
    // CRYPT_OK only says that the call worked; a signature that does not match is reported through
    // status.
    return called && status == 1;
}

bool verify_manifest_signature(const value& manifest, substring public_key_hex) {
    return verify_rsa_sha1_signature(manifest_signed_text(manifest), string_member(manifest, "signature"),
                                     public_key_hex);
}
