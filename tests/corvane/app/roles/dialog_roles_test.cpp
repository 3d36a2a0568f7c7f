// The dialog roles' texts: the passphrase prompt from its arguments, its kinds and lines, which
// answers it refuses; the credential request, heading, password label and answer, and the
// operations the helper answers without reading its input.
#include "corvane/app/roles/askpass_role.h"
#include "corvane/app/roles/credential_role.h"
#include "corvane/app/roles/role_loader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::string prompt_of(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return askpass_prompt_text(int(argv.size()), argv.data());
}

TEST(askpass_prompt, arguments_make_the_prompt_and_its_kind) {
    EXPECT_EQ(prompt_of({"ssh-askpass-velvane"}), "Enter your SSH Key Passphrase");
    EXPECT_EQ(prompt_of({"ssh-askpass-velvane", "one two", "three"}), "one two three ");
    EXPECT_EQ(prompt_of({"ssh-askpass-velvane", ""}), " ");

    const struct {
        const char* prompt;
        bool yes_no;
        bool fingerprint;
        bool masked;
    } rows[] = {
        {"Enter passphrase for key 'k': ", false, false, true},
        {"Are you sure you want to continue connecting (yes/no)? ", true, false, false},
        {"CONTINUE (YES/NO)?", true, false, false},
        {"Continue (yes/no/[fingerprint])? ", false, true, false},
        {"(yes/no)", false, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.prompt);
        EXPECT_EQ(is_yes_no_prompt(r.prompt), r.yes_no);
        EXPECT_EQ(is_fingerprint_prompt(r.prompt), r.fingerprint);
        EXPECT_EQ(askpass_input_masked(r.prompt), r.masked);
    }
    EXPECT_EQ(prompt_lines("first\n\nsecond\n"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(prompt_lines("\n\n"), std::vector<std::string>{});
}

TEST(askpass_prompt, answers_that_are_refused) {
    const std::string yes_no = "Continue (YES/NO)? ";
    const std::string fingerprint = "Continue (yes/no/[fingerprint])? ";
    const std::string passphrase = "Enter passphrase: ";
    const char* only = "Only \"yes\" or \"no\" input allowed";
    const struct {
        std::string prompt;
        std::string answer;
        const char* error; // null: written
    } rows[] = {
        {yes_no, "yes", nullptr},
        {yes_no, "no", nullptr},
        {yes_no, "YES", only},
        {yes_no, "", only},
        {fingerprint, "SHA256:abc/def+ghi", nullptr},
        {passphrase, "", nullptr},
        {passphrase, "with \"quotes\" and \\", nullptr},
        {passphrase, "two\nlines", line_break_answer_error},
        {passphrase, "carriage\r", line_break_answer_error},
        {passphrase, std::string("nul\0byte", 8), line_break_answer_error},
        {yes_no, "yes\n", line_break_answer_error},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.prompt + " / " + r.answer);
        const std::optional<std::string> error = askpass_answer_error(r.prompt, r.answer);
        if (r.error)
            EXPECT_EQ(error.value_or("<written>"), r.error);
        else
            EXPECT_FALSE(error.has_value()) << *error;
    }
}

TEST(credential_request, lines_fill_the_fields_and_the_texts_follow) {
    std::istringstream in("protocol=https\nhost=example.com:8443\nusername=al=ice\npassword=ignored\n"
                          "junk line\n\nhost=later.example\n");
    const credential_request r = read_credential_request(in);
    EXPECT_EQ(r.protocol, "https");
    EXPECT_EQ(r.host, "later.example") << "a key given twice keeps the later value";
    EXPECT_EQ(r.username, "al=ice") << "everything after the first '='";

    const struct {
        credential_request request;
        const char* heading;
    } headings[] = {
        {{"example.com", "https", ""}, "Authentication for https://example.com"},
        {{"example.com", "", ""}, "Authentication for example.com"},
        {{"", "", ""}, "Authentication for "},
    };
    for (const auto& h : headings)
        EXPECT_EQ(credential_heading(h.request), h.heading);
    EXPECT_EQ(credential_password_label("github.com"), "Personal Access Token");
    EXPECT_EQ(credential_password_label("GitHub.com"), "Password");
    EXPECT_EQ(credential_password_label("example.com"), "Password");
    EXPECT_EQ(credential_answer("", ""), "username=\npassword=\n");
    EXPECT_EQ(credential_answer("al", "p w"), "username=al\npassword=p w\n");
}

TEST(credential_request, operations_other_than_get_leave_the_input_unread) {
    for (std::vector<std::string> args : {std::vector<std::string>{"git-credential-velvane"},
                                          {"git-credential-velvane", "store"},
                                          {"git-credential-velvane", "erase"},
                                          {"git-credential-velvane", "GET"}}) {
        std::istringstream in("host=example.com\n");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        EXPECT_EQ(run_credential_helper(int(argv.size()), argv.data(), in), 0);
        EXPECT_EQ(in.tellg(), 0) << args.back();
    }
}

} // namespace
