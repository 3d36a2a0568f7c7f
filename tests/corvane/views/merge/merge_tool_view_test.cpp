// The repository window's merge view: the side labels from the messages git writes, and real
// conflicts made by git merge resolved through the view and saved and staged.
#include "corvane/views/merge/merge_tool_view.h"

#include "core/fs/file.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/diff/merge/merge_container.h"
#include "corvane/diff/support/diff_view_fixture.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/lexed/merge/merge_lines.h"
#include "ostrel/attributes/attribute_values.h"
#include "support/git_fixture.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/loading/syntax_loader.h"
#include "ui/controls/support/fake_window.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace resources_test {
namespace {

using test_support::git_repository;

// The string must outlive only this call's parsing; all of its digits are passed as a begin and
// end pair.
ostrel::object_id id_from(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
}

// git rev-parse ends its output with a line end; keeping the first 40 characters leaves just the
// hex id.
std::string head_of(const git_repository& repo, const std::string& rev) {
    std::string out = repo.git({"rev-parse", rev});
    return out.substr(0, 40);
}

// Binary mode, so that the line ends arrive as they are on disk; the CR LF cases compare them byte
// for byte.
std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// readdir gives names in no fixed order, so they are sorted to be comparable. Hidden entries such
// as .git are included, and a folder that cannot be opened gives an empty list.
std::vector<std::string> folder_entries(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A repository whose branch "side" conflicts with main in lines 2 and 8 of f.txt.
void make_conflict(git_repository& repo, const std::string& nl = "\n") {
    // Every line gets the line end, the last one too, so the files never end in an open line.
    const auto lines = [&](std::vector<std::string> l) {
        std::string t;
        for (const std::string& s : l)
            t += s + nl;
        return t;
    };
    // Keeps a user's own git setting from converting the line ends that a case has chosen.
    repo.git({"config", "core.autocrlf", "false"});
    repo.write("f.txt",
               lines({"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"}));
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("f.txt", lines({"one", "two side", "three", "four", "five", "six", "seven", "eight side",
                               "nine", "ten"}));
    repo.commit_all("side change");
    // The dash returns to the branch checked out before, so the name git gives its first branch
    // does not matter.
    repo.git({"checkout", "-q", "-"});
    repo.write("f.txt", lines({"one", "two main", "three", "four", "five", "six", "seven", "eight main",
                               "nine", "ten"}));
    repo.commit_all("main change");
    // The merge has to stop with an error, since the conflict is what the tests need. This call
    // reports the exit code, where repo.git hands back the output.
    EXPECT_NE(test_support::git(repo.path(), {"merge", "-q", "side"}).exit_code, 0);
}

TEST(merge_tool_labels, ours_names_head_and_its_branch) {
    const ostrel::object_id head = id_from("0123456789abcdef0123456789abcdef01234567");
    // Only the refs/heads/ prefix is dropped, so a branch name with a slash stays whole. The id is
    // cut to its first eight digits.
    EXPECT_EQ(merge_ours_label(head, {true, "refs/heads/feature/x", {}}), "Commit 01234567 on feature/x");
    EXPECT_EQ(merge_ours_label(head, {false, "", head}), "Commit 01234567") << "detached HEAD";
}

// Merge heads supply the ids, and the message adds a branch name only when there is a single head
// and the name's quote is closed. A rebase target wins over a revert text in the message, as the
// case with a commit only shows. A reverted id counts only if something follows it; otherwise the
// label is the bare word. With none of these sources it falls back to "Theirs".
TEST(merge_tool_labels, theirs_from_the_heads_and_the_messages_git_writes) {
    const ostrel::object_id one = id_from("1111111122222222333333334444444455555555");
    const ostrel::object_id two = id_from("aaaaaaaabbbbbbbbccccccccddddddddeeeeeeee");
    const std::string reverted = "fedcba9876543210fedcba9876543210fedcba98";
    const struct {
        const char* name;
        std::vector<ostrel::object_id> heads;
        ostrel::ref_target rebase;
        std::string message;
        std::string label;
    } cases[] = {
        {"merge", {one}, {}, "Merge branch 'topic'\n\n# Conflicts:\n#\tf.txt\n", "Commit 11111111 on topic"},
        {"merge into a named branch",
         {one},
         {},
         "Merge branch 'topic' into main\n",
         "Commit 11111111 on topic"},
        {"merge without a closing quote", {one}, {}, "Merge branch 'topic", "Commit 11111111"},
        {"two merge heads", {one, two}, {}, "Merge branch 'topic'\n", "Commits 11111111, aaaaaaaa"},
        {"octopus", {one, two}, {}, "Merge branches 'a' and 'b'\n", "Commits 11111111, aaaaaaaa"},
        {"revert",
         {},
         {},
         "Revert \"Change\"\n\nThis reverts commit " + reverted + ".\n",
         "Revert of Commit fedcba98"},
        {"revert without a line end",
         {},
         {},
         "Revert \"Change\"\n\nThis reverts commit " + reverted,
         "Revert"},
        {"rebase stop on a branch", {}, {true, "refs/heads/topic", {}}, "Change\n", "topic"},
        {"rebase stop, a commit only",
         {},
         {false, "", one},
         "Revert \"x\"\n\nThis reverts commit " + reverted + "\n",
         "Commit 11111111"},
        {"nothing known", {}, {}, "Change\n", "Theirs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(merge_theirs_label(c.heads, c.rebase, c.message), c.label) << c.name;
}

TEST(merge_tool_labels, the_file_joins_with_one_slash) {
    EXPECT_EQ(merge_tool_file_path("/w", "a/b.txt"), "/w/a/b.txt");
    EXPECT_EQ(merge_tool_file_path("/w/", "a/b.txt"), "/w/a/b.txt");
}

TEST(merge_tool_labels, the_labels_of_a_real_merge_and_revert) {
    git_repository repo;
    make_conflict(repo);
    const std::string merge_message = read_all(repo / ".git/MERGE_MSG");
    const ostrel::object_id side = id_from(head_of(repo, "side"));
    // The message is read and checked against the branch head while the merge is stopped; git
    // writes a different one for the revert below.
    EXPECT_EQ(merge_theirs_label({side}, {}, merge_message),
              "Commit " + head_of(repo, "side").substr(0, 8) + " on side");
    repo.git({"merge", "--abort"});

    repo.write("f.txt", "one\ntwo main again\nthree\nfour\nfive\nsix\nseven\neight main\nnine\nten\n");
    repo.commit_all("again");
    const std::string reverted = head_of(repo, "HEAD~1");
    EXPECT_NE(test_support::git(repo.path(), {"revert", "--no-edit", "HEAD~1"}).exit_code, 0);
    const std::string revert_message = read_all(repo / ".git/MERGE_MSG");
    EXPECT_EQ(merge_theirs_label({}, {}, revert_message), "Revert of Commit " + reverted.substr(0, 8));
}

class merge_tool_git : public diff_view_fixture {
protected:
    // The control is detached from the window before the base fixture takes down what the control
    // was built with.
    void TearDown() override {
        window.set_root_control(nullptr);
        diff_view_fixture::TearDown();
    }

    // The page in merge mode on f.txt with the three sides git left in the index.
    merge_container_control& open(git_repository& repo, uint8_t normalisation, uint8_t eol) {
        // The page is filled by hand with what the view reads: the folder, the file, its line end
        // settings and a finished merge under the file's key.
        page = std::make_unique<browse_page>(discover_page_location(repo.path()), std::vector<std::string>{});
        page->working_dir = repo.path();
        page->merge_tool_file.path = "f.txt";
        page->merge_tool_file.newline_normalisation = normalisation;
        page->merge_tool_file.eol_style = eol;
        auto merge = std::make_shared<lexed_merge>();
        // git keeps the sides of a conflict in index stages: 1 is the common base, 2 is ours and 3
        // is theirs.
        build_merge_lines(*merge, substring(repo.git({"show", ":1:f.txt"})),
                          substring(repo.git({"show", ":2:f.txt"})),
                          substring(repo.git({"show", ":3:f.txt"})), encoding_utf8,
                          environment.syntax_loader->plain_text());
        page->file_merges.push_back({file_merge_key{"f.txt", {}, {}, {}}, merge});
        // Takes the place of the page's message handling. Any git command the view asks for is
        // answered by really staging f.txt, at once, before the kind is recorded. It holds the
        // repository by reference, so the tool must not be used after the repository is gone.
        browse_page_post post = [this, &repo](browse_page_message&& m) {
            if (m.kind() == browse_page_kind<browse_messages::run_git_command>)
                repo.git({"add", "--", "f.txt"});
            posted.push_back(m.kind());
        };
        // The same page fills all five slots, so the view sees a state in which nothing has
        // changed.
        tool = render_merge_tool_body({*page, *page, *page, *page, *page}, &environment, post)->create();
        window.set_root_control(tool.get());
        tool->set_bounds({0, 0, 1200, 600});
        tool->update_layout();
        return static_cast<merge_container_control&>(*tool);
    }
    // Builds the command list afresh for each call, so it reflects the tool's present state. The
    // first command with the name is run with an empty value; false means that the tool does not
    // offer it.
    bool run(const char* name) {
        std::vector<std::unique_ptr<command>> commands;
        tool->create_commands(commands);
        for (auto& c : commands)
            if (std::string(c->name()) == name) {
                c->run(value());
                return true;
            }
        return false;
    }

    // Members are destroyed from the bottom up, so the tool is released before the page and the
    // window.
    fake_window window;
    std::unique_ptr<browse_page> page;
    SP<control> tool;
    std::vector<size_t> posted;
};

TEST_F(merge_tool_git, resolving_and_saving_a_real_conflict_stages_it) {
    // The first two cases keep the line ends the files already have. In the third the files are
    // written with LF while the attribute asks for CR LF, so saving has to follow the attribute.
    const struct {
        const char* name;
        std::string nl;
        std::string attributes;
        uint8_t normalisation;
        uint8_t eol;
    } cases[] = {
        {"LF", "\n", "", 0, 0},
        {"CR LF files", "\r\n", "", 0, 0},
        {"eol=crlf in .gitattributes", "\n", "* text eol=crlf\n",
         uint8_t(ostrel::newline_normalisation::text_set), uint8_t(ostrel::eol_style::crlf)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        git_repository repo;
        if (!c.attributes.empty()) {
            // Committed before the conflict is made, so that both branches carry the attribute.
            repo.write(".gitattributes", c.attributes);
            repo.git({"add", ".gitattributes"});
            repo.git({"commit", "-q", "-m", "attributes"});
        }
        make_conflict(repo, c.nl);
        const std::string path = repo / "f.txt";
        // A mode that a newly created file would not normally get, so that losing it on save shows
        // up.
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        // Lists unmerged entries; without this check an empty list after saving would prove
        // nothing.
        ASSERT_FALSE(repo.git({"ls-files", "-u"}).empty());

        merge_container_control& tool_control = open(repo, c.normalisation, c.eol);
        TextBufferView& merged = tool_control.pane_view(merge_pane::merged);
        ASSERT_EQ(tool_control.status().conflicts, 2u);
        // Both commands act on the first conflict, so it ends up with our line followed by theirs.
        // The second conflict is still open and shows as an empty line. The buffer holds plain LF
        // in all three cases, whatever the files use.
        ASSERT_TRUE(run("use_left_hunk"));
        ASSERT_TRUE(run("use_right_hunk"));
        EXPECT_EQ(merged.buffer().text(),
                  "one\ntwo main\ntwo side\nthree\nfour\nfive\nsix\nseven\n\nnine\nten\n");
        ASSERT_TRUE(run("take_ours"));
        // Undoing take_ours must restore the conflict states along with the text: the first
        // conflict is resolved again by its two hunks and the second is open, which gives 1.
        merged.buffer().undo(&merged);
        EXPECT_EQ(tool_control.status().resolved, 1u);
        // Replaces the first conflict's mixed result too, so the saved file has "two side" and
        // "eight side" and nothing of ours.
        ASSERT_TRUE(run("take_theirs"));
        ASSERT_TRUE(run("save"));

        EXPECT_EQ(repo.git({"ls-files", "-u"}), "") << "staged";
        // The condition covers both comparisons: CR LF is expected when the files used it or when
        // the attribute demands it, so only the first case expects LF.
        const std::string crlf = c.nl == "\r\n" || !c.attributes.empty() ? "\r\n" : "\n";
        std::string expected;
        for (const char* line :
             {"one", "two side", "three", "four", "five", "six", "seven", "eight side", "nine", "ten"})
            expected += std::string(line) + crlf;
        EXPECT_EQ(read_all(path), expected);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // A new inode means that a new file was moved over the old one, which is why the mode and
        // leftover files are checked as well.
        EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
        EXPECT_EQ(after.st_mode & 0777, 0640u) << "the mode is kept";
        std::vector<std::string> entries = folder_entries(repo.path());
        std::vector<std::string> wanted{".git", "f.txt"};
        // Goes between the two other names to match the sorted listing, where .git comes before
        // .gitattributes and both before f.txt.
        if (!c.attributes.empty())
            wanted.insert(wanted.begin() + 1, ".gitattributes");
        EXPECT_EQ(entries, wanted) << "no temporary left";
        // Leaving the view must be the last message, after the command that stages the file.
        EXPECT_EQ(posted.back(), browse_page_kind<browse_messages::navigate_back>)
            << "saved: the view is left";
        // The post callback refers to this round's repository, so the tool is detached and
        // released before the repository is destroyed.
        window.set_root_control(nullptr);
        tool = nullptr;
    }
}

} // namespace
} // namespace resources_test
