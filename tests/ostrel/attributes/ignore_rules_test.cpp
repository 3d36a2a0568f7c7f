// Loading ignore files: byte-order marks, line ends, bases, and which global file is read.
#include "ostrel/attributes/ignore_rules.h"

#include "ostrel/config/config.h"
#include "ostrel/io/posix_file_system.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ostrel;
using test_support::temp_dir;
using test_support::write_file;

namespace {

// Joins the rules in list order into one string, each followed by a space: a negated "keep" prints
// as "!keep ", and a directory-only "build" gets its slash back as "build/ ". An empty list gives
// an empty string.
std::string texts(const std::vector<path_pattern>& rules) {
    std::string out;
    for (const path_pattern& rule : rules)
        out += (rule.negated ? "!" : "") + rule.text + (rule.directory_only ? "/" : "") + " ";
    return out;
}

// Runs the rules in order over one shared state, so a later match overrides an earlier one:
// "sub/keep.log" is matched by "*.log" and then released by "!keep.log". A path that no rule
// touches stays at none and counts as not ignored. Parent directories are not tried here.
bool ignored(const std::vector<path_pattern>& rules, const std::string& path, bool is_directory) {
    pattern_match state = pattern_match::none;
    for (const path_pattern& rule : rules)
        rule.matches(split_file_name(path), is_directory, state);
    return state == pattern_match::matched;
}

} // namespace

TEST(ignore_rules, loads_one_file) {
    temp_dir dir;
    posix_file_system fs;
    struct file_case {
        std::string content;
        const char* base;
        const char* expected;
    };
    // A byte-order mark is dropped in front of a pattern, but alone in a file it stays as a
    // pattern. With base "a", "/b" becomes "a/b" while the slashless "b" keeps its text.
    const file_case cases[] = {
        {"\xEF\xBB\xBFx\n", "", "x "},       {"\xEF\xBB\xBF", "", "\xEF\xBB\xBF "},
        {"a\r\nb\r\nlast", "", "a b last "}, {"# comment\n\n   \n!keep\nbuild/\n", "", "!keep build/ "},
        {"/b\nb\n", "a", "a/b b "},          {"", "", ""},
    };
    for (const file_case& c : cases) {
        write_file(dir / "ignore", c.content);
        // Loading appends to the list, so each case needs a fresh one.
        std::vector<path_pattern> rules;
        load_ignore_file(fs, dir / "ignore", c.base, false, rules);
        EXPECT_EQ(texts(rules), c.expected) << c.content;
    }
    std::vector<path_pattern> none;
    load_ignore_file(fs, dir / "missing", "", false, none);
    load_ignore_file(fs, dir.path(), "", false, none);
    EXPECT_TRUE(none.empty());
}

TEST(ignore_rules, directory_rules_and_precedence) {
    temp_dir dir;
    posix_file_system fs;
    write_file(dir / ".gitignore", "*.log\n");
    write_file(dir / "a/.gitignore", "/b\n");
    write_file(dir / "sub/.gitignore", "!keep.log\n");
    // The scan keeps the rules as a stack: a directory's file applies only while inside it.
    std::vector<path_pattern> rules;
    load_ignore_file(fs, dir / ".gitignore", "", false, rules);
    // Resizing back to this count drops just the rules of the nested file loaded after it.
    const size_t root_rules = rules.size();
    load_ignore_file(fs, dir / "a/.gitignore", "a", false, rules);
    EXPECT_TRUE(ignored(rules, "a/b", false));
    EXPECT_FALSE(ignored(rules, "b", false));
    EXPECT_FALSE(ignored(rules, "a/c/b", false));
    rules.resize(root_rules);
    load_ignore_file(fs, dir / "sub/.gitignore", "sub", false, rules);
    EXPECT_FALSE(ignored(rules, "sub/keep.log", false));
    rules.resize(root_rules);
    EXPECT_TRUE(ignored(rules, "x/keep.log", false));
}

TEST(ignore_rules, global_file_choice) {
    temp_dir dir;
    posix_file_system fs;
    // Each candidate file holds a different pattern, so the loaded texts tell which files were
    // read and in what order.
    write_file(dir / "work/relative-ignores", "from-relative\n");
    write_file(dir / "xdg/git/ignore", "from-xdg\n");
    write_file(dir / "git/info/exclude", "from-exclude\n");
    write_file(dir / "absolute", "from-absolute\n");
    const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate what getenv returned; the old pointer is later only
    // tested for null, which tells unset from empty.
    const std::string saved = old_xdg ? old_xdg : "";
    setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    struct global_case {
        std::string config;
        const char* expected;
    };
    // A missing key falls back to the XDG file, while a key with an empty value means no global
    // file at all.
    const global_case cases[] = {
        {"", "from-xdg from-exclude "},
        {"[core]\n\texcludesFile = relative-ignores\n", "from-relative from-exclude "},
        {"[core]\n\texcludesFile = " + dir / "absolute" + "\n", "from-absolute from-exclude "},
        {"[core]\n\texcludesFile =\n", "from-exclude "},
    };
    for (const global_case& c : cases) {
        write_file(dir / "config", c.config);
        auto loaded = config::load_single_file(fs, dir / "git", dir / "config");
        ASSERT_TRUE(loaded);
        const SP<config> settings = loaded.value();
        std::vector<path_pattern> rules;
        load_global_ignore_rules(fs, dir / "git", dir / "work", false, *settings, rules);
        EXPECT_EQ(texts(rules), c.expected) << c.config;
    }
    if (old_xdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}
