// The command-line parser on repositories git makes: which actions and flags each command line
// gives, and what it prints when it fails.
#include "corvane/app_core/command_line/command_line.h"

#include "core/fs/path.h"
#include "support/git_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using test_support::git_repository;
using test_support::temp_dir;

// Resolves links so that expected paths match those the parser reports, because a temporary folder
// may itself be reached through a link. A path that cannot be resolved comes back as it was given.
std::string real(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: an empty one is found at every position
// and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs the parser in a folder with the given arguments after argv[0].
struct parsed {
    bool ok = false;
    command_line line;
    std::string printed;
    // Owns the argument strings that argv pointed to. It travels with the record so that a pointer
    // the parser keeps into argv, as argv0 may be, stays valid as long as the result does.
    std::vector<std::string> storage;
};

// The working folder belongs to the whole process, so it is changed for the parser and put back
// afterwards. Relative arguments such as ".." are therefore resolved from the given folder, and
// later cases are not affected.
parsed parse_in(const std::string& directory, const std::vector<std::string>& arguments) {
    parsed result;
    result.storage.push_back("corvane");
    result.storage.insert(result.storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers are taken once storage is complete. Adding a string later could move the others
    // and leave argv pointing at freed memory.
    for (std::string& argument : result.storage)
        argv.push_back(argument.data());
    char previous[PATH_MAX];
    EXPECT_NE(getcwd(previous, sizeof previous), nullptr);
    EXPECT_EQ(chdir(directory.c_str()), 0);
    // Only the parser runs while output is captured, so messages from the checks around it do not
    // end up in printed.
    testing::internal::CaptureStdout();
    result.ok = parse_command_line(static_cast<int>(argv.size()), argv.data(), result.line);
    result.printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(chdir(previous), 0);
    return result;
}

// The parsed record as one comparable text.
std::string describe(const command_line& line) {
    // Actions come first in their parsed order, each closed by "; ", and then the names of the set
    // flags, each followed by a blank. A search in /r with -n reads "search /r [q]; new_window ".
    // The trailing blank is part of the text, so expected strings carry it too.
    std::ostringstream out;
    for (const command_line_action& a : line.actions) {
        switch (a.kind) {
        case command_line_action_kind::open:
            out << "open " << a.repository;
            break;
        case command_line_action_kind::command:
            out << "command " << a.repository << " [" << a.text << "]";
            break;
        case command_line_action_kind::search:
            out << "search " << a.repository << " [" << a.text << "]";
            break;
        case command_line_action_kind::blame:
            out << "blame " << a.repository << " [" << a.text << "] " << a.line;
            break;
        case command_line_action_kind::mergetool:
            out << "mergetool [" << a.base << "] [" << a.left << "] [" << a.right << "] [" << a.merged << "]";
            break;
        }
        out << "; ";
    }
    // The flags follow the order of the table, not that of the command line: -bn gives "new_window
    // background ".
    for (const command_line_flag& flag : command_line_flags) {
        if (line.*flag.field)
            out << flag.name << ' ';
    }
    return out.str();
}

struct parse_case {
    const char* name;
    // "repo", "sub" (a folder inside it), "out" (outside any repository) or "home".
    const char* folder;
    std::vector<std::string> arguments;
    bool ok;
    // describe() of the result; {repo}, {out}, {home} stand for the folders.
    const char* expected;
    // The default makes a case that names no output demand that the parser printed nothing.
    const char* printed = "";
};

class command_line_parse : public testing::Test {
protected:
    // The folders are built once and shared, since every git call costs a process. Tests must
    // leave them unchanged. "b c.txt" is there for the quoting of blanks, and src and sub give the
    // path cases real folders.
    static void SetUpTestSuite() {
        repository_ = new git_repository();
        repository_->write("a.txt", "a\n");
        repository_->write("b c.txt", "b\n");
        repository_->write("src/x.c", "x\n");
        repository_->write("sub/inner.txt", "i\n");
        repository_->commit_all("files");
        outside_ = new temp_dir();
        // The home folder is read once per process: point it at a folder holding a repository
        // before anything asks.
        home_ = new temp_dir();
        setenv("HOME", real(home_->path()).c_str(), 1);
        // The repository lies one level below the home folder, so "~/r/" opens it while "~" alone
        // finds none.
        test_support::git_ok(home_->path(), {"init", "-q", "r"});
    }
    static void TearDownTestSuite() {
        delete repository_;
        delete outside_;
        delete home_;
    }

    std::string repo() const { return real(repository_->path()); }
    std::string out() const { return real(outside_->path()); }

    // A name other than the three tested here means the folder outside, so a misspelt one also
    // runs there.
    std::string folder(const std::string& which) const {
        if (which == "repo")
            return repo();
        if (which == "sub")
            return repo() + "/sub";
        if (which == "home")
            return home_directory();
        return out();
    }

    // Works on arguments and expected texts alike, because the temporary paths are known only at
    // run time.
    std::string expand(const std::string& text) const {
        return replace_all(replace_all(replace_all(text, "{repo}", repo()), "{out}", out()), "{home}",
                           home_directory());
    }

    static git_repository* repository_;
    static temp_dir* outside_;
    static temp_dir* home_;
};

git_repository* command_line_parse::repository_ = nullptr;
temp_dir* command_line_parse::outside_ = nullptr;
temp_dir* command_line_parse::home_ = nullptr;

// Each case gives the folder to run in, the arguments, the return value, the describe() text and
// the output. A failure can still leave flags set: mergetool with a bare -o returns false, yet
// wait is already on.
TEST_F(command_line_parse, cases) {
    // A path ends the reading, so options count only before it. For log, one file becomes file:,
    // several terms become path: joined by or, and an existing folder gets a slash: src gives
    // path:src/. The repository root adds no term, so log {repo} a.txt --new-window still searches
    // for two paths. For mergetool, two files are left and right, three are base, left and right,
    // and -o names the merged one. It turns wait on unless --no-wait is given, and fewer than two
    // files turn into help.
    const parse_case cases[] = {
        {"a path opens its repository", "out", {"{repo}"}, true, "open {repo}; "},
        {"options after a path are not read", "out", {"{repo}", "--new-window"}, true, "open {repo}; "},
        {"options before a path are", "out", {"--new-window", "{repo}"}, true, "open {repo}; new_window "},
        {"a folder inside opens the root", "out", {"{repo}/sub/"}, true, "open {repo}; "},
        {"a relative path", "sub", {".."}, true, "open {repo}; "},
        {"a path outside any repository",
         "out",
         {"nowhere"},
         false,
         "",
         "Unable to find a git repository at nowhere\n"},
        {"the root folder is no repository",
         "repo",
         {"/"},
         false,
         "",
         "Unable to find a git repository at /\n"},
        {"search as the last argument", "sub", {"search"}, true, "search {repo} []; "},
        {"search with its query",
         "repo",
         {"search", "fix the bug", "-n"},
         true,
         "search {repo} [fix the bug]; new_window "},
        {"search outside", "out", {"search", "q"}, false, "", "Unable to find a git repository\n"},
        {"a command",
         "repo",
         {"command", "new_tab {\"x\": 1}"},
         true,
         "command {repo} [new_tab {\"x\": 1}]; "},
        {"blame with a line", "sub", {"blame", "../a.txt", "12"}, true, "blame {repo} [a.txt] 12; "},
        {"blame refuses a line that is no number",
         "repo",
         {"blame", "a.txt", "abc"},
         false,
         "",
         "Invalid line number abc\n"},
        {"blame refuses a negative line",
         "repo",
         {"blame", "a.txt", "-7"},
         false,
         "",
         "Invalid line number -7\n"},
        {"blame refuses trailing text",
         "repo",
         {"blame", "a.txt", "12x"},
         false,
         "",
         "Invalid line number 12x\n"},
        {"blame refuses blanks", "repo", {"blame", "a.txt", " 12"}, false, "", "Invalid line number  12\n"},
        {"blame refuses an empty line", "repo", {"blame", "a.txt", ""}, false, "", "Invalid line number \n"},
        {"blame with line zero", "repo", {"blame", "a.txt", "0"}, true, "blame {repo} [a.txt] 0; "},
        {"blame with the largest line",
         "repo",
         {"blame", "a.txt", "2147483647"},
         true,
         "blame {repo} [a.txt] 2147483647; "},
        {"blame refuses a line past the 32-bit range",
         "repo",
         {"blame", "a.txt", "99999999999999999999"},
         false,
         "",
         "Invalid line number 99999999999999999999\n"},
        {"blame refuses a line one past the largest",
         "repo",
         {"blame", "a.txt", "2147483648"},
         false,
         "",
         "Invalid line number 2147483648\n"},
        {"blame alone", "repo", {"blame"}, true, "blame {repo} [] 0; "},
        {"blame of a file outside", "repo", {"blame", "{out}/f"}, true, "blame {repo} [{out}/f] 0; "},
        {"log of one file", "repo", {"log", "a.txt"}, true, "search {repo} [file:a.txt]; "},
        {"log quotes a term with a blank",
         "repo",
         {"log", "b c.txt"},
         true,
         "search {repo} [file:\"b c.txt\"]; "},
        {"log of two files",
         "repo",
         {"log", "a.txt", "src/x.c"},
         true,
         "search {repo} [path:a.txt or path:src/x.c]; "},
        {"log of a folder", "repo", {"log", "src"}, true, "search {repo} [path:src/]; "},
        {"log of a pattern", "repo", {"log", "src/*.c"}, true, "search {repo} [path:src/*.c]; "},
        {"log of the root alone", "sub", {"log", ".."}, true, "search {repo} []; "},
        {"log consumes everything",
         "repo",
         {"log", "{repo}", "a.txt", "--new-window"},
         true,
         "search {repo} [path:a.txt or path:--new-window]; "},
        {"mergetool of two files",
         "out",
         {"mergetool", "l", "r"},
         true,
         "mergetool [] [{out}/l] [{out}/r] []; wait "},
        {"mergetool of four paths without waiting",
         "out",
         {"mergetool", "--no-wait", "b", "l", "r", "-o", "m"},
         true,
         "mergetool [{out}/b] [{out}/l] [{out}/r] [{out}/m]; "},
        {"mergetool of one file asks for help", "out", {"mergetool", "one"}, true, "help wait "},
        {"mergetool drops a fourth file and goes on",
         "out",
         {"mergetool", "a", "b", "c", "d", "--new-window"},
         true,
         "mergetool [{out}/a] [{out}/b] [{out}/c] []; new_window wait "},
        {"mergetool without the output path",
         "out",
         {"mergetool", "a", "b", "-o"},
         false,
         "wait ",
         "You must provide an output path\n"},
        {"mergetool folders end in a slash",
         "repo",
         {"mergetool", "src", "sub"},
         true,
         "mergetool [] [{repo}/src/] [{repo}/sub/] []; wait "},
        {"short options together", "out", {"-bn"}, true, "new_window background "},
        {"unknown short options set nothing", "out", {"-s", "-B", "-"}, true, ""},
        {"every short option", "out", {"-dhv"}, true, "debug help version "},
        {"long options",
         "out",
         {"--safe-mode", "--multiinstance", "--debug", "--background", "--help", "--version"},
         true,
         "debug multiinstance background help version safe_mode "},
        {"unknown long options are ignored",
         "out",
         {"--launch-or-new-window", "--post_update", "--no-wait", "--"},
         true,
         ""},
        {"waiting for the instance", "out", {"--waitforipc"}, true, "wait "},
        {"the home folder", "out", {"~/r/"}, true, "open {home}/r; "},
        {"the home folder alone", "out", {"~"}, false, "", "Unable to find a git repository at ~\n"},
        {"a name that only starts with a tilde", "repo", {"log", "~x"}, true, "search {repo} [file:~x]; "},
    };
    for (const parse_case& c : cases) {
        // The trace puts the case name into each failure message, since all cases fail on the same
        // lines.
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(expand(argument));
        const parsed result = parse_in(folder(c.folder), arguments);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(describe(result.line), expand(c.expected));
        // The output is compared without expanding placeholders: the error messages repeat the
        // argument as typed, so "nowhere" is not turned into a full path.
        EXPECT_EQ(result.printed, c.printed);
    }
}

TEST_F(command_line_parse, git_dir_names_the_repository_wherever_the_program_runs) {
    const std::string git_dir = repo() + "/.git";
    // Both runs start outside any repository, and the second even names that outside folder as its
    // path. The variable wins in both, and the repository reported is the .git folder itself, not
    // the folder around it.
    setenv("GIT_DIR", git_dir.c_str(), 1);
    const parsed search = parse_in(out(), {"search", "q"});
    const parsed path = parse_in(out(), {out()});
    // The variable would redirect every later parse in this process, so it goes as soon as both
    // results are in.
    unsetenv("GIT_DIR");
    EXPECT_TRUE(search.ok);
    EXPECT_EQ(describe(search.line), "search " + git_dir + " [q]; ");
    EXPECT_TRUE(path.ok);
    EXPECT_EQ(describe(path.line), "open " + git_dir + "; ");
}

TEST_F(command_line_parse, argv0_is_kept_and_can_be_forwarded) {
    parsed plain = parse_in(out(), {});
    EXPECT_STREQ(plain.line.argv0, "corvane");
    // The option takes the next argument as its value and reading goes on behind it, which is why
    // -n still sets new_window.
    parsed forwarded = parse_in(out(), {"--fwdargv0", "/opt/x/corvcmd", "-n"});
    EXPECT_STREQ(forwarded.line.argv0, "/opt/x/corvcmd");
    EXPECT_TRUE(forwarded.line.new_window);
    // "--fwdargv0" as the last argument changes nothing.
    parsed last = parse_in(out(), {"--fwdargv0"});
    EXPECT_STREQ(last.line.argv0, "corvane");

    command_line empty;
    // An empty command line succeeds without touching argv, so a null pointer is allowed when the
    // count is 0.
    EXPECT_TRUE(parse_command_line(0, nullptr, empty));
    EXPECT_EQ(empty.argv0, nullptr);
    EXPECT_TRUE(empty.actions.empty());
}

TEST(command_line_text, search_terms_are_quoted_only_when_they_must_be) {
    EXPECT_EQ(quote_search_term("a.txt"), "a.txt");
    EXPECT_EQ(quote_search_term("a b"), "\"a b\"");
    EXPECT_EQ(quote_search_term("say \"hi\""), "\"say \\\"hi\\\"\"");
    EXPECT_EQ(quote_search_term("back\\slash"), "back\\slash");
    EXPECT_EQ(quote_search_term("back\\ slash"), "\"back\\\\ slash\"");
}

TEST(command_line_text, the_usage_matches_its_golden_text) {
    std::ifstream file(CORVANE_SOURCE_DIR "/tests/corvane/app_core/command_line/usage.txt");
    std::stringstream golden;
    golden << file.rdbuf();
    // A golden file that is missing or cannot be read leaves this text empty. Stopping here tells
    // that apart from a usage text that differs.
    ASSERT_FALSE(golden.str().empty());
    testing::internal::CaptureStdout();
    print_usage("corvcmd");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), golden.str());
}

// Only a forward slash separates the parts, so a path with backslashes comes back whole.
TEST(command_line_text, the_usage_names_the_program_by_its_last_part) {
    EXPECT_EQ(usage_program_name("/usr/bin/corvane"), "corvane");
    EXPECT_EQ(usage_program_name("corvcmd"), "corvcmd");
    EXPECT_EQ(usage_program_name("C:\\Program Files\\corvane"), "C:\\Program Files\\corvane");
}

} // namespace
