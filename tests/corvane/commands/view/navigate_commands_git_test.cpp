// Going to a commit, branch, tag or stash in a repository git made, each checked against what
// git rev-parse says of the same name; blame and file history against git blame and git log
// --follow; and Go to Branch walked through the command palette's own steps.
#include "../support/git_page.h"
#include "../support/moving_repository.h"
#include "../support/step_harness.h"
#include "corvane/commands/view/view_commands.h"
#include "support/text_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using commands_test::git_page;
using commands_test::harness_for;
using commands_test::json;
using commands_test::moving_repository;
using commands_test::step_harness;

ostrel::object_id id_of_hex(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
}

// The tag records the history loader leaves in the graph: each tag's object and what it points at.
void load_tags(git_page& page, const test_support::git_repository& repo) {
    const locked_graph graph = page.page.lock_graph();
    for (const std::string& line :
         test_support::split_lines(repo.git({"for-each-ref",
                                             "--format=%(refname:short) %(objectname) "
                                             "%(objecttype) %(*objectname) %(*objecttype)",
                                             "refs/tags"}))) {
        std::istringstream fields(line);
        std::string name, id, type, target, target_type;
        fields >> name >> id >> type >> target >> target_type;
        tag_record* record = graph.get_or_add_tag(substring(name));
        record->id = id_of_hex(id);
        record->target = type == "tag" ? id_of_hex(target) : record->id;
        record->target_type =
            type == "tag" && target_type != "commit" ? ostrel::object_type::tag : ostrel::object_type::commit;
        graph.index_tag(record);
        record->loaded = 1;
    }
}

// main with twenty commits, feature off its third, an annotated and a light tag, a remote branch
// of its own name and one that shares a local branch's name, and two stashes.
struct navigation_repository {
    moving_repository r;

    navigation_repository() {
        for (int i = 0; i < 20; ++i)
            r.commit("file" + std::to_string(i));
        r.git({"checkout", "-q", "-b", "feature", "main~17"});
        r.commit("feature-file");
        r.git({"checkout", "-q", "main"});
        r.git({"tag", "-a", "-m", "release", "v1", "main~5"});
        r.git({"tag", "light", "feature"});
        r.git({"update-ref", "refs/remotes/origin/topic", "main~9"});
        r.git({"update-ref", "refs/remotes/origin/main", "main~1"});
        r.repo.write("file0", "first change\n");
        r.git({"stash", "push", "-q", "-m", "older"});
        r.repo.write("file1", "second change\n");
        r.git({"stash", "push", "-q", "-m", "newer"});
    }
    std::string rev(const std::string& revision) const { return r.rev(revision); }
};

struct navigation_page : navigation_repository, git_page {
    navigation_page() : git_page(r.repo) {
        load_graph();
        load_tags(*this, r.repo);
    }

    // What running the command posted: the commit it goes to, or the text of the message dialog.
    std::string go(const std::string& name, const value& args) {
        posted.clear();
        EXPECT_TRUE(run(name, args)) << name;
        if (posted.size() != 1)
            return "posted " + std::to_string(posted.size()) + " messages";
        if (const auto* go_to = std::get_if<browse_messages::navigate_to_commit>(&posted[0].payload))
            return ostrel::to_hex(go_to->commit);
        const auto& dialog = std::get<browse_messages::show_dialog>(posted[0].payload);
        return std::get<dialog_error>(dialog.dialog.payload).text;
    }
};

// A text argument as JSON.
value text_argument(const char* key, const std::string& text) {
    value args = value::make_object();
    args.members()[key] = value(text);
    return args;
}

// Prefixes of commit ids, as many digits as git reads as an id at least: one that two commits
// share and one that names a single commit.
struct prefixes {
    std::string shared;
    std::string unique;
};

prefixes find_prefixes(const test_support::git_repository& repo) {
    const std::vector<std::string> ids = test_support::split_lines(repo.git({"rev-list", "--all"}));
    std::map<std::string, int> counts;
    for (const std::string& id : ids)
        for (size_t length = 4; length <= 7; ++length)
            ++counts[id.substr(0, length)];
    prefixes out;
    for (const auto& [prefix, count] : counts) {
        if (count == 2 && out.shared.empty())
            out.shared = prefix;
        if (count == 1 && prefix.size() == 7 && out.unique.empty())
            out.unique = prefix;
    }
    return out;
}

