// Blame line attribution over in-memory histories: linear edits, renames, merges, the trailing
// empty line, cancellation and targets the walk does not meet.
#include "ostrel/blame/blame.h"
#include "ostrel/support/blame_test_history.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace ostrel;
using blame_test::memory_history;

struct blamed_line {
    object_id commit;
    uint64_t line;
    bool operator==(const blamed_line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const blamed_line& b) {
    return out << to_short_hex(b.commit) << ":" << b.line;
}

// The blamed commits; an error fails the test.
std::vector<object_id> blamed(result<std::vector<object_id>> found) {
    EXPECT_TRUE(found.ok()) << found.error().message;
    return found.ok() ? found.release_value() : std::vector<object_id>{};
}

std::vector<blamed_line> blame(memory_history& history, const object_id& start, const object_id& target,
                               const char* path, std::string* target_path = nullptr) {
    std::vector<uint64_t> numbers;
    const std::vector<object_id> commits =
        blamed(blame_lines(history, start, target, path, nullptr, target_path, numbers));
    EXPECT_EQ(commits.size(), numbers.size());
    std::vector<blamed_line> result;
    for (size_t i = 0; i < commits.size() && i < numbers.size(); ++i)
        result.push_back({commits[i], numbers[i]});
    return result;
}

TEST(blame, a_file_never_changed_since_it_was_added_belongs_to_the_adding_commit) {
    memory_history h;
    const object_id c1 = h.commit("c1", {}, {{"other", "x\n"}});
    const object_id c2 = h.commit("c2", {c1}, {{"other", "x\n"}, {"f", "a\nb"}});
    const object_id c3 = h.commit("c3", {c2}, {{"other", "y\n"}, {"f", "a\nb"}});
    EXPECT_EQ(blame(h, c3, c3, "f"), (std::vector<blamed_line>{{c2, 0}, {c2, 1}}));
}

TEST(blame, linear_edits_name_the_commit_that_wrote_each_line) {
    memory_history h;
    const object_id c1 = h.commit("c1", {}, {{"f", "one\ntwo\nthree\n"}});
    const object_id c2 = h.commit("c2", {c1}, {{"f", "one\nTWO\nthree\nfour\n"}});
    const object_id c3 = h.commit("c3", {c2}, {{"f", "zero\none\nTWO\nfour\n"}});
    std::string path;
    // A text ending in a line feed has an empty last entry, owned by the commit that holds it.
    EXPECT_EQ(blame(h, c3, c3, "f", &path),
              (std::vector<blamed_line>{{c3, 0}, {c1, 0}, {c2, 1}, {c2, 3}, {c1, 3}}));
    EXPECT_EQ(path, "f");
    // The same file seen at an older target, walking from the newest commit.
    EXPECT_EQ(blame(h, c3, c2, "f"), (std::vector<blamed_line>{{c1, 0}, {c2, 1}, {c1, 2}, {c2, 3}, {c1, 3}}));
}

TEST(blame, follows_a_file_across_renames_with_the_old_path_for_old_lines) {
    memory_history h;
    const object_id c1 = h.commit("c1", {}, {{"old/name.txt", "a\nb\nc\n"}});
    const object_id c2 = h.commit("c2", {c1}, {{"old/name.txt", "a\nB\nc\n"}});
    // Moved and edited in one commit: the rename pairs them by similarity.
    h.rename_hint("old/name.txt", "new/name.txt");
    const object_id c3 = h.commit("c3", {c2}, {{"new/name.txt", "a\nB\nc\nd\n"}});
    // Moved unchanged: paired by content.
    const object_id c4 = h.commit("c4", {c3}, {{"final.txt", "a\nB\nc\nd\n"}});
    std::string path;
    EXPECT_EQ(blame(h, c4, c4, "final.txt", &path),
              (std::vector<blamed_line>{{c1, 0}, {c2, 1}, {c1, 2}, {c3, 3}, {c1, 3}}));
    EXPECT_EQ(path, "final.txt");

    std::vector<uint64_t> numbers;
    std::vector<std::string> line_paths;
    blamed(blame_lines(h, c4, c4, "final.txt", nullptr, nullptr, numbers, &line_paths));
    EXPECT_EQ(line_paths, (std::vector<std::string>{"old/name.txt", "old/name.txt", "old/name.txt",
                                                    "new/name.txt", "old/name.txt"}));

    std::string old_path;
    object_data blob;
    blamed(blame_lines(h, c4, c2, "final.txt", &blob, &old_path, numbers));
    EXPECT_EQ(old_path, "old/name.txt");
    EXPECT_EQ(blob.content->bytes().to_string(), "a\nB\nc\n");
}

TEST(blame, in_a_merge_a_changed_line_belongs_to_its_side_and_shared_lines_to_the_first_parent) {
    memory_history h;
    const object_id base = h.commit("base", {}, {{"f", "1\n2\n3\n4\n5\n"}});
    const object_id left = h.commit("left", {base}, {{"f", "1\nL\n3\n4\n5\n"}});
    const object_id right = h.commit("right", {base}, {{"f", "1\n2\n3\n4\nR\n"}});
    const object_id merge = h.commit("merge", {left, right}, {{"f", "1\nL\n3\n4\nR\n"}});
    EXPECT_EQ(blame(h, merge, merge, "f"),
              (std::vector<blamed_line>{{base, 0}, {left, 1}, {base, 2}, {base, 3}, {right, 4}, {base, 5}}));

    // Both sides add the same line independently and the merge adds its own: the first parent wins,
    // as in git.
    memory_history twin;
    const object_id b = twin.commit("b", {}, {{"f", "x\n"}});
    const object_id p1 = twin.commit("p1", {b}, {{"f", "x\nsame\n"}, {"p", "1\n"}});
    const object_id p2 = twin.commit("p2", {b}, {{"f", "x\nsame\n"}, {"p", "2\n"}});
    const object_id m = twin.commit("m", {p1, p2}, {{"f", "x\nsame\nm\n"}, {"p", "3\n"}});
    EXPECT_EQ(blame(twin, m, m, "f"), (std::vector<blamed_line>{{b, 0}, {p1, 1}, {m, 2}, {b, 1}}));
    // A merge whose file equals its parents' folds into its first parent once it is the target.
    const object_id folded = twin.commit("folded", {p1, p2}, {{"f", "x\nsame\n"}, {"p", "4\n"}});
    EXPECT_EQ(blame(twin, folded, folded, "f"), (std::vector<blamed_line>{{b, 0}, {p1, 1}, {b, 1}}));
}

TEST(blame, a_merge_that_left_the_file_alone_is_skipped) {
    memory_history h;
    const object_id base = h.commit("base", {}, {{"f", "a\n"}});
    const object_id side = h.commit("side", {base}, {{"f", "a\n"}, {"g", "other\n"}});
    const object_id main = h.commit("main", {base}, {{"f", "a\nb\n"}});
    const object_id merge = h.commit("merge", {main, side}, {{"f", "a\nb\n"}, {"g", "other\n"}});
    const object_id after = h.commit("after", {merge}, {{"f", "a\nb\n"}, {"g", "changed\n"}});
    EXPECT_EQ(blame(h, after, after, "f"), (std::vector<blamed_line>{{base, 0}, {main, 1}, {base, 1}}));
}

TEST(blame, cancelling_or_missing_the_target_gives_nothing_and_leaves_the_outputs) {
    memory_history h;
    const object_id c1 = h.commit("c1", {}, {{"f", "a\n"}});
    const object_id c2 = h.commit("c2", {c1}, {{"f", "a\nb\n"}});
    const object_id elsewhere = h.commit("elsewhere", {}, {{"f", "z\n"}});

    std::vector<uint64_t> numbers = {7};
    std::string path = "untouched";
    EXPECT_TRUE(blamed(blame_lines(h, c2, elsewhere, "f", nullptr, &path, numbers)).empty());
    EXPECT_EQ(numbers, std::vector<uint64_t>{7});
    EXPECT_EQ(path, "untouched");

    h.cancel_after(1);
    EXPECT_TRUE(blamed(blame_lines(h, c2, c2, "f", nullptr, &path, numbers)).empty());
    EXPECT_EQ(path, "untouched");

    memory_history unreadable;
    EXPECT_TRUE(blame(unreadable, c2, c2, "f").empty());
}

// A parent that is not there (beyond a shallow clone's end) is absence; a damaged commit or blob
// ends the walk with its error instead of crediting the lines elsewhere.
TEST(blame, absent_objects_are_absence_and_damaged_ones_stop_the_walk) {
    memory_history h;
    const object_id beyond = memory_history::id_of("not in this clone");
    const object_id c1 = h.commit("c1", {beyond}, {{"f", "a\nb\n"}});
    const object_id c2 = h.commit("c2", {c1}, {{"f", "a\nB\n"}});
    EXPECT_EQ(blame(h, c2, c2, "f"), (std::vector<blamed_line>{{c1, 0}, {c2, 1}, {c1, 2}}));

    const struct {
        const char* name;
        object_id damaged;
        const char* message;
    } cases[] = {
        {"old blob", memory_history::id_of("a\nb\n"), "Invalid delta data"},
        {"old commit", c1, "Invalid commit"},
    };
    for (const auto& c : cases) {
        memory_history damaged = h;
        damaged.damage(c.damaged);
        std::vector<uint64_t> numbers;
        const auto found = blame_lines(damaged, c2, c2, "f", nullptr, nullptr, numbers);
        ASSERT_FALSE(found.ok()) << c.name;
        EXPECT_EQ(found.error().kind, error_kind::malformed) << c.name;
        EXPECT_EQ(found.error().message, c.message) << c.name;
    }
}

// The walk reads a commit only while it holds lines still to explain: once a rewrite explains
// them all, the history behind the rewrite is not read (git does not read it either), and a side
// branch is entered only as far as its lines go.
TEST(blame, history_behind_the_last_origin_is_not_read) {
    memory_history h;
    const object_id c1 = h.commit("c1", {}, {{"f", "a"}});
    const object_id c2 = h.commit("c2", {c1}, {{"f", "b"}});
    const object_id c3 = h.commit("c3", {c2}, {{"f", "x\ny"}});
    const object_id c4 = h.commit("c4", {c3}, {{"f", "x\ny"}, {"g", "other\n"}});
    h.damage(c1);
    EXPECT_EQ(blame(h, c4, c4, "f"), (std::vector<blamed_line>{{c3, 0}, {c3, 1}}));

    memory_history branched;
    const object_id base = branched.commit("base", {}, {{"f", "1\n2\n3\n"}});
    const object_id older = branched.commit("older", {base}, {{"f", "1\n2\n3\nolder\n"}});
    const object_id early = branched.commit("early", {older}, {{"f", "1\n2\n3\nearly\n"}});
    const object_id side = branched.commit("side", {early}, {{"f", "1\nS\n3\nearly\n"}});
    const object_id main = branched.commit("main", {base}, {{"f", "1\n2\n3\nmain\n"}});
    const object_id merge = branched.commit("merge", {main, side}, {{"f", "1\nS\n3\nmain\n"}});
    // Only the changed line came from the side: its commit is compared with its parent, and
    // nothing of the side before that is read.
    branched.damage(older);
    EXPECT_EQ(blame(branched, merge, merge, "f"),
              (std::vector<blamed_line>{{base, 0}, {side, 1}, {base, 2}, {main, 3}, {base, 3}}));
}

TEST(blame, counts_lines_as_line_feeds_plus_one) {
    EXPECT_EQ(blame_line_count(""), 1u);
    EXPECT_EQ(blame_line_count("a"), 1u);
    EXPECT_EQ(blame_line_count("a\n"), 2u);
    EXPECT_EQ(blame_line_count("a\nb"), 2u);
}

} // namespace

