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

// Checks the passphrase and credential helpers through their text functions, with no window shown.
// Prompts are built from an argument vector, sorted into kinds and split into lines, and answers
// are tried against the kind of prompt they reply to. Credential requests are parsed from string
// streams, whose read position shows how far the reading went. Most cases are table rows under a
// SCOPED_TRACE that names the failing one.
std::string prompt_of(std::vector<std::string> args) {
    // The pointers lead into the strings of args, which was taken by value, so they stay valid and
    // writable during the call.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    return askpass_prompt_text(int(argv.size()), argv.data());
}

TEST(askpass_prompt, arguments_make_the_prompt_and_its_kind) {
    // With the program name alone there is nothing to show, so the default text is used.
    EXPECT_EQ(prompt_of({"ssh-askpass-velvane"}), "Enter your SSH Key Passphrase");
    // Each argument is followed by one space, the last one too. A single empty argument therefore
    // gives " " and not the default text: the number of arguments decides, not what they hold.
    EXPECT_EQ(prompt_of({"ssh-askpass-velvane", "one two", "three"}), "one two three ");
    EXPECT_EQ(prompt_of({"ssh-askpass-velvane", ""}), " ");

    // The kinds exclude each other: the fingerprint question also contains "yes/no" but is not a
    // yes/no prompt. Letter case does not matter, and a bare "(yes/no)" is neither kind.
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
        // In these rows the input is masked exactly when the prompt is of neither kind, so an
        // unrecognised question hides what is typed.
        EXPECT_EQ(askpass_input_masked(r.prompt), r.masked);
    }
    // Empty lines are dropped, so a text of nothing but line breaks gives no lines at all.
    EXPECT_EQ(prompt_lines("first\n\nsecond\n"), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(prompt_lines("\n\n"), std::vector<std::string>{});
}

TEST(askpass_prompt, answers_that_are_refused) {
    const std::string yes_no = "Continue (YES/NO)? ";
    const std::string fingerprint = "Continue (yes/no/[fingerprint])? ";
    const std::string passphrase = "Enter passphrase: ";
    const char* only = "Only \"yes\" or \"no\" input allowed";
    // Prompts match in either letter case but answers do not: "YES" is refused even where the
    // prompt spells it so. An empty answer is refused for yes/no and accepted as a passphrase. For
    // "yes\n" both refusals could apply, and the line break's text is the one expected. The length
    // 8 keeps the bytes after the zero byte in the string.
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
        // value_or turns a missing error into readable text, so a wrongly accepted answer fails
        // with "<written>" instead of reading an empty optional.
        if (r.error)
            EXPECT_EQ(error.value_or("<written>"), r.error);
        else
            EXPECT_FALSE(error.has_value()) << *error;
    }
}

TEST(credential_request, lines_fill_the_fields_and_the_texts_follow) {
    // A line without '=' is skipped and an empty line does not end the request: the host after it
    // replaces example.com:8443.
    std::istringstream in("protocol=https\nhost=example.com:8443\nusername=al=ice\npassword=ignored\n"
                          "junk line\n\nhost=later.example\n");
    const credential_request r = read_credential_request(in).value();
    EXPECT_EQ(r.protocol, "https");
    EXPECT_EQ(r.host, "later.example") << "a key given twice keeps the later value";
    EXPECT_EQ(r.username, "al=ice") << "everything after the first '='";

    // The initialisers run host, protocol, username. Without a protocol the heading leaves out
    // "://" as well, and an empty host leaves the trailing space.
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
    // The host is compared exactly, letter case included, so this spelling gets the ordinary
    // label.
    EXPECT_EQ(credential_password_label("GitHub.com"), "Password");
    EXPECT_EQ(credential_password_label("example.com"), "Password");
    // Both lines are written even when their values are empty.
    EXPECT_EQ(credential_answer("", ""), "username=\npassword=\n");
    EXPECT_EQ(credential_answer("al", "p w"), "username=al\npassword=p w\n");
}