// A chain of a thousand commits made in one go, enough for two of them to share the first four
// digits of their ids.
void make_commit_chain(const test_support::git_repository& repo) {
    std::string stream;
    for (int i = 0; i < 1000; ++i) {
        const std::string message = "commit " + std::to_string(i) + "\n";
        stream += "commit refs/heads/main\nmark :" + std::to_string(i + 1) + "\n";
        stream += "committer Test <test@example.com> " + std::to_string(1700000000 + i) + " +0000\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        if (i > 0)
            stream += "from :" + std::to_string(i) + "\n";
        stream += "\n";
    }
    repo.git({"fast-import", "--quiet"}, stream);
}

// What git makes of the name as a commit; empty when it names none or more than one.
std::string git_commit_of(const test_support::git_repository& repo, const std::string& name) {
    const test_support::command_output out = test_support::git_with_environment(
        repo.path(), {"-c", "core.disambiguate=commit", "rev-parse", "--verify", "-q", name + "^{commit}"},
        {});
    return out.exit_code == 0 ? out.out.substr(0, 40) : std::string();
}

TEST(navigate_in_git, a_commit_by_full_id_or_a_prefix_that_git_resolves) {
    moving_repository r;
    make_commit_chain(r.repo);
    git_page page(r.repo);
    page.load_graph();
    const prefixes p = find_prefixes(r.repo);
    ASSERT_FALSE(p.shared.empty()) << "a thousand commits share some first four digits";
    ASSERT_FALSE(p.unique.empty());
    const std::string head = r.rev("HEAD");
    const std::vector<std::string> texts = {head, r.rev("main~500"), p.unique, p.shared, head + "0", "abcg",
                                            ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string expected = git_commit_of(r.repo, text);
        page.posted.clear();
        ASSERT_TRUE(page.run("navigate_to_commit", text_argument("commit", text)));
        ASSERT_EQ(page.posted.size(), 1u);
        if (expected.empty()) {
            const auto& dialog = page.payload<browse_messages::show_dialog>().dialog;
            EXPECT_EQ(std::get<dialog_error>(dialog.payload).text,
                      "Cannot find a commit matching \"" + text + "\"");
        } else {
            EXPECT_EQ(ostrel::to_hex(page.payload<browse_messages::navigate_to_commit>().commit), expected);
        }
    }
    EXPECT_TRUE(git_commit_of(r.repo, p.shared).empty()) << "git calls the shared prefix ambiguous";
    EXPECT_FALSE(git_commit_of(r.repo, p.unique).empty());

    // The palette's step refuses what the command would not find.
    page.posted.clear();
    step_harness palette = harness_for(page);
    palette.choose("navigate_to_commit", value::make_object());
    EXPECT_FALSE(palette.enter_text(p.shared));
    EXPECT_FALSE(palette.enter_text(head + "0"));

    // Enter on the list with a prefix typed judges the prefix, not the row the fuzzy ranking put
    // first, and says why it goes nowhere; the step stays for the user to type on.
    page.posted.clear();
    EXPECT_FALSE(palette.enter_typed(p.shared, true));
    ASSERT_EQ(page.posted.size(), 1u);
    EXPECT_EQ(std::get<dialog_error>(page.payload<browse_messages::show_dialog>().dialog.payload).text,
              "Cannot find a commit matching \"" + p.shared + "\"");
    EXPECT_FALSE(palette.ran());
    page.posted.clear();
    EXPECT_FALSE(palette.enter_typed("nothing here", false));
    ASSERT_EQ(page.posted.size(), 1u) << "a text no row matches is reported too";
    // Words of a subject leave the choice to the matching row.
    EXPECT_TRUE(palette.current()->typed_value("commit 12", true).is_null());
    page.posted.clear();
    ASSERT_TRUE(palette.enter_text(p.unique));
    ASSERT_TRUE(palette.ran());
    EXPECT_EQ(ostrel::to_hex(page.payload<browse_messages::navigate_to_commit>().commit),
              git_commit_of(r.repo, p.unique));
}

