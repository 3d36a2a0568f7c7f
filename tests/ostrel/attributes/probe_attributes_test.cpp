// repo_probe check-attr against `git check-attr`: macros, binary, text, eol, encodings, filters,
// nested files, info/attributes, core.attributesFile and the XDG user file.
#include "support/git_fixture.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

const std::vector<std::string> attributes = {"text", "eol", "encoding", "working-tree-encoding", "filter"};

void expect_attributes_match(const std::string& dir, const std::vector<std::string>& paths,
                             const std::vector<std::string>& environment = {}) {
    std::vector<std::string> arguments = attributes;
    arguments.push_back("--");
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    std::vector<std::string> probe_arguments = {"check-attr", dir};
    probe_arguments.insert(probe_arguments.end(), arguments.begin(), arguments.end());
    const command_output probe = repo_probe(probe_arguments, environment);
    ASSERT_EQ(probe.exit_code, 0) << probe.err;
    std::vector<std::string> git_arguments = {"check-attr"};
    git_arguments.insert(git_arguments.end(), arguments.begin(), arguments.end());
    const command_output expected = git_with_environment(dir, git_arguments, environment);
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    EXPECT_EQ(probe.out, expected.out);
}

void make_tree(const git_repository& repo) {
    repo.write(".gitattributes", "[attr]crlf-text text eol=crlf\n"
                                 "[attr]wide working-tree-encoding=UTF-16\n"
                                 "*.txt text\n"
                                 "*.bin binary\n"
                                 "*.auto text=auto\n"
                                 "*.crlf crlf-text\n"
                                 "*.lf eol=lf\n"
                                 "*.u16 wide\n"
                                 "*.enc encoding=CP1252\n"
                                 "*.flt filter=upper\n"
                                 "\"quoted name.txt\" -text\n"
                                 "notext.txt -text\n"
                                 "/anchored.txt eol=crlf\n"
                                 "dir/ text\n"
                                 "*.h from-info\n");
    repo.write("sub/.gitattributes", "*.txt -text\n*.lf !eol\n[attr]ignored text\n*.c ignored\n");
    repo.write("sub/deeper/.gitattributes", "*.txt text=auto\n*.bin filter=upper\n");
    repo.write(".git/info/attributes", "[attr]from-info text eol=lf\n*.info from-info\nforced.txt !text\n");
    repo.git({"config", "filter.upper.clean", "tr a-z A-Z"});
}

const std::vector<std::string> paths = {
    "a.txt",
    "x.bin",
    "x.auto",
    "x.crlf",
    "x.lf",
    "x.u16",
    "x.enc",
    "x.flt",
    "quoted name.txt",
    "notext.txt",
    "anchored.txt",
    "sub/anchored.txt",
    "dir",
    "sub/a.txt",
    "sub/x.lf",
    "sub/x.c",
    "sub/deeper/a.txt",
    "sub/deeper/x.bin",
    "a.info",
    "forced.txt",
    "sub/forced.txt",
    "x.user",
    "x.xdg",
    "other.c",
};

} // namespace

TEST(probe_attributes, check_attr_equals_git_on_nested_files_and_macros) {
    git_repository repo;
    make_tree(repo);
    expect_attributes_match(repo.path(), paths);
}

TEST(probe_attributes, check_attr_reads_the_user_file_from_config_or_xdg) {
    git_repository repo;
    make_tree(repo);
    const std::string xdg = repo.folder() / "xdg";
    write_file(xdg + "/git/attributes", "*.xdg text\n*.txt eol=crlf\n");
    expect_attributes_match(repo.path(), paths, {"XDG_CONFIG_HOME=" + xdg});

    write_file(repo.folder() / "user-attributes", "*.user eol=crlf working-tree-encoding=UTF-8\n");
    repo.git({"config", "core.attributesFile", repo.folder() / "user-attributes"});
    expect_attributes_match(repo.path(), paths, {"XDG_CONFIG_HOME=" + xdg});
}

TEST(probe_attributes, check_attr_shows_settled_values_where_the_engine_differs) {
    // The engine keeps what a path ends up with, so spellings git would echo back come out in the
    // engine's form: an unknown text value clears the setting, "-filter" only names a macro, an
    // encoding prints under its first name, and a value equal to the default reads unspecified.
    // Macros of info/attributes serve that file only, where git lets every file use them.
    git_repository repo;
    repo.write(".gitattributes",
               "a text=foo\nb filter=x -filter\nc encoding=latin1\nd eol=native\ne info-macro\n");
    repo.write(".git/info/attributes", "[attr]info-macro text\n");
    const command_output probe = repo_probe(
        {"check-attr", repo.path(), "text", "filter", "encoding", "eol", "--", "a", "b", "c", "d", "e"});
    ASSERT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out,
              "a: text: unspecified\na: filter: unspecified\na: encoding: unspecified\n"
              "a: eol: unspecified\n"
              "b: text: unspecified\nb: filter: x\nb: encoding: unspecified\nb: eol: unspecified\n"
              "c: text: unspecified\nc: filter: unspecified\nc: encoding: CP819\nc: eol: unspecified\n"
              "d: text: unspecified\nd: filter: unspecified\nd: encoding: unspecified\n"
              "d: eol: unspecified\n"
              "e: text: unspecified\ne: filter: unspecified\ne: encoding: unspecified\n"
              "e: eol: unspecified\n");
    const command_output expected =
        git(repo.path(), {"check-attr", "text", "filter", "encoding", "eol", "--", "a", "b", "c", "d", "e"});
    EXPECT_NE(expected.out.find("a: text: foo"), std::string::npos);
    EXPECT_NE(expected.out.find("b: filter: unset"), std::string::npos);
    EXPECT_NE(expected.out.find("c: encoding: latin1"), std::string::npos);
    EXPECT_NE(expected.out.find("d: eol: native"), std::string::npos);
    EXPECT_NE(expected.out.find("e: text: set"), std::string::npos);
}

// A long chain of macros, each built from the one before, some links adding or undoing settings, and
// rules naming links near both ends and in the middle: the engine, which finds each name in one
// step, gives what git gives. (A link defined again later is where the two differ: the engine
// expands a macro where it is defined; see check_attr_shows_settled_values_where_the_engine_differs.)
// What the one-step look-up saves is time, which hostile_files_bench measures over 100,000 links.
TEST(probe_attributes, check_attr_equals_git_along_a_long_macro_chain) {
    git_repository repo;
    std::string text = "[attr]m0 text eol=crlf working-tree-encoding=UTF-16\n";
    const int links = 2000;
    for (int i = 1; i <= links; ++i) {
        text += "[attr]m" + std::to_string(i) + " m" + std::to_string(i - 1);
        // Some links add or undo a setting of their own.
        if (i % 500 == 0)
            text += " -text";
        else if (i % 300 == 0)
            text += " text eol=lf";
        text += "\n";
    }
    text += "*.end m" + std::to_string(links) + "\n*.start m1\n*.mid m1499\n*.unknown m" +
            std::to_string(links + 1) + "\n";
    repo.write(".gitattributes", text);
    expect_attributes_match(repo.path(), {"a.end", "a.start", "a.mid", "a.unknown"});
}
