// Config files against `git config --get`: value syntax, includes, conditional includes on the
// git directory, and the user-level file.
#include "support/git_fixture.h"

#include <gtest/gtest.h>

using namespace test_support;

namespace {

// "KEY=value" for every key git finds, as the probe prints them.
std::string git_values(const std::string& dir, const std::vector<std::string>& keys,
                       const std::vector<std::string>& environment = {}) {
    // Each key costs one git run. A key that git does not find exits non-zero and adds no line, so
    // it drops out of the text instead of showing as empty. No line feed is added because git's
    // output already ends in one: "section.multi" gives "section.multi=last\n".
    std::string out;
    for (const std::string& key : keys) {
        const command_output value = git_with_environment(dir, {"config", "--get", key}, environment);
        if (value.exit_code == 0)
            out += key + "=" + value.out;
    }
    return out;
}

// Unlike git, the probe answers every key in a single run, with the keys following the directory
// as arguments. A failed run is recorded along with its standard error, but the output is still
// returned, so the caller's comparison is reported too.
std::string probe_values(const std::string& dir, const std::vector<std::string>& keys,
                         const std::vector<std::string>& environment = {}) {
    std::vector<std::string> arguments = {"config", dir};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    const command_output probe = repo_probe(arguments, environment);
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    return probe.out;
}

// Compares the whole text, so the order of the keys, their spelling as asked for and the absence
// of unknown keys must all agree. Both sides get the same environment.
void expect_config_matches(const std::string& dir, const std::vector<std::string>& keys,
                           const std::vector<std::string>& environment = {}) {
    EXPECT_EQ(probe_values(dir, keys, environment), git_values(dir, keys, environment));
}

} // namespace

TEST(probe_config, value_syntax) {
    git_repository repo;
    // Two levels of escaping meet here: "\t" puts a real tab in the file, while "\\t" puts a
    // backslash and a t there, which the config parser must turn into a tab. In the same way the
    // file holds [sub "with \"quote\" and \\"], which names the subsection: with "quote" and \.
    repo.write(".git/config", "[core]\n"
                              "\trepositoryformatversion = 0\n"
                              "\tbare = false\n"
                              "[Section]\n"
                              "\tplain = value # comment\n"
                              "\tquoted = \"  keeps  spaces \" after ; comment\n"
                              "\tinner = a   b\t c\n"
                              "\tescapes = tab\\there \\\"q\\\" back\\\\slash\n"
                              "\tcontinued = one \\\n"
                              "   two\n"
                              "\tnovalue\n"
                              "\tempty =\n"
                              "\tcrlf = x\r\n"
                              "\tmulti = first\n"
                              "\tmulti = last\n"
                              "\tMixedCase = yes\n"
                              "[remote \"Origin\"]\n"
                              "\turl = https://example.com/r.git\n"
                              "[branch.Feature]\n"
                              "\tremote = o\n"
                              "[sub \"with \\\"quote\\\" and \\\\\"]\n"
                              "\tkey = v\n"
                              "[a.b \"c\"] k = inline\n");
    // Section and key names ignore case but a quoted subsection does not, so "REMOTE.Origin.URL"
    // finds the url and "remote.origin.url" finds nothing. The old dotted form [branch.Feature] is
    // folded to lower case, hence "branch.feature.remote". "section.novalue" is left out of this
    // list because the two sides differ on it.
    expect_config_matches(repo.path(), {"section.plain", "section.quoted", "section.inner", "section.escapes",
                                        "section.continued", "section.empty", "section.crlf", "section.multi",
                                        "section.mixedcase", "SECTION.MixedCase", "remote.Origin.url",
                                        "REMOTE.Origin.URL", "remote.origin.url", "branch.feature.remote",
                                        "sub.with \"quote\" and \\.key", "a.b.c.k", "section.missing"});
    // Deliberately unlike git, which prints an empty value, a key written without '=' reads as "true".
    EXPECT_EQ(probe_values(repo.path(), {"section.novalue"}), "section.novalue=true\n");
    // Pins git's side too, so that the difference stays a checked fact and a change in git's
    // output shows up here.
    EXPECT_EQ(git_values(repo.path(), {"section.novalue"}), "section.novalue=\n");
}

