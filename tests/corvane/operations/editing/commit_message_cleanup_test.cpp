// Message cleanup: the comment character each configuration selects, the modes that strip, and
// every other byte kept as typed.
#include "corvane/operations/editing/commit_message_cleanup.h"

#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

using test_support::temp_dir;
using test_support::write_file;

namespace {

// A configuration read from text, as the repository would load it.
struct loaded_config {
    temp_dir dir;
    ostrel::posix_file_system fs;
    // Stays null when loading fails. Declared last, so it is released before the file system and
    // the folder it was loaded from.
    SP<ostrel::config> settings;

    explicit loaded_config(const std::string& text) {
        write_file(dir / "config", text);
        // Cleanup also accepts a null configuration and then removes "#" lines, so a failed load
        // could pass for a default result; the expectation below makes it visible.
        auto loaded = ostrel::config::load_single_file(fs, dir / ".git", dir / "config");
        EXPECT_TRUE(loaded.ok());
        if (loaded.ok())
            settings = loaded.release_value();
    }
};

// Each candidate comment character on a line of its own, so the result shows which one went.
const std::string every_candidate = "#h\n;s\n@a\n!e\n$d\n%p\n^c\n&m\n|v\n:o\nplain\n";

// Builds the expected text without the code under test, by copying each line whose first byte is
// not the given character.
std::string kept_by(char comment) {
    std::string kept;
    for (size_t at = 0; at < every_candidate.size();) {
        // Takes the newline along with the line. Every line of the text must end in one: without
        // it, npos + 1 wraps to 0 and the loop would start over forever.
        const size_t end = every_candidate.find('\n', at) + 1;
        if (every_candidate[at] != comment)
            kept += every_candidate.substr(at, end - at);
        at = end;
    }
    return kept;
}

} // namespace

// A setting that is not exactly one byte falls back to "#": "xy", the empty value and the two-byte
// é. "auto", in any letter case, takes the first of # ; @ ! $ % ^ & | : that starts no line of the
// reference text. With "#one" and ";two" in use that is "@", and with all ten in use it is "#"
// again.
TEST(commit_message_cleanup, comment_character_follows_the_configuration) {
    struct comment_case {
        const char* config;
        const char* reference;
        char removed;
    };
    const comment_case cases[] = {
        {"", "", '#'},
        {"[core]\n\tcommentChar = \";\"\n", "", ';'},
        {"[core]\n\tcommentChar = xy\n", "", '#'},
        {"[core]\n\tcommentChar = \"\"\n", "", '#'},
        {"[core]\n\tcommentChar = \xc3\xa9\n", "", '#'},
        {"[core]\n\tcommentChar = @\n", "", '@'},
        {"[core]\n\tcommentChar = AUTO\n", "#one\n;two\nthree\n", '@'},
        {"[core]\n\tcommentChar = auto\n", "", '#'},
        {"[core]\n\tcommentChar = auto\n", "text #not at a line start\n", '#'},
        {"[core]\n\tcommentChar = Auto\n", "#\n;\n@\n!\n$\n", '%'},
        {"[core]\n\tcommentChar = auto\n", "#\n;\n@\n!\n$\n%\n^\n&\n|\n:\n", '#'},
        {"[core]\n\tcommentChar = auto\n", "x\n#\n;\n@\n!\n$\n%\n^\n&\n|\n", ':'},
    };
    for (const comment_case& c : cases) {
        loaded_config config(c.config);
        EXPECT_EQ(cleanup_commit_message(every_candidate, c.reference, config.settings.get()),
                  kept_by(c.removed))
            << "config: " << c.config << "reference: " << c.reference;
    }
}

TEST(commit_message_cleanup, without_configuration_lines_starting_with_a_number_sign_go) {
    EXPECT_EQ(cleanup_commit_message(every_candidate, nullptr), kept_by('#'));
    // Without a configuration nothing asks for "auto", so the reference text has no say even
    // though its lines start with "#" and ";".
    EXPECT_EQ(cleanup_commit_message(every_candidate, "#\n;\n", nullptr), kept_by('#'));
    // The overload without a reference text under "auto" picks the number sign.
    loaded_config automatic("[core]\n\tcommentChar = auto\n");
    EXPECT_EQ(cleanup_commit_message(every_candidate, automatic.settings.get()), kept_by('#'));
}

// Unlike "auto", the mode names are case-sensitive: "Strip" and "DEFAULT" leave the message alone.
// An empty value strips like "default", and setting a comment character does not turn stripping on
// by itself.
TEST(commit_message_cleanup, only_the_stripping_modes_remove_comments) {
    struct mode_case {
        const char* config;
        bool strips;
    };
    const mode_case cases[] = {
        {"[commit]\n\tcleanup = strip\n", true},
        {"[commit]\n\tcleanup = default\n", true},
        {"[commit]\n\tcleanup = \"\"\n", true},
        {"[commit]\n\tcleanup = Strip\n", false},
        {"[commit]\n\tcleanup = DEFAULT\n", false},
        {"[commit]\n\tcleanup = verbatim\n", false},
        {"[commit]\n\tcleanup = whitespace\n", false},
        {"[commit]\n\tcleanup = scissors\n", false},
        {"[core]\n\tcommentChar = \";\"\n[commit]\n\tcleanup = Strip\n", false},
        {"[core]\n\tcommentChar = \";\"\n[commit]\n\tcleanup = strip\n", true},
    };
    for (const mode_case& c : cases) {
        loaded_config config(c.config);
        // One line for each comment character in the table, so stripping changes the text either
        // way: "#" leaves ";b" and "c", and ";" leaves "#a" and "c".
        const std::string message = "#a\n;b\nc\n";
        const std::string cleaned = cleanup_commit_message(message, config.settings.get());
        if (c.strips)
            EXPECT_NE(cleaned, message) << c.config;
        else
            EXPECT_EQ(cleaned, message) << c.config;
    }
}

// A comment line goes together with its line ending, "\r\n" included, and the newline before it
// stays: "b\n#comment" becomes "b\n". The character counts only as the first byte of a line, so
// indented ones remain. Blank lines are not merged and trailing spaces are not trimmed.
TEST(commit_message_cleanup, keeps_every_other_byte_as_typed) {
    struct text_case {
        const char* message;
        const char* cleaned;
    };
    const text_case cases[] = {
        {"", ""},
        {"#comment\nb", "b"},
        {"b\n#comment", "b\n"},
        {"#only", ""},
        {"  subject  \n\n\n\nbody\t\n", "  subject  \n\n\n\nbody\t\n"},
        {"line\r\n#gone\r\nkept\r\n", "line\r\nkept\r\n"},
        {" #indented comment stays\n\t#so does this\n", " #indented comment stays\n\t#so does this\n"},
        {"\n\n#x\n\n", "\n\n\n"},
        {"a#b\n#\n#\n", "a#b\n"},
    };
    for (const text_case& c : cases)
        EXPECT_EQ(cleanup_commit_message(c.message, nullptr), c.cleaned) << c.message;
}
