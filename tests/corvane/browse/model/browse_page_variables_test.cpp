// The variables the page hands to the commands run from it: paths, the selected commits and HEAD.
#include "corvane/browse/support/page_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using browse_test::id_of;

// Each test sets state on a fixture's page, calls context_variables and checks the map it fills.
// The first varies the selected rows, the second varies HEAD, and the third compares the whole
// map, so a key too many or too few fails there. A commit variable with no commit to name is
// expected as forty zeros, not as a missing key.
const std::string zeros(40, '0');

// Gives forty digits that repeat one byte: 0x12 becomes "1212...", and 0x11 is why the short
// commit in the last test is eight ones.
std::string hex_of(uint8_t byte) {
    return ostrel::to_hex(id_of(byte));
}

TEST(browse_page_variables, selection_and_head_give_the_commit_variables) {
    struct selection_case {
        const char* name;
        // Ranges are half-open: {1, 4} covers rows 1, 2 and 3, so the first commit is 0x11 and the
        // last 0x13. Row -1 is the working directory, which has no commit.
        std::vector<index_set::range> selection;
        std::string commit;
        std::string last_selected;
    };
    // Rows 0..4 hold the commits 0x10..0x14.
    const selection_case cases[] = {
        {"nothing selected", {}, zeros, zeros},
        {"the working-directory row", {{-1, 0}}, zeros, zeros},
        {"one row", {{2, 3}}, hex_of(0x12), hex_of(0x12)},
        {"a range", {{1, 4}}, hex_of(0x11), hex_of(0x13)},
        {"two ranges", {{0, 1}, {3, 5}}, hex_of(0x10), hex_of(0x14)},
        {"past the rows", {{7, 9}}, zeros, zeros},
    };
    for (const selection_case& c : cases) {
        SCOPED_TRACE(c.name);
        browse_test::page_fixture f;
        f.make_history(5);
        f.page.history_selection = index_set(c.selection);
        context_variable_map v;
        context_variables(f.page, v);
        EXPECT_EQ(v["commit"], c.commit);
        EXPECT_EQ(v["last_selected_commit"], c.last_selected);
        EXPECT_EQ(v["short_commit"], c.commit.substr(0, 8));
    }
}

TEST(browse_page_variables, head_is_the_short_ref_name_or_the_detached_commit) {
    struct head_case {
        const char* name;
        ostrel::ref_target head_ref;
        std::string head;
        std::string head_ref_text;
    };
    const head_case cases[] = {
        {"a branch", {true, "refs/heads/main", {}}, "main", "main"},
        {"a branch in a folder", {true, "refs/heads/feature/x", {}}, "feature/x", "feature/x"},
        {"a remote branch", {true, "refs/remotes/origin/main", {}}, "origin/main", "origin/main"},
        {"another ref", {true, "refs/notes/commits", {}}, "refs/notes/commits", "refs/notes/commits"},
        {"detached", {false, "", id_of(0x42)}, hex_of(0x42), "HEAD"},
    };
    for (const head_case& c : cases) {
        SCOPED_TRACE(c.name);
        browse_test::page_fixture f;
        f.page.head_ref = c.head_ref;
        // A symbolic HEAD still gets a commit id, 0x41, which no row expects, so putting the id
        // where the branch name belongs would fail.
        f.page.head = c.head_ref.symbolic ? id_of(0x41) : c.head_ref.id;
        context_variable_map v;
        context_variables(f.page, v);
        EXPECT_EQ(v["head"], c.head);
        EXPECT_EQ(v["head_ref"], c.head_ref_text);
    }
}

TEST(browse_page_variables, paths_are_given_as_they_are_and_earlier_values_are_replaced) {
    browse_test::page_fixture f;
    f.make_history(2);
    f.page.working_dir = "/C/work/repo";
    f.page.git_dir = "/C/work/repo/.git";
    f.page.head_ref = {true, "refs/heads/main", {}};
    f.page.history_selection = index_set({{1, 2}});
    // The map starts with entries to show that the call writes into it without clearing it:
    // "commit" must be overwritten, while "path", which the page does not supply, must stay.
    context_variable_map v{{"commit", "stale"}, {"path", "kept"}};
    context_variables(f.page, v);
    const context_variable_map expected{
        {"working_dir", "/C/work/repo"},
        {"native_working_dir", "/C/work/repo"},
        {"git_dir", "/C/work/repo/.git"},
        {"native_git_dir", "/C/work/repo/.git"},
        {"commit", hex_of(0x11)},
        {"last_selected_commit", hex_of(0x11)},
        {"short_commit", "11111111"},
        {"head", "main"},
        {"head_ref", "main"},
        {"path", "kept"},
    };
    EXPECT_EQ(v, expected);
}

} // namespace
