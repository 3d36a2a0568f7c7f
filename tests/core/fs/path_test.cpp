// Internal paths: Windows form conversions, '~' expansion, the home and program directories, and
// the split, extension, normalise, join and relative-path utilities.
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

// A drive path moves its letter behind a leading '/', and a network path is marked by "/?" in
// front of the server: "\\srv\share\x" becomes "/?srv/share/x". A path with neither prefix only
// has its separators swapped.
TEST(windows_path_forms, convert_to_the_internal_form_and_back) {
    struct case_ {
        const char* native;
        const char* internal;
        const char* native_again;
    };
    const case_ cases[] = {
        {"C:\\Users\\a\\b", "/C/Users/a/b", "C:\\Users\\a\\b"},
        {"c:\\x", "/c/x", "c:\\x"}, // the drive letter keeps its case both ways
        {"\\\\srv\\share\\x", "/?srv/share/x", "\\\\srv\\share\\x"},
        {"a\\b", "a/b", "a\\b"},
        {"C:", "/C", "C:"},
        {"x", "x", "x"},
        {"", "", ""},
    };
    for (const case_& c : cases) {
        EXPECT_EQ(from_native_path(c.native), c.internal) << c.native;
        // The input is the table's internal form, not the result of the line above, so a failure
        // in one direction does not hide or cause one in the other.
        EXPECT_EQ(to_native_path(c.internal), c.native_again) << c.internal;
    }
    EXPECT_EQ(to_native_path("//srv/share"), "\\\\srv\\share")
        << "a network path written with forward slashes";
    EXPECT_EQ(to_native_path("/"), "\\");
    // Nothing requires a '/' after the drive letter: 'C' is taken as the drive and "drive/x"
    // follows the colon as it stands.
    EXPECT_EQ(to_native_path("/Cdrive/x"), "C:drive\\x")
        << "the character after the leading '/' is the drive";
    EXPECT_EQ(to_drive_path("/C/x/y"), "C:/x/y");
    EXPECT_EQ(to_native_wide_path("/C/\xC3\xA9"), u"C:\\\u00E9");
    // 0xC3 opens a two-byte sequence that never continues; the whole result is then empty, not the
    // part converted so far.
    EXPECT_EQ(to_native_wide_path("/C/\xC3"), u"") << "malformed UTF-8";
    EXPECT_EQ(from_native_wide_path(u"D:\\x\\\u00E9"), "/D/x/\xC3\xA9");

    char in_place[] = "/E/dir/file";
    // Only the prefix is rewritten and the other separators stay '/'. "/E" and "E:" are equally
    // long, so the text still fits its array; the length passed leaves out the terminator.
    to_native_prefix_in_place(in_place, sizeof in_place - 1);
    EXPECT_STREQ(in_place, "E:/dir/file");
    char16_t wide[] = u"/?s/x";
    // The 5 counts the UTF-16 units of "/?s/x" without the terminator, and the result has 5 units
    // as well.
    to_native_wide_path_in_place(wide, 5);
    EXPECT_EQ(std::u16string(wide), u"\\\\s\\x");

    std::string windows_link;
    reparse_target_to_path(u"\\??\\C:\\target\\dir", 17, windows_link);
    EXPECT_EQ(windows_link, "/C/target/dir");
}

TEST(windows_path_forms, tilde_stands_for_the_home_directory) {
    const std::string home = home_directory();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(from_native_path("~"), home + "/");
    EXPECT_EQ(from_native_path("~/notes"), home + "/notes");
    // Unlike in a shell, "~notes" does not mean the home of a user called notes: a missing
    // separator is supplied. Only a '~' in first place is expanded, as "x~" below shows.
    EXPECT_EQ(from_native_path("~notes"), home + "/notes");
    EXPECT_EQ(from_native_path("~\\a\\b"), home + "/a/b");
    EXPECT_EQ(from_native_path("x~"), "x~");
}

