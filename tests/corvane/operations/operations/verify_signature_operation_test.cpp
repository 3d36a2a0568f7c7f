// Signature checks through the source: a GnuPG key in a throwaway home, an SSH key inside and
// outside the allowed signers, and a git that prints nothing.
#include "corvane/operations/operations/verify_signature_operation.h"

#include "../source/source_test_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using ostrel::signature_verify_status;
using test_support::git_repository;
using test_support::id_of;
using test_support::pump_until;
using test_support::source_harness;

// Asks the source to check one commit and pumps deliveries until the callback has come. The pair
// starts out as "not delivered", so if the wait gives up, the expectation here fails and that text
// shows in the caller's message.
std::pair<signature_verify_status, std::string> verify(source_harness& harness, const ostrel::object_id& id) {
    std::pair<signature_verify_status, std::string> answer{signature_verify_status::valid, "not delivered"};
    bool done = false;
    // The callback fills this function's locals by reference, which holds only while the pump
    // below keeps the function waiting; done is set last, once the answer is in place.
    harness.source->verify_signature(id, [&](std::pair<signature_verify_status, std::string>&& got) {
        answer = std::move(got);
        done = true;
    });
    EXPECT_TRUE(pump_until(harness.runner, [&] { return done; }));
    return answer;
}

// A status line counts only with a line break before it, so the last row is invalid though it says
// GOODSIG. GOODSIG also outranks a missing-key text in the same output, as the fifth row shows.
TEST(signature_status_of, reads_gnupg_and_ssh_answers) {
    const struct {
        const char* output;
        signature_verify_status status;
    } cases[] = {
        {"\n[GNUPG:] GOODSIG 1234 Someone\n", signature_verify_status::valid},
        {"Good \"git\" signature for a@b with ED25519 key SHA256:x\n", signature_verify_status::valid},
        {"\n[GNUPG:] NO_PUBKEY 1234\n", signature_verify_status::no_public_key},
        {"gpg: Can't check signature: No public key\n", signature_verify_status::no_public_key},
        {"\n[GNUPG:] GOODSIG 1\nNo public key\n", signature_verify_status::valid},
        {"\n[GNUPG:] BADSIG 1234\n", signature_verify_status::invalid},
        {"[GNUPG:] GOODSIG at the very start\n", signature_verify_status::invalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signature_status_of(c.output), c.status) << c.output;
}

// SetUp leaves a.txt staged but uncommitted, so each test makes the first commit its own way,
// signed or plain.
class signature_test : public ::testing::Test {
protected:
    void SetUp() override {
        repo.write("a.txt", "a\n");
        repo.git({"add", "a.txt"});
    }

    test_support::temp_dir keys;
    git_repository repo;
};

TEST_F(signature_test, gnupg_signature_is_valid) {
    // Set before the key is made, so that key and signature use the throwaway home and not the
    // user's own.
    setenv("GNUPGHOME", keys.path().c_str(), 1);
    // Batch mode with an empty passphrase keeps gpg from prompting.
    test_support::run_command({"gpg", "--batch", "--quiet", "--passphrase", "", "--quick-gen-key",
                               "Signer <signer@example.com>", "ed25519", "sign", "never"});
    repo.git({"-c", "user.signingkey=signer@example.com", "commit", "-q", "-S", "-m", "signed"});
    {
        // The inner block ends the harness before the agent is stopped and the variable is
        // cleared.
        source_harness harness(repo);
        harness.rescan();
        const auto answer = verify(harness, id_of(repo, "HEAD"));
        EXPECT_EQ(answer.first, signature_verify_status::valid) << answer.second;
        EXPECT_NE(answer.second.find("GOODSIG"), std::string::npos);
    }
    // gpgconf finds the agent through GNUPGHOME, so this has to come before the unsetenv and
    // before the folder goes away.
    test_support::run_command({"gpgconf", "--kill", "gpg-agent"});
    unsetenv("GNUPGHOME");
}

TEST_F(signature_test, ssh_signature_is_valid_only_for_allowed_signers) {
    const std::string key = keys / "key";
    test_support::run_command({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "signer", "-f", key});
    repo.git({"config", "gpg.format", "ssh"});
    repo.git({"config", "user.signingkey", key + ".pub"});
    // The file does not exist yet; signing needs only the key, and the list is read when a
    // signature is checked.
    repo.git({"config", "gpg.ssh.allowedSignersFile", keys / "allowed"});
    repo.git({"commit", "-q", "-S", "-m", "signed"});
    test_support::run_command(
        {"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "other", "-f", keys / "other"});

    test_support::write_file(keys / "allowed", "signer@example.com " + test_support::read_file(key + ".pub"));
    source_harness harness(repo);
    harness.rescan();
    auto answer = verify(harness, id_of(repo, "HEAD"));
    EXPECT_EQ(answer.first, signature_verify_status::valid) << answer.second;

    // The commit and harness stay the same and only the list changes: the same address now stands
    // beside the other key, so the earlier answer must not be reused.
    test_support::write_file(keys / "allowed",
                             "signer@example.com " + test_support::read_file(keys / "other.pub"));
    answer = verify(harness, id_of(repo, "HEAD"));
    EXPECT_NE(answer.first, signature_verify_status::valid) << answer.second;
}

TEST_F(signature_test, silent_git_gives_no_response) {
    repo.commit_all("plain");
    source_harness harness(repo);
    // The silent script takes git's place only after the real one has made the commit. No output
    // must give validation_failed, not invalid.
    test_support::write_script(keys / "git", "exit 1\n");
    harness.settings.git_binary = keys / "git";
    harness.rescan();
    const auto answer = verify(harness, id_of(repo, "HEAD"));
    EXPECT_EQ(answer.first, signature_verify_status::validation_failed);
    EXPECT_EQ(answer.second, "Unable to verify: no response");
}

} // namespace
