// Manifest signatures: the signed text, libtomcrypt's verdict, and strict hexadecimal decoding.
#include "corvane/self_update/manifest_signature.h"

#include "core/json/json_reader.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "support/test_signing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using update_test::signed_manifest;
using update_test::test_public_key;

// Returns a value of the test's own, which the tests then alter to make damaged manifests.
value parsed(const std::string& text) {
    json_parse_result r = parse_json(text);
    EXPECT_TRUE(r.ok()) << text;
    return r.document;
}

TEST(manifest_signature, accepts_the_signed_manifest_and_refuses_every_change) {
    const std::string manifest = signed_manifest({{"a.exe", "one"}, {"b/c.dll", "two"}});
    EXPECT_TRUE(verify_manifest_signature(parsed(manifest), test_public_key()));

    // The hexadecimal digits of the signature may be in either case.
    value upper = parsed(manifest);
    std::string& signature = upper.members()["signature"].string_value();
    // Taking unsigned char keeps negative values out of toupper, for which they are undefined.
    std::transform(signature.begin(), signature.end(), signature.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    EXPECT_TRUE(verify_manifest_signature(upper, test_public_key()));

    // One trailing odd digit is never read.
    value odd = parsed(manifest);
    odd.members()["signature"].string_value() += "7";
    EXPECT_TRUE(verify_manifest_signature(odd, test_public_key()));

    // Each copy is damaged in one way. The new name changes the signed text, and so does the swap,
    // because names and digests are joined in list order. The others have a signature that is
    // missing, one that is 4097 bytes long, and one with a "g" among its digits.
    value renamed = parsed(manifest);
    renamed.members()["files"].elements()[0].members()["name"] = "a.exf";
    value reordered = parsed(manifest);
    std::swap(reordered.members()["files"].elements()[0], reordered.members()["files"].elements()[1]);
    value unsigned_ = parsed(manifest);
    unsigned_.members().erase("signature");
    value long_ = parsed(manifest);
    long_.members()["signature"] = std::string(8194, '0');
    value not_hex = parsed(manifest);
    not_hex.members()["signature"].string_value()[10] = 'g';
    for (const value* changed : {&renamed, &reordered, &unsigned_, &long_, &not_hex})
        EXPECT_FALSE(verify_manifest_signature(*changed, test_public_key()));
    // An empty key and one that is not hexadecimal give a plain false, like a wrong signature.
    EXPECT_FALSE(verify_manifest_signature(parsed(manifest), ""));
    EXPECT_FALSE(verify_manifest_signature(parsed(manifest), "30zz"));
}

TEST(manifest_signature, signed_text_is_names_and_digests_in_order) {
    // Name and digest follow each other without separators. An entry without a name adds just its
    // digest, and the number 5 adds nothing.
    EXPECT_EQ(manifest_signed_text(parsed(R"({"files": [{"name": "a.exe", "sha": "D1"},
        {"name": "b/c.dll", "sha": "D2"}, {"sha": "D3"}, 5]})")),
              "a.exeD1b/c.dllD2D3");
    // An object in place of the list counts as no files at all.
    EXPECT_EQ(manifest_signed_text(parsed(R"({"files": {"name": "a"}})")), "");
}

TEST(hex_to_bytes, refuses_what_is_not_two_hex_digits_a_byte_within_the_buffer) {
    std::uint8_t out[signature_buffer_size];
    // The second argument counts bytes, so 3 asks for six digits; upper and lower case may be
    // mixed.
    ASSERT_TRUE(hex_to_bytes("00fFa5", 3, out));
    EXPECT_EQ(out[1], 0xff);
    EXPECT_EQ(out[2], 0xa5);
    EXPECT_FALSE(hex_to_bytes("0g", 1, out));
    // A blank is refused, where a lenient number parser would skip it.
    EXPECT_FALSE(hex_to_bytes(" 1", 1, out));
    // Two bytes need four digits and there are two.
    EXPECT_FALSE(hex_to_bytes("12", 2, out));
    const std::string full(2 * signature_buffer_size, 'a');
    EXPECT_TRUE(hex_to_bytes(full, signature_buffer_size, out));
    const std::string over(2 * signature_buffer_size + 2, 'a');
    // There are enough digits, but one byte more than the buffer holds, so this has to be refused
    // before writing past out.
    EXPECT_FALSE(hex_to_bytes(over, signature_buffer_size + 1, out));
}

// Signs with an independent tool, so an error shared by the test signer and the verifier cannot
// hide.
TEST(manifest_signature, verifies_a_manifest_signed_by_the_openssl_tool) {
    test_support::temp_dir dir;
    const auto run = [&](const std::vector<std::string>& argv) {
        const auto out = test_support::run_command(argv);
        ASSERT_EQ(out.exit_code, 0) << out.err;
    };
    run({"openssl", "genrsa", "-out", dir / "key.pem", "1024"});
    run({"openssl", "pkey", "-in", dir / "key.pem", "-pubout", "-outform", "DER", "-out", dir / "key.der"});
    const std::string sha = update_test::sha256_text("payload");
    // This is the signed text for one file: its name followed directly by its digest.
    test_support::write_file(dir / "text", "corvane" + sha);
    // The signature is made over a SHA-1 digest of the text, while the file digests inside the
    // text are SHA-256.
    run({"openssl", "dgst", "-sha1", "-sign", dir / "key.pem", "-out", dir / "sig", dir / "text"});
    const std::string manifest = R"({"files": [{"name": "corvane", "len": 7, "sha": ")" + sha +
                                 R"(", "flags": 0}], "signature": ")" +
                                 update_test::hex_text(test_support::read_file(dir / "sig")) + "\"}";
    // The key is passed as the hexadecimal text of its DER form.
    const std::string key = update_test::hex_text(test_support::read_file(dir / "key.der"));
    EXPECT_TRUE(verify_manifest_signature(parsed(manifest), key));
    // The same manifest under another key has to fail, which shows that the key really takes part.
    EXPECT_FALSE(verify_manifest_signature(parsed(manifest), test_public_key()));
}

} // namespace