namespace {

TEST(blame, followed_path_filter_keeps_deletions_directories_and_additions_on_the_way) {
    const uint8_t id[20] = {1};
    auto entry = [&](const char* name, uint16_t mode) {
        return ostrel::tree_entry{id, name, std::strlen(name), mode};
    };
    const ostrel::tree_entry file = entry("file.txt", ostrel::git_mode::file);
    const ostrel::tree_entry dir = entry("src", ostrel::git_mode::directory);
    const ostrel::tree_entry named = entry("name.txt", ostrel::git_mode::file);
    const ostrel::tree_entry other = entry("other.txt", ostrel::git_mode::file);
    const ostrel::tree_entry prefix_only = entry("na", ostrel::git_mode::file);
    struct row {
        const char* name;
        const char* prefix;
        const ostrel::tree_entry* old_entry;
        const ostrel::tree_entry* new_entry;
        bool expected;
    } const rows[] = {
        {"deleted anywhere", "elsewhere/", &file, nullptr, true},
        {"changed directory is entered", "", &dir, &dir, true},
        {"file changed in place is skipped", "src/", &named, &named, false},
        {"added on the followed path", "src/", nullptr, &named, true},
        {"added directory on the way", "", nullptr, &dir, true},
        {"added elsewhere", "src/", nullptr, &other, false},
        {"a byte prefix is enough", "src/", nullptr, &prefix_only, true},
        {"added under another directory", "lib/", nullptr, &named, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(ostrel::accepts_followed_path_entry(r.prefix, r.old_entry, r.new_entry, "src/name.txt"),
                  r.expected)
            << r.name;
}

} // namespace