TEST(navigate_in_git, a_branch_local_first_then_remote_as_git_names_them) {
    navigation_page page;
    const struct {
        std::string text;
        std::string revision; // empty: not found
    } cases[] = {
        {"feature", "refs/heads/feature"},
        {"main", "refs/heads/main"}, // the local branch wins over origin/main
        {"refs/heads/feature", "refs/heads/feature"},
        {"origin/topic", "refs/remotes/origin/topic"},
        {"refs/remotes/origin/main", "refs/remotes/origin/main"},
        {"topic", ""},
        {"v1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(page.go("navigate_to_branch", text_argument("branch", c.text)),
                  c.revision.empty() ? "Cannot find a branch matching \"" + c.text + "\""
                                     : page.rev(c.revision));
    }
    EXPECT_TRUE(page.find("navigate_to_branch")->is_visible(value::make_object()));

    // In the palette a name no row lists goes on to the command, which reports it; while rows
    // match, the selected row answers.
    for (const char* name : {"navigate_to_branch", "navigate_to_tag"}) {
        SCOPED_TRACE(name);
        step_harness palette = harness_for(page);
        palette.choose(name, value::make_object());
        ASSERT_NE(palette.current(), nullptr);
        EXPECT_FALSE(palette.enter_typed("nosuch", true));
        page.posted.clear();
        ASSERT_TRUE(palette.enter_typed("nosuch", false));
        ASSERT_TRUE(palette.ran());
        ASSERT_EQ(page.posted.size(), 1u);
        EXPECT_EQ(std::get<dialog_error>(page.payload<browse_messages::show_dialog>().dialog.payload).text,
                  std::string("Cannot find a ") + (name[12] == 'b' ? "branch" : "tag") +
                      " matching \"nosuch\"");
    }
}