// git's lines are short: a line or a request past its bound is refused where reading reaches the
// bound, and the rest of the input is left unread.
TEST(credential_request, an_oversized_line_or_request_is_refused_without_reading_on) {
    // "host=" takes 5 bytes, so the whole line is exactly credential_line_limit long. The line
    // break is not counted.
    const std::string at_limit(credential_line_limit - 5, 'h');
    // Each line adds 10 + 1000 + 1 = 1011 bytes, and adding stops with the first line that takes
    // the text past the request's bound.
    const std::string many_lines = [] {
        std::string text;
        while (text.size() <= credential_request_limit)
            text += "wwwauth[]=" + std::string(1000, 'a') + "\n";
        return text;
    }();
    const struct {
        const char* name;
        std::string input;
        bool refused;
    } cases[] = {
        {"a line just at the bound", "host=" + at_limit + "\n", false},
        {"the same line without its line break", "host=" + at_limit, false},
        {"a line one byte over", "host=" + at_limit + "x\n", true},
        {"a long line after short ones", "protocol=https\nhost=" + at_limit + "xy", true},
        {"short lines adding up past the request's bound", many_lines, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The added text starts with a line break. It ends the line that came without one, and
        // after the others it makes an empty line, which is passed over. username=after then shows
        // that reading went on to the end.
        std::istringstream in(c.input + "\nusername=after\n");
        const std::optional<credential_request> r = read_credential_request(in);
        EXPECT_EQ(!r.has_value(), c.refused);
        if (r) {
            EXPECT_EQ(r->host, at_limit);
            EXPECT_EQ(r->username, "after");
        } else {
            // On a failed stream tellg() gives -1, which as size_t is huge and fails here too. The
            // extra 1 allows for the byte that shows the bound is passed.
            EXPECT_LE(size_t(in.tellg()), credential_request_limit + 1) << "reading stopped at the bound";
        }
    }
}

// A host too long to show keeps its start and end around an ellipsis, cut between characters.
TEST(credential_request, a_long_host_is_shortened_in_the_heading) {
    // The start alone is already 2 bytes longer than the limit, so the shortening has to cut
    // inside it.
    const std::string start = "\xC3\xA9" + std::string(credential_heading_host_limit, 'a');
    const std::string host = start + std::string(100000, 'm') + "z.example";
    const std::string heading = credential_heading({host, "https", ""});
    EXPECT_LE(heading.size(), 64u + credential_heading_host_limit);
    // rfind with position 0 tests for a prefix. The literal is split because the letters "aaa"
    // would otherwise be read as more digits of the \xA9 escape.
    EXPECT_EQ(heading.rfind("Authentication for https://\xC3\xA9"
                            "aaa",
                            0),
              0u)
        << heading;
    EXPECT_NE(heading.find("\xE2\x80\xA6"), std::string::npos);
    EXPECT_EQ(heading.substr(heading.size() - 9), "z.example");
    // Cut only between characters: both cuts fall inside a two-byte letter and move off it.
    std::string accents = "x";
    // After the single "x" the two-byte letters start at odd offsets. The name has 1 + 4 * limit
    // bytes, well over what is shown.
    for (size_t i = 0; i < credential_heading_host_limit * 2; ++i)
        accents += "\xC3\xA9";
    std::string middle =
        credential_heading({accents, "", ""}).substr(std::string("Authentication for x").size());
    const size_t ellipsis = middle.find("\xE2\x80\xA6");
    ASSERT_NE(ellipsis, std::string::npos);
    middle.erase(ellipsis, 3);
    // With the "x" and the 3 bytes of the ellipsis gone, whole letters leave an even count.
    ASSERT_EQ(middle.size() % 2, 0u) << middle;
    for (size_t i = 0; i < middle.size(); i += 2)
        ASSERT_EQ(middle.substr(i, 2), "\xC3\xA9") << "at byte " << i;
    EXPECT_EQ(credential_heading({"example.com", "", ""}), "Authentication for example.com");
}

TEST(credential_request, operations_other_than_get_leave_the_input_unread) {
    // A missing operation and "GET" in capitals are treated like store and erase: the helper
    // returns 0, so git sees no failure.
    for (std::vector<std::string> args : {std::vector<std::string>{"git-credential-velvane"},
                                          {"git-credential-velvane", "store"},
                                          {"git-credential-velvane", "erase"},
                                          {"git-credential-velvane", "GET"}}) {
        std::istringstream in("host=example.com\n");
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        EXPECT_EQ(run_credential_helper(int(argv.size()), argv.data(), in), 0);
        // Position 0 shows that not even one byte was taken from the stream.
        EXPECT_EQ(in.tellg(), 0) << args.back();
    }
}

} // namespace
