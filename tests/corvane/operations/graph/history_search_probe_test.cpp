// repo_probe log DIR QUERY (the history search over a loaded graph) against git's own history
// filters run from the same starting refs.
#include "support/git_fixture.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace test_support;

namespace {

// Commits with their own increasing dates (an hour apart) and chosen author and committer, so
// that date order is one order and the committer rule can be told from the author rule.
class dated_history {
public:
    explicit dated_history(const git_repository& repository) : repository_(repository) {}

    void commit(const std::string& message, const std::string& author = "Ann Author",
                const std::string& committer = "Cid Committer") {
        run({"add", "-A"});
        run({"commit", "-q", "--allow-empty", "-m", message}, author, committer);
    }
    void run(const std::vector<std::string>& arguments, const std::string& author = "Ann Author",
             const std::string& committer = "Cid Committer") {
        ++tick_;
        const std::string date = std::to_string(1700000000 + tick_ * 3600) + " +0000";
        const command_output done =
            git_with_environment(repository_.path(), arguments,
                                 {"GIT_AUTHOR_NAME=" + author, "GIT_AUTHOR_EMAIL=" + email(author),
                                  "GIT_AUTHOR_DATE=" + date, "GIT_COMMITTER_NAME=" + committer,
                                  "GIT_COMMITTER_EMAIL=" + email(committer), "GIT_COMMITTER_DATE=" + date});
        ASSERT_EQ(done.exit_code, 0) << done.err;
    }

private:
    static std::string email(const std::string& name) {
        return name.substr(0, name.find(' ')) + "@example.com";
    }

    const git_repository& repository_;
    int tick_ = 0;
};

std::string numbered_lines(int from, int count, const std::string& tag = "line") {
    std::string text;
    for (int i = from; i < from + count; ++i)
        text += tag + " " + std::to_string(i) + "\n";
    return text;
}

// A main line with a merged side branch, renames with and without edits, a moved line, a
// delete-only commit, tags, a remote branch and a stash.
void make_search_history(const git_repository& repository) {
    dated_history history(repository);
    repository.write("a.txt", "foo\nkeep\n");
    repository.write("docs/guide.md", "guide\n");
    repository.write("README.md", "read me\n");
    repository.write("src/old.c", numbered_lines(1, 20, "code"));
    history.commit("first fix");
    repository.write("a.txt", "foo\nkeep\nbar\n");
    history.commit("second", "Ann Author", "Carol Ann");
    history.run({"checkout", "-q", "-b", "topic"});
    repository.write("docs/topic.md", "topic foo\n");
    history.commit("topic work", "Dan Side");
    repository.write("sub/README.md", "nested\n");
    history.commit("nested readme", "Dan Side");
    history.run({"checkout", "-q", "main"});
    history.run({"mv", "src/old.c", "src/new.c"});
    history.commit("rename without edit");
    repository.write("a.txt", "keep\nbar\nfoo\n");
    history.commit("move a line");
    history.run({"merge", "-q", "--no-ff", "-m", "merge topic", "topic"});
    history.run({"mv", "src/new.c", "src/newer.c"});
    repository.write("src/newer.c", numbered_lines(1, 19, "code") + "changed\n");
    history.commit("rename with an edit FIX");
    history.run({"rm", "-q", "README.md"});
    history.commit("delete readme");
    repository.write("a.txt", "keep\nbar\nfoo\nfoo\n");
    history.commit("another foo");
    history.run({"tag", "-a", "-m", "release", "v1", "main~3"});
    history.run({"tag", "light", "topic~1"});
    history.run({"update-ref", "refs/remotes/origin/main", "main~2"});
    repository.write("a.txt", "stashed foo\n");
    history.run({"stash", "-q"});
}

std::vector<std::string> search_starts(const git_repository& repository) {
    std::vector<std::string> starts{"HEAD", "--branches", "--remotes", "--tags"};
    for (const std::string& stash : split_lines(repository.git({"stash", "list", "--format=%H"})))
        starts.push_back(stash);
    return starts;
}

// git ends the line of a root commit with the blank before its empty parent list.
std::string without_trailing_blanks(const std::string& text) {
    std::string out;
    for (const std::string& line : split_lines(text))
        out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    return out;
}

std::string git_log(const git_repository& repository, std::vector<std::string> options,
                    const std::vector<std::string>& starts, const std::vector<std::string>& paths = {}) {
    std::vector<std::string> arguments{"log", "--date-order", "--format=%H %P"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), starts.begin(), starts.end());
    if (!paths.empty()) {
        arguments.push_back("--");
        arguments.insert(arguments.end(), paths.begin(), paths.end());
    }
    return without_trailing_blanks(repository.git(arguments));
}