TEST(probe_config, includes_and_conditional_includes) {
    git_repository repo;
    const std::string dir = repo.path();
    // The included files lie beside the repository, not inside it. A relative path is resolved
    // against the file that contains it: from .git/config, "../../included" climbs out of .git and
    // then out of the work tree, while "nested.inc" is looked up next to base.inc.
    repo.write("../included/base.inc",
               "[inc]\n\tbase = from-include\n\tshadowed = include\n[include]\n\tpath = nested.inc\n");
    repo.write("../included/nested.inc", "[inc]\n\tnested = deep\n");
    repo.write("../included/when-here.inc", "[cond]\n\there = yes\n");
    repo.write("../included/when-case.inc", "[cond]\n\tcase = yes\n");
    repo.write("../included/when-elsewhere.inc", "[cond]\n\telsewhere = yes\n");
    repo.write("../included/relative.inc", "[cond]\n\trelative = yes\n");
    repo.write("../included/on-branch.inc", "[cond]\n\tbranch = yes\n");
    // Order matters: "shadowed = before" stands ahead of the include, so the included value comes
    // later and wins. The missing file must be skipped without an error. In the expression, "/"
    // binds tighter than "+", so the path of when-here.inc is joined before it is appended to the
    // text.
    repo.write(".git/config",
               "[core]\n\trepositoryformatversion = 0\n"
               "[inc]\n\tshadowed = before\n"
               "[include]\n\tpath = ../../included/base.inc\n"
               "\tpath = ../../included/missing.inc\n"
               "[includeIf \"gitdir:" +
                   dir + "/\"]\n\tpath = " + repo.folder() / "included/when-here.inc" +
                   "\n"
                   "[includeIf \"gitdir/i:" +
                   repo.folder().path() +
                   "/REPO/.GIT\"]\n\tpath = ../../included/when-case.inc\n"
                   "[includeIf \"gitdir:/nowhere/\"]\n\tpath = ../../included/when-elsewhere.inc\n"
                   "[includeIf \"gitdir:repo/.git\"]\n\tpath = ../../included/relative.inc\n"
                   "[includeIf \"onbranch:main\"]\n\tpath = ../../included/on-branch.inc\n");
    // "gitdir:" with a trailing slash matches everything below that directory, so it covers .git.
    // "gitdir/i:" ignores case, so REPO/.GIT matches repo/.git. The relative "repo/.git" matches
    // at any depth, and /nowhere/ does not match. "include.path" is itself an ordinary key, whose
    // last value is the one naming missing.inc.
    expect_config_matches(dir, {"inc.base", "inc.shadowed", "inc.nested", "cond.here", "cond.case",
                                "cond.elsewhere", "cond.relative", "include.path"});
    // Deliberately unlike git, conditions other than "gitdir:" (here a branch) include nothing.
    EXPECT_EQ(probe_values(dir, {"cond.branch"}), "");
    // git's answer proves that the branch and the include path are right, so the probe's empty
    // result can only come from the condition.
    EXPECT_EQ(git_values(dir, {"cond.branch"}), "cond.branch=yes\n");
}

TEST(probe_config, user_level_file_and_repository_precedence) {
    git_repository repo;
    const std::string global = repo.folder() / "home/global.config";
    // The key is written as excludesFile and asked for in lower case below. The "~" in the include
    // path depends on HOME, which the environment below points at the folder holding extra.config.
    write_file(global,
               "[user]\n\tname = Global Name\n\temail = global@example.com\n[core]\n\texcludesFile = x\n"
               "[include]\n\tpath = ~/extra.config\n");
    write_file(repo.folder() / "home/extra.config", "[extra]\n\tfrom = home\n");
    // Set in the repository as well as in the global file, so the repository's value must win for
    // user.email, while user.name still comes from the global file.
    repo.git({"config", "user.email", "repo@example.com"});
    const std::vector<std::string> environment = {"GIT_CONFIG_GLOBAL=" + global,
                                                  "HOME=" + repo.folder() / "home"};
    expect_config_matches(repo.path(), {"user.name", "user.email", "core.excludesfile", "extra.from"},
                          environment);
}

TEST(probe_config, malformed_file_fails_the_load) {
    git_repository repo;
    repo.write(".git/config", "[core]\n\tbroken = \"unterminated\n");
    // Calls the probe directly because probe_values expects exit code 0. For git only a non-zero
    // exit is required, not the same number.
    const command_output probe = repo_probe({"config", repo.path(), "core.broken"});
    EXPECT_EQ(probe.exit_code, 1);
    EXPECT_EQ(probe.out, "");
    EXPECT_NE(git(repo.path(), {"config", "--get", "core.broken"}).exit_code, 0);
}
