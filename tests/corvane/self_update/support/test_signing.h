// A signing key made for the run, and manifests signed with it.
#pragma once

#include <string>
#include <vector>

namespace update_test {

struct test_file {
    std::string name;
    std::string content;
    unsigned flags = 0;
};

// Hexadecimal DER (SubjectPublicKeyInfo) of the run's 1024-bit public key.
const std::string& test_public_key();
// Lower-case hexadecimal PKCS #1 v1.5 SHA-1 signature of the text with the run's private key.
std::string test_sign(const std::string& text);
std::string sha256_text(const std::string& bytes);
// Lower-case hexadecimal text of the bytes.
std::string hex_text(const std::string& bytes);
// The manifest JSON of the files, signed over their names and digests.
std::string signed_manifest(const std::vector<test_file>& files);

} // namespace update_test