// git log -i -F --author=X --committer=X wants both lines to match; the search wants either.
std::string git_log_author_or_committer(const git_repository& repository, const std::string& text,
                                        const std::vector<std::string>& starts) {
    std::set<std::string> either;
    for (const char* key : {"--author=", "--committer="})
        for (const std::string& line : split_lines(git_log(repository, {"-i", "-F", key + text}, starts)))
            either.insert(line);
    std::string out;
    for (const std::string& line : split_lines(git_log(repository, {}, starts)))
        if (either.count(line))
            out += line + "\n";
    return out;
}

std::string probe_search(const git_repository& repository, const std::string& query) {
    const command_output probed = repo_probe({"log", repository.path(), query});
    EXPECT_EQ(probed.exit_code, 0) << query << ": " << probed.err;
    return probed.out;
}

} // namespace

TEST(history_search_probe, terms_match_what_git_selects) {
    git_repository repository;
    make_search_history(repository);
    const std::vector<std::string> all = search_starts(repository);
    const std::vector<std::string> head{"HEAD"};
    const std::string fixed_id = repository.git({"rev-parse", "main~2"}).substr(0, 40);
    const std::string tree_id = repository.git({"rev-parse", "main~2^{tree}"}).substr(0, 40);
    struct search_case {
        std::string query;
        std::vector<std::string> options;
        std::vector<std::string> starts;
        std::vector<std::string> paths;
    };
    const std::vector<search_case> cases{
        // A moved line changes no count: neither side finds "move a line".
        {"contents:foo", {"-S", "foo"}, all, {}},
        {"contents:\"code 7\"", {"-S", "code 7"}, all, {}},
        {"path:docs/", {"--full-history", "--no-merges"}, all, {":(glob)docs/*"}},
        // A bare name matches in any folder, and a commit that only deletes the file.
        {"path:README.md", {"--full-history", "--no-merges"}, all, {":(glob)**/README.md"}},
        {"file:src/newer.c", {"--follow", "--no-merges"}, head, {"src/newer.c"}},
        {"file:a.txt", {"--follow", "--no-merges"}, head, {"a.txt"}},
        {"fix", {"-i", "-F", "--grep=fix"}, all, {}},
        {"not fix", {"-i", "-F", "--invert-grep", "--grep=fix"}, all, {}},
        {"second or topic", {"-i", "-F", "--grep=second", "--grep=topic"}, all, {}},
        {"max-parents:0", {"--max-parents=0"}, all, {}},
        {"min-parents:2", {"--min-parents=2"}, all, {}},
        {"commit:" + fixed_id.substr(0, 7), {"--no-walk"}, {fixed_id}, {}},
        {"before:2023-11-15T01:00:00Z", {"--before=1700010000"}, all, {}},
        {"after:2023-11-15T01:00:00Z", {"--after=1700010001"}, all, {}},
    };
    for (const search_case& c : cases) {
        const std::string expected = git_log(repository, c.options, c.starts, c.paths);
        EXPECT_FALSE(expected.empty()) << c.query << " selects nothing: a weak fixture";
        EXPECT_EQ(probe_search(repository, c.query), expected) << c.query;
    }
    // The committer line is read too: "Carol Ann" committed one of Ann's commits.
    for (const std::string name : {"carol", "SIDE", "ann"}) {
        const std::string expected = git_log_author_or_committer(repository, name, all);
        EXPECT_FALSE(expected.empty()) << name;
        EXPECT_EQ(probe_search(repository, "author:" + name), expected) << name;
    }
    // The tree term: the commits whose tree id starts with the digits.
    const std::string tree_matches = probe_search(repository, "tree:" + tree_id.substr(0, 9));
    EXPECT_EQ(tree_matches.substr(0, 40), fixed_id);
    EXPECT_EQ(split_lines(tree_matches).size(), 1u);
}

