// Commit messages in other encodings read as git shows them: git's own re-encoding to UTF-8
// (`git log --format=%s/%B`) is the oracle for the encodings git converts, and bytes that are
// not UTF-8 show as U+FFFD where git prints them raw.
#include "ostrel/content/commit_message_text.h"

#include "core/text/utf8_repair.h"
#include "support/encoded_commits.h"

#include <gtest/gtest.h>

#include <string>

using namespace ostrel;
using test_support::git_repository;

namespace {

std::string repaired(const std::string& text) {
    std::string out;
    append_utf8_repaired(substring(text), out);
    return out;
}

commit parsed_from(const std::string& object) {
    return parse_commit(substring(object));
}

} // namespace

TEST(commit_message_text, shows_what_git_shows_for_each_encoding) {
    git_repository repository;
    for (const test_support::encoded_message& message : test_support::encoded_messages()) {
        SCOPED_TRACE(*message.encoding ? message.encoding : "no header");
        const std::string id = test_support::commit_encoded(repository, message);
        const std::string object = repository.git({"cat-file", "commit", id});
        const commit parsed = parsed_from(object);
        ASSERT_TRUE(parsed.valid);
        EXPECT_EQ(parsed.encoding.to_string(), message.encoding);
        // git ends each entry with a line feed of its own; it prints bytes that are not UTF-8 raw.
        const std::string body = repaired(repository.git({"log", "-1", "--format=%B", id}));
        const std::string subject = repaired(repository.git({"log", "-1", "--format=%s", id}));
        EXPECT_EQ(commit_message_text(parsed) + "\n", body);
        std::string scratch;
        EXPECT_EQ(commit_subject_text(parsed, scratch).to_string() + "\n", subject);
        EXPECT_EQ(subject.find_first_of('\0'), std::string::npos);
        EXPECT_FALSE(commit_message_is_text(parsed));
    }
    EXPECT_EQ(repository.git({"log", "--format=%s", "--skip=4"}), "Caf\xc3\xa9 na\xc3\xafve \xc3\xbc"
                                                                  "ber d\xc3\xa9j\xc3\xa0 vu\n");
}

// The rules where git does not convert: a header that names UTF-8 or an encoding nobody knows
// keeps UTF-8 bytes as they are and shows the others as U+FFFD, as does a message whose bytes
// are not valid in the encoding it names. None of them is ever blank.
TEST(commit_message_text, what_cannot_be_converted_keeps_every_readable_byte) {
    struct message_case {
        const char* header; // the "encoding" line, or empty for none
        std::string message;
        std::string shown;
        bool as_is;
    };
    const message_case cases[] = {
        {"", "plain \xc3\xa9t\xc3\xa9\n", "plain \xc3\xa9t\xc3\xa9\n", true},
        {"UTF-8", "caf\xc3\xa9\n", "caf\xc3\xa9\n", true},
        {"utf8", "caf\xe9\n", "caf\xef\xbf\xbd\n", false},
        {"klingon", "caf\xc3\xa9 \xff\n", "caf\xc3\xa9 \xef\xbf\xbd\n", false},
        {"Shift_JIS", "cut \x93\n", "cut \xef\xbf\xbd\n", false},
        {"", "overlong \xc0\xaf and surrogate \xed\xa0\x80\n",
         "overlong \xef\xbf\xbd\xef\xbf\xbd and surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\n", false},
        {"", "ends inside \xe2\x82", "ends inside \xef\xbf\xbd\xef\xbf\xbd", false},
    };
    for (const message_case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string object = "tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"
                             "author A <a@example.com> 1700000000 +0000\n"
                             "committer A <a@example.com> 1700000000 +0000\n";
        if (*c.header)
            object += std::string("encoding ") + c.header + "\n";
        object += "\n" + c.message;
        const commit parsed = parsed_from(object);
        ASSERT_TRUE(parsed.valid);
        EXPECT_EQ(commit_message_text(parsed), c.shown);
        EXPECT_EQ(commit_message_is_text(parsed), c.as_is);
        std::string scratch;
        EXPECT_EQ(commit_subject_text(parsed, scratch).to_string(), c.shown.substr(0, c.shown.find('\n')));
    }
}
