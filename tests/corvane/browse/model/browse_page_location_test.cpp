// A browse page finds its repository from any folder inside it, as git does; outside every
// repository it still shows the folder.
#include "corvane/browse/model/browse_page.h"

#include "support/git_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using test_support::git_repository;

// Both paths stay as the text git prints, without the line break, so they compare directly with
// the page's own strings.
struct git_answer {
    std::string git_dir;
    std::string top_level;
};

// What git prints for the folder.
git_answer ask_git(const std::string& folder) {
    // One call answers both questions: rev-parse prints one line per flag in the order given, so
    // the git directory comes first and the top folder second.
    const std::string out =
        test_support::git_ok(folder, {"rev-parse", "--absolute-git-dir", "--show-toplevel"});
    const size_t line_end = out.find('\n');
    git_answer answer;
    answer.git_dir = out.substr(0, line_end);
    answer.top_level = out.substr(line_end + 1);
    // The second line still carries its line break, which would make an otherwise equal path
    // differ.
    while (!answer.top_level.empty() && answer.top_level.back() == '\n')
        answer.top_level.pop_back();
    return answer;
}

// Takes the expected paths from git itself, run in the same folder, so the callers need no paths
// of their own. Whether core.worktree was used is not in git's answer, so the caller has to say.
void expect_as_git(const std::string& folder, bool from_config) {
    SCOPED_TRACE(folder);
    const git_answer expected = ask_git(folder);
    const browse_page page(discover_page_location(folder), {});
    EXPECT_EQ(page.git_dir, expected.git_dir);
    EXPECT_EQ(page.working_dir, expected.top_level);
    EXPECT_EQ(page.worktree_from_config, from_config);
}

TEST(browse_page_location_test, the_top_folder_and_a_subfolder_find_what_git_finds) {
    git_repository repo;
    std::filesystem::create_directories(repo / "src/deep");
    expect_as_git(repo.path(), false);
    expect_as_git(repo / "src/deep", false);
    // A slash at the end must not change either path.
    expect_as_git(repo / "src/deep/", false);
}

// With core.worktree set, the top folder is no longer the one that holds .git, so the working
// directory must come from the config and the page must remember that it did.
TEST(browse_page_location_test, core_worktree_names_the_working_directory) {
    git_repository repo;
    std::filesystem::create_directories(repo.folder() / "tree/sub");
    // Git resolves a relative core.worktree against the git directory, not the current folder:
    // from .git one step up is the repository, and the second leads to the folder around it, where
    // tree was made.
    repo.git({"config", "core.worktree", "../../tree"});
    // Opened from the folder that holds the git directory.
    expect_as_git(repo.path(), true);
    // Names the path outright as well, so the result does not rest on the comparison with git
    // alone.
    EXPECT_EQ(browse_page(discover_page_location(repo.path()), {}).working_dir, repo.folder() / "tree");
}

// In a linked worktree .git is a file that points into the main repository's git directory, so the
// git directory and the top folder lie in different trees.
TEST(browse_page_location_test, a_linked_worktree_finds_its_own_git_directory) {
    git_repository repo;
    repo.write("a.txt", "a\n");
    // The new worktree needs a commit to check out.
    repo.commit_all("first");
    repo.git({"worktree", "add", "-q", repo.folder() / "linked"});
    std::filesystem::create_directories(repo.folder() / "linked/sub");
    expect_as_git(repo.folder() / "linked/sub", false);
}

TEST(browse_page_location_test, a_git_folder_that_holds_no_repository_is_passed_over_as_git_does) {
    git_repository repo;
    // An empty .git folder has no HEAD or object store, so git does not take it for a repository
    // and keeps climbing. From sub and from sub/inner the answer is the outer repository.
    std::filesystem::create_directories(repo / "sub/.git");
    std::filesystem::create_directories(repo / "sub/inner");
    expect_as_git(repo / "sub", false);
    expect_as_git(repo / "sub/inner", false);
}

TEST(browse_page_location_test, a_missing_folder_inside_a_repository_lies_in_no_repository) {
    // git cannot start from a folder that is not there; the page must not open the repository
    // around it instead.
    git_repository repo;
    // Neither gone nor deeper is created. The page then falls back to the folder it was given:
    // that folder is the working directory, and the git directory is the same path with /.git
    // added.
    const std::string missing = repo / "gone/deeper";
    const browse_page page(discover_page_location(missing), {});
    EXPECT_EQ(page.git_dir, missing + "/.git");
    EXPECT_EQ(page.working_dir, missing);
    EXPECT_FALSE(page.worktree_from_config);
}

// Unlike an empty .git folder, a .git file whose target is missing ends the search: the outer
// repository must not be opened in its place.
TEST(browse_page_location_test, a_git_file_that_leads_nowhere_is_no_repository) {
    git_repository repo;
    std::filesystem::create_directories(repo / "broken");
    repo.write("broken/.git", "gitdir: ../nowhere\n");
    // Shows that git itself fails here, which is what justifies the fallback paths expected below.
    EXPECT_NE(test_support::git(repo / "broken", {"rev-parse", "--absolute-git-dir"}).exit_code, 0);
    const browse_page page(discover_page_location(repo / "broken"), {});
    EXPECT_EQ(page.git_dir, repo / "broken/.git");
    EXPECT_EQ(page.working_dir, repo / "broken");
}

TEST(browse_page_location_test, a_folder_outside_every_repository_still_makes_a_page) {
    test_support::temp_dir folder;
    // Guards the setup: if the temporary directory lay inside some repository, the page would
    // rightly find that one and the checks below would mean nothing.
    EXPECT_NE(test_support::git(folder.path(), {"rev-parse", "--absolute-git-dir"}).exit_code, 0);
    const browse_page page(discover_page_location(folder.path()), {"kept"});
    EXPECT_EQ(page.git_dir, folder.path() + "/.git");
    EXPECT_EQ(page.working_dir, folder.path());
    EXPECT_FALSE(page.worktree_from_config);
    // The second constructor argument is handed through even when no repository is found.
    EXPECT_EQ(page.previous_commit_messages, std::vector<std::string>{"kept"});
}

TEST(browse_page_location_test, a_new_page_starts_from_its_defaults) {
    // An empty folder name is accepted too and leaves the working directory empty.
    const browse_page page(discover_page_location(std::string()), {});
    EXPECT_EQ(page.working_dir, "");
    EXPECT_EQ(page.side_bar_tab, side_bar_tab_kind::history);
    EXPECT_TRUE(page.side_bar_visible);
    EXPECT_TRUE(page.locations_as_column);
    EXPECT_TRUE(page.resize_commit_sections);
    // The two histories start differently: the full one collapses merges, the filtered one shows
    // them.
    EXPECT_TRUE(page.history.collapse_merges);
    EXPECT_FALSE(page.filtered_history.collapse_merges);
    // No section with index -1 stands for the overview, the same value the file tab walk starts
    // from and returns to.
    EXPECT_EQ(page.details_view, (file_selection_target{section_none, -1}));
    EXPECT_EQ(page.user_name_level, 4);
    ASSERT_TRUE(page.repository_config);
    const locked_graph graph = page.lock_graph();
    // The result is used without a null check: even a brand-new graph must have an entry for the
    // zero id, and that entry must already count as loaded.
    EXPECT_TRUE(graph.find_commit(ostrel::object_id{})->is_loaded());
}

} // namespace