// The line range follows the lines through edits above it: an insertion above moves the range
// without touching it, an edit inside it matches, and the file's creation matches.
TEST(history_search_probe, line_range_follows_edits_above_it) {
    git_repository repository;
    dated_history history(repository);
    repository.write("a.c", numbered_lines(1, 30));
    history.commit("create");
    repository.write("a.c", numbered_lines(1, 11) + "edited 12\n" + numbered_lines(13, 18));
    history.commit("edit inside");
    repository.write("a.c", numbered_lines(1, 11) + "edited 12\n" + numbered_lines(13, 13) + "edited 26\n" +
                                numbered_lines(27, 4));
    history.commit("edit below");
    repository.write("a.c", numbered_lines(1, 4) + "new a\nnew b\nnew c\n" + numbered_lines(5, 7) +
                                "edited 12\n" + numbered_lines(13, 13) + "edited 26\n" +
                                numbered_lines(27, 4));
    history.commit("insert above");
    // Lines 10-20 before the insertion are lines 13-23 now.
    const std::string expected =
        without_trailing_blanks(repository.git({"log", "--format=%H %P", "-s", "-L", "13,23:a.c"}));
    ASSERT_EQ(split_lines(expected).size(), 2u);
    EXPECT_EQ(probe_search(repository, "file:a.c line:13-23"), expected);
}

// A file renamed on the main line after changes under its old name, and two branches made before
// the rename and merged after it. git follows one name for the whole walk and leaves out a side
// the merge took nothing of the file from; the search follows the name each side had. So it finds
// everything git finds, and the change a side made under the old name once the main line had
// renamed the file, which git's single name misses: the one intended difference.
TEST(history_search_probe, a_file_followed_across_a_rename_with_branches_over_it) {
    git_repository repository;
    dated_history history(repository);
    // Forty lines of code with some of them replaced.
    auto code = [](const std::map<int, std::string>& replaced) {
        std::string text;
        for (int i = 1; i <= 40; ++i) {
            const auto found = replaced.find(i);
            text += found != replaced.end() ? found->second + "\n" : "code " + std::to_string(i) + "\n";
        }
        return text;
    };
    repository.write("src/old.c", code({}));
    history.commit("create");
    repository.write("src/old.c", code({{5, "edited 5"}}));
    history.commit("edit before");
    repository.write("src/old.c", code({{5, "edited 5"}, {10, "edited 10"}}));
    history.commit("edit at the fork");
    history.run({"branch", "side-edit"});
    history.run({"branch", "side-other"});
    repository.write("src/old.c", code({{5, "edited 5"}, {10, "edited 10"}, {15, "edited 15"}}));
    history.commit("edit before the rename");
    history.run({"mv", "src/old.c", "src/new.c"});
    history.commit("rename");
    // A change under the old name, made after the main line's rename and merged while the two
    // texts still pair up.
    history.run({"checkout", "-q", "side-edit"});
    repository.write("src/old.c", code({{5, "edited 5"}, {10, "edited 10"}, {30, "side 30"}}));
    history.commit("side edits the old name");
    const std::string side_edit = repository.git({"rev-parse", "HEAD"}).substr(0, 40);
    history.run({"checkout", "-q", "main"});
    history.run({"merge", "-q", "--no-ff", "-m", "merge side-edit", "side-edit"});
    // The file rewritten: the branch that never touched it no longer pairs with it by content.
    repository.write("src/new.c", numbered_lines(1, 40, "rewritten"));
    history.commit("rewrite");
    history.run({"checkout", "-q", "side-other"});
    repository.write("notes.txt", "one\n");
    history.commit("side notes");
    repository.write("notes.txt", "one\ntwo\n");
    history.commit("more side notes");
    history.run({"checkout", "-q", "main"});
    history.run({"merge", "-q", "--no-ff", "-m", "merge side-other", "side-other"});
    repository.write("src/new.c", numbered_lines(1, 39, "rewritten") + "last\n");
    history.commit("edit after");

    const std::string followed = git_log(repository, {"--follow", "--no-merges"}, {"HEAD"}, {"src/new.c"});
    ASSERT_EQ(split_lines(followed).size(), 7u) << followed;
    ASSERT_EQ(followed.find(side_edit), std::string::npos) << "git's one name misses the side's change";
    std::string expected;
    for (const std::string& line : split_lines(git_log(repository, {}, {"HEAD"})))
        if (followed.find(line) != std::string::npos || line.rfind(side_edit, 0) == 0)
            expected += line + "\n";
    EXPECT_EQ(probe_search(repository, "file:src/new.c"), expected);
}