// Sets HOME for one scope and restores it afterwards.
class home_variable {
public:
    // A null value removes HOME, while "" leaves it set but empty. The old value is copied first
    // because the pointer from getenv may not survive setenv. The change affects the whole
    // process, so no other thread may use the environment meanwhile.
    explicit home_variable(const char* value) {
        if (const char* old = std::getenv("HOME")) {
            saved_ = old;
        }
        if (value != nullptr) {
            setenv("HOME", value, 1);
        } else {
            unsetenv("HOME");
        }
    }
    ~home_variable() {
        if (saved_) {
            setenv("HOME", saved_->c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    // Empty when HOME was not set at all, so that the destructor removes it again instead of
    // leaving it set to "".
    std::optional<std::string> saved_;
};

TEST(home_directory, from_home_else_the_user_database) {
    const std::string cached = home_directory(); // computed once, before HOME changes below
    {
        home_variable home("/srv/home/u/");
        EXPECT_EQ(home_directory_from_environment(), "/srv/home/u") << "one trailing '/' is removed";
    }
    {
        home_variable home("/");
        EXPECT_EQ(home_directory_from_environment(), "/") << "the root keeps its '/'";
    }
    // getpwuid may reuse its record on a later call, so the directory is copied into a string
    // before the function under test runs.
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    std::string expected = user->pw_dir;
    // The same trimming as for HOME: "/home/u/" loses its last '/', but "/" has size 1 and stays.
    if (expected.size() > 1 && expected.back() == '/') {
        expected.pop_back();
    }
    // An unset and an empty HOME must both fall back to the user database. The cast gives the two
    // list elements one type, without which the loop would not compile.
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        home_variable home(value);
        EXPECT_EQ(home_directory_from_environment(), expected);
    }
    EXPECT_EQ(home_directory(), cached);
}

TEST(program_directories, executable_path_and_directory) {
    const std::string path = executable_path();
    // Ties the test to the name of its own binary: renaming the executable means changing this
    // string too.
    EXPECT_EQ(path_file_name(path).to_string(), "core_tests");
    EXPECT_TRUE(is_file(path.c_str()));
    EXPECT_EQ(executable_directory(), path_directory(path).to_string());
    EXPECT_EQ(long_path("/a/b"), "/a/b");
}

TEST(split_path, table) {
    struct case_ {
        const char* path;
        const char* directory;
        const char* file_name;
        const char* stem;
        const char* extension;
    };
    const case_ cases[] = {
        {"a/b/c.txt", "a/b", "c.txt", "c", "txt"},
        {"a/b/.gitignore", "a/b", ".gitignore", ".gitignore", ""},
        {"a/b/", "a", "b", "b", ""},
        {"/C", "", "C", "C", ""}, // only a leading '/': an empty directory
        {"/home/u/x.tar.gz", "/home/u", "x.tar.gz", "x.tar", "gz"},
        {"name", "", "name", "name", ""},
        {"a/c.", "a", "c.", "c", ""},
        {"/", "", "", "", ""},
    };
    for (const case_& c : cases) {
        // One trailing '/' is ignored, so "a/b/" splits like "a/b". The extension starts after the
        // last dot, except that a dot opening the name starts none: ".gitignore" is all stem.
        const path_parts parts = split_path(c.path);
        EXPECT_EQ(parts.directory.to_string(), c.directory) << c.path;
        EXPECT_EQ(parts.file_name.to_string(), c.file_name) << c.path;
        EXPECT_EQ(parts.stem.to_string(), c.stem) << c.path;
        EXPECT_EQ(parts.extension.to_string(), c.extension) << c.path;
        EXPECT_EQ(path_file_name(c.path).to_string(), c.file_name) << c.path;
        EXPECT_EQ(path_directory(c.path).to_string(), c.directory) << c.path;
        EXPECT_EQ(path_stem(c.path).to_string(), c.stem) << c.path;
        EXPECT_EQ(path_extension(c.path).to_string(), c.extension) << c.path;
    }
    const path_parts empty = split_path("");
    // For an empty path the parts have null pointers, not just zero length.
    EXPECT_EQ(empty.directory.begin, nullptr);
    EXPECT_EQ(empty.extension.begin, nullptr);
}

TEST(path_replace_extension, table) {
    struct case_ {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const case_ cases[] = {
        {"a/c.txt", "md", "a/c.md"},  {"a/c", "md", "a/c.md"},   {"a/c.", "md", "a/c.md"},
        {"a/c.txt/", "md", "a/c.md"}, {"a/.x", "md", "a/.x.md"}, {"", "md", ""},
    };
    for (const case_& c : cases) {
        // A final dot is reused, not doubled ("a/c." gives "a/c.md"), a trailing '/' is lost, and
        // an empty path stays empty instead of becoming ".md".
        EXPECT_EQ(path_replace_extension(c.path, c.extension), c.expected) << c.path;
    }
}

TEST(path_normalise_dots, table) {
    struct case_ {
        const char* path;
        const char* expected;
    };
    const case_ cases[] = {
        {"a/./b", "a/b"},
        {"/C/x/../y", "/C/y"},
        {"a/b/", "a/b/"},
        {"../x", "x"}, // a ".." with nothing before it is dropped
        {".", ""},
        {"a//b", "a/b"},
        {"a/b/../../c", "c"},
        {"a/../", ""},
        {"/a/b/..", "/a"},
        // An absolute path stays absolute, however far ".." climbs.
        {"/..", "/"},
        {"/../etc/passwd", "/etc/passwd"},
        {"/a/../../b", "/b"},
        {"/a/..", "/"},
        {"/", "/"},
        {"//x", "/x"},
        {"", ""},
    };
    inline_buffer buffer;
    for (const case_& c : cases) {
        // In "/a/../../b" the first ".." removes "a" and the second finds nothing left to remove,
        // giving "/b". The buffer is shared by all rows, so each result is copied to a string
        // before the next call.
        EXPECT_EQ(path_normalise_dots(c.path, buffer).to_string(), c.expected) << c.path;
    }
}

TEST(path_join, table) {
    struct case_ {
        const char* base;
        const char* relative;
        const char* expected;
    };
    const case_ cases[] = {
        {"/C/repo", "../x", "/C/x"},          {"/C/repo", "/D/y", "/D/y"}, {"", "x", "x"},
        {"/home/u/", "a/./b", "/home/u/a/b"}, {"/home", "../../..", "/"},  {"a", "", "a/"},
    };
    for (const case_& c : cases) {
        // An absolute second path replaces the base. Otherwise the joined text is normalised, so
        // "/C/repo" with "../x" gives "/C/x"; an empty base adds no leading '/', and an empty
        // second path leaves the base with a trailing one.
        EXPECT_EQ(path_join(c.base, c.relative), c.expected) << c.base << " + " << c.relative;
    }
}

TEST(path_relative_to, table) {
    struct case_ {
        const char* base;
        const char* path;
        const char* expected;
    };
    const case_ cases[] = {
        {"/C/repo", "/C/repo/sub/f", "sub/f"}, {"/C/repo", "/C/repository", "/C/repository"},
        {"/C/repo", "/C/repo", "/C/repo"},     {"", "/C/repo", "/C/repo"},
        {"/C/repo", "/D/repo/x", "/D/repo/x"},
    };
    for (const case_& c : cases) {
        // The base must end at a component boundary: "/C/repository" starts with "/C/repo", but
        // 's' follows instead of '/', so it comes back whole. A path equal to the base also comes
        // back whole, not empty.
        EXPECT_EQ(path_relative_to(c.base, c.path).to_string(), c.expected) << c.base << " / " << c.path;
    }
}

} // namespace