TEST(navigate_in_git, a_tag_goes_to_the_commit_it_points_at) {
    navigation_page page;
    const struct {
        std::string text;
        std::string revision;
    } cases[] = {
        {"v1", "v1^{commit}"},
        {"refs/tags/v1", "v1^{commit}"},
        {"light", "light"},
        {"feature", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(page.go("navigate_to_tag", text_argument("ref", c.text)),
                  c.revision.empty() ? "Cannot find a tag matching \"" + c.text + "\""
                                     : page.rev(c.revision));
    }
}

TEST(navigate_in_git, a_stash_by_its_index_newest_first) {
    navigation_page page;
    ASSERT_EQ(page.page.stashes.size(), 2u);
    const struct {
        const char* args;
        std::string expected;
    } cases[] = {
        {R"({"stash": 0})", page.rev("stash@{0}")},
        {R"({"stash": 1})", page.rev("stash@{1}")},
        {R"({"stash": 1.9})", page.rev("stash@{1}")},
        {R"({"stash": "1"})", page.rev("stash@{1}")},
        {R"({"stash": 2})", "Cannot find a stash with index \"2\""},
        {R"({"stash": -1})", "Cannot find a stash with index \"-1\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(page.go("navigate_to_stash", json(c.args)), c.expected) << c.args;

    // The palette lists the stashes newest first and goes to the one picked.
    step_harness palette = harness_for(page);
    page.posted.clear();
    palette.choose("navigate_to_stash", value::make_object());
    ASSERT_EQ(palette.shown().items.size(), 2u);
    EXPECT_EQ(palette.shown().items[0].text, "On main: newer");
    ASSERT_TRUE(palette.choose_row(1));
    ASSERT_TRUE(palette.ran());
    EXPECT_EQ(ostrel::to_hex(page.payload<browse_messages::navigate_to_commit>().commit),
              page.rev("stash@{1}"));
}

TEST(navigate_in_git, visibility_follows_the_refs_there_are) {
    moving_repository r;
    r.commit("a");
    git_page page(r.repo);
    for (const char* name : {"navigate_to_branch", "navigate_to_tag", "navigate_to_stash"})
        EXPECT_FALSE(page.find(name)->is_visible(value::make_object())) << name;
    EXPECT_TRUE(page.find("navigate_to_commit")->is_visible(value::make_object()));
    r.git({"update-ref", "refs/remotes/origin/main", "main"});
    r.git({"tag", "t", "main"});
    r.repo.write("a", "changed\n");
    r.git({"stash", "push", "-q"});
    page.refresh();
    for (const char* name : {"navigate_to_branch", "navigate_to_tag", "navigate_to_stash"}) {
        EXPECT_TRUE(page.find(name)->is_visible(value::make_object())) << name;
        EXPECT_FALSE(page.find(name)->is_visible(json(R"({"platform": "Other"})"))) << name;
    }
}

// "file_history" selects, through the history search, the commits git log --follow lists for the
// file, across a rename and with a blank in the name.
TEST(file_history_in_git, selects_what_git_log_follow_lists) {
    moving_repository r;
    r.repo.write("old name.txt", "one\ntwo\nthree\n");
    r.git({"add", "-A"});
    r.git({"commit", "-q", "-m", "add"});
    r.commit("other");
    r.git({"mv", "old name.txt", "new name.txt"});
    r.git({"commit", "-q", "-m", "rename"});
    r.repo.write("new name.txt", "one\ntwo\nthree\nfour\n");
    r.git({"commit", "-q", "-a", "-m", "edit"});
    git_page page(r.repo);
    page.posted.clear();
    ASSERT_TRUE(page.run("file_history", json(R"({"path": "new name.txt"})")));
    const std::string query = page.payload<browse_messages::search>().query;
    const test_support::command_output probed = test_support::repo_probe({"log", r.repo.path(), query});
    ASSERT_EQ(probed.exit_code, 0) << probed.err;
    std::string selected;
    for (const std::string& line : test_support::split_lines(probed.out))
        selected += line.substr(0, 40) + "\n";
    EXPECT_EQ(selected,
              r.repo.git({"log", "--follow", "--no-merges", "--format=%H", "HEAD", "--", "new name.txt"}));
    EXPECT_EQ(test_support::split_lines(selected).size(), 3u);
}

// "blame" hands the page the path that git blames: blamed through the repository source at HEAD
// it gives git blame's commit and line for every line.
TEST(blame_in_git, blames_the_path_as_git_does) {
    moving_repository r;
    r.repo.write("src/a b.txt", "one\ntwo\nthree\n");
    r.git({"add", "-A"});
    r.git({"commit", "-q", "-m", "add"});
    r.repo.write("src/a b.txt", "one\n2\nthree\nfour\n");
    r.git({"commit", "-q", "-a", "-m", "edit"});
    git_page page(r.repo);
    page.load_graph();
    page.posted.clear();
    ASSERT_TRUE(page.run("blame", json(R"({"path": "src/a b.txt", "line": "2"})")));
    const auto& asked = page.payload<browse_messages::blame_file>();
    EXPECT_EQ(asked.line, 1);

    bool delivered = false;
    blame_data data;
    const ostrel::object_id head = id_of_hex(r.rev("HEAD"));
    page.harness.source->blame(page.page.subscriptions({}).graph, head, head, asked.path,
                               [&](const operation_result& result, blame_data&& blamed) {
                                   EXPECT_TRUE(result.success) << result.message;
                                   data = std::move(blamed);
                                   delivered = true;
                               });
    ASSERT_TRUE(test_support::pump_until(page.harness.runner, [&] { return delivered; }));
    std::string ours;
    for (size_t i = 0; i + 1 < data.commits.size(); ++i)
        ours += ostrel::to_hex(data.commits[i]) + " " + std::to_string(data.lines[i] + 1) + "\n";
    std::string git;
    for (const std::string& line :
         test_support::split_lines(r.repo.git({"blame", "--line-porcelain", "--", "src/a b.txt"})))
        if (line.size() > 41 && line[40] == ' ' && line.find_first_not_of("0123456789abcdef") == 40)
            git += line.substr(0, 40) + " " + line.substr(41, line.find(' ', 41) - 41) + "\n";
    EXPECT_EQ(ours, git);
    EXPECT_EQ(test_support::split_lines(git).size(), 4u);
}

} // namespace
