// Ref names and kinds, ref ordering and hashing, and the packed-refs and reflog readers.
#include "ostrel/refs/refs.h"

#include "core/base/log.h"
#include "core/memory/atom_table.h"

#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace ostrel;

namespace {

// Checks how ref names are parsed, ordered and hashed, then runs the packed-refs and reflog
// readers on text built in memory. Names in the results are interned in an atom_table, so each
// such test keeps its table in scope beside them. names_of turns a list into one string, which
// lets a single comparison cover names, ids and order. The last test asks git about the same
// names, so a git command must be available.
const std::string ref_id_a = "1111111111111111111111111111111111111111";
const std::string ref_id_b = "2222222222222222222222222222222222222222";

object_id ref_target_id(const std::string& hex) {
    return object_id_from_hex(hex.data(), hex.data() + hex.size());
}

// Two digits are enough to tell the test ids apart: "11" for ref_id_a and "22" for ref_id_b. A
// blank follows each item, the last one included.
std::string names_of(const std::vector<ref_entry>& list) {
    std::string out;
    for (const ref_entry& e : list)
        out += e.name.to_string() + "=" + to_hex(e.id).substr(0, 2) + " ";
    return out;
}

} // namespace

TEST(parse_ref, classifies_full_names) {
    struct ref_case {
        const char* full;
        ref_kind kind;
        const char* short_name;
        // What full_name() gives back, which is not always the input: a ref of kind other gives an
        // empty string, and a stash ends in a slash even when the input had none.
        const char* full_again;
    };
    // A prefix counts only with its slash: "refs/heads/" is a branch with an empty name, while
    // "refs/heads" is other and keeps its whole text as the name. The stash is accepted with or
    // without a final slash, but not with anything after it.
    const ref_case cases[] = {
        {"refs/heads/main", ref_kind::local_branch, "main", "refs/heads/main"},
        {"refs/heads/", ref_kind::local_branch, "", "refs/heads/"},
        {"refs/heads", ref_kind::other, "refs/heads", ""},
        {"refs/remotes/origin/x", ref_kind::remote_branch, "origin/x", "refs/remotes/origin/x"},
        {"refs/tags/v1", ref_kind::tag, "v1", "refs/tags/v1"},
        {"refs/stash", ref_kind::stash, "", "refs/stash/"},
        {"refs/stash/", ref_kind::stash, "", "refs/stash/"},
        {"refs/stash/x", ref_kind::other, "refs/stash/x", ""},
        {"refs/notes/commits", ref_kind::other, "refs/notes/commits", ""},
        {"HEAD", ref_kind::other, "HEAD", ""},
    };
    for (const ref_case& c : cases) {
        // The parsed name is a view into this string, so the string has to outlive ref.
        const std::string text = c.full;
        const parsed_ref ref = parse_ref(text);
        EXPECT_EQ(ref.kind, c.kind) << c.full;
        EXPECT_EQ(ref.name.to_string(), c.short_name) << c.full;
        EXPECT_EQ(ref.full_name(), c.full_again) << c.full;
        const owning_parsed_ref owned = ref.to_owning();
        EXPECT_EQ(owned.full_name(), c.full_again) << c.full;
        // The view and the owning form of one ref must hash alike, or a lookup with one would miss
        // an entry stored under the other.
        EXPECT_EQ(hash_parsed_ref(ref), hash_owning_parsed_ref(owned)) << c.full;
    }
    const std::string stash = "refs/stash";
    // The stash has an empty name, but it still points to the end of the input and is not null.
    EXPECT_EQ(parse_ref(stash).name.begin, stash.data() + stash.size());
    // Both short names are "x", so the kind must be part of the hash.
    EXPECT_NE(hash_parsed_ref(parse_ref("refs/heads/x")), hash_parsed_ref(parse_ref("refs/tags/x")));
}

TEST(ref_less, orders_names_naturally_then_ids) {
    atom_table names;
    // Plain byte order would put "v10" before "v2". Natural order compares digit runs as numbers,
    // 2 before 10, and the two "v2" entries are then ordered by id, 11 before 22.
    std::vector<ref_entry> list = {
        {names.intern("v10")->text(), ref_target_id(ref_id_a)},
        {names.intern("v2")->text(), ref_target_id(ref_id_b)},
        {names.intern("v2")->text(), ref_target_id(ref_id_a)},
    };
    std::sort(list.begin(), list.end(), ref_less);
    EXPECT_EQ(names_of(list), "v2=11 v2=22 v10=11 ");
    EXPECT_TRUE(ref_entry_equal(list[0], ref_entry{names.intern("v2")->text(), ref_target_id(ref_id_a)}));
    EXPECT_FALSE(ref_entry_equal(list[0], list[1]));
}

namespace {

// Registers its own address for as long as it lives. The destructor must take it back, or the log
// would go on calling a destroyed object.
struct collected_log : log_listener {
    std::vector<std::string> lines;
    collected_log() { register_log_listener(this); }
    ~collected_log() override { unregister_log_listener(this); }
    // Copies the text, so the collected lines do not depend on the caller's buffer.
    void on_log(const source_location&, const char* text) override { lines.emplace_back(text); }
};

} // namespace

TEST(parse_packed_refs, reads_the_three_kinds_in_file_order) {
    collected_log log;
    atom_table names;
    // The "^" line holds the commit behind the tag above it; v1 must keep its own id, 11, and not
    // take 22. The malformed lines near the end have no blank, an id that is too short, and 39
    // digits followed by a "g". Good lines stand on both sides of them, which shows that a bad
    // line does not stop the reader.
    const std::string text = "# pack-refs with: peeled fully-peeled sorted \n" + ref_id_a +
                             " refs/tags/v1\n^" + ref_id_b + "\n" + ref_id_b + " refs/heads/main\n" +
                             ref_id_a + " refs/remotes/origin/main\n" + ref_id_b + " refs/heads/alpha\n" +
                             ref_id_a + " refs/stash\n" + ref_id_a + " refs/notes/commits\n" +
                             "no-blank-here\n" + "xyz refs/heads/short-id\n" + ref_id_a.substr(0, 39) +
                             "g refs/tags/bad-digit\n" + ref_id_a + " refs/heads/last-without-lf";
    const packed_refs refs = parse_packed_refs(text, names);
    // Lines without a valid id are skipped as git skips them, never taken with a zero id.
    EXPECT_EQ(names_of(refs.local_branches), "main=22 alpha=22 last-without-lf=11 ");
    EXPECT_EQ(names_of(refs.remote_branches), "origin/main=11 ");
    EXPECT_EQ(names_of(refs.tags), "v1=11 ");
    // Only the unknown kind is logged; a packed stash is dropped quietly.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Unknown refs form in packed-refs: refs/notes/commits"});
}

TEST(parse_packed_refs, stops_at_an_empty_line_and_needs_a_line_end) {
    atom_table names;
    // A text without a single line end gives nothing, although the test above accepts an
    // unfinished last line after complete ones.
    const packed_refs one_line = parse_packed_refs(ref_id_a + " refs/heads/main", names);
    EXPECT_TRUE(one_line.local_branches.empty());
    // The blank line ends the reading, so "b" is lost; a blank first line below leaves no refs at
    // all.
    const packed_refs cut =
        parse_packed_refs(ref_id_a + " refs/heads/a\n\n" + ref_id_a + " refs/heads/b\n", names);
    EXPECT_EQ(names_of(cut.local_branches), "a=11 ");
    EXPECT_TRUE(parse_packed_refs("\n" + ref_id_a + " refs/heads/a\n", names).local_branches.empty());
    // A CR before the line end makes a name git's rules refuse: the line is skipped.
    const packed_refs crlf = parse_packed_refs(ref_id_a + " refs/heads/a\r\n", names);
    EXPECT_TRUE(crlf.local_branches.empty());
    EXPECT_TRUE(parse_packed_refs(substring(), names).local_branches.empty());
}

TEST(parse_reflog, reads_lines_all_or_nothing) {
    atom_table names;
    const std::string line1 =
        ref_id_a + " " + ref_id_b + " A U Thor <a@b.c> 1700000000 +0100\tcommit (initial): first\n";
    const std::string line2 =
        ref_id_b + " " + ref_id_a + " A U Thor <a@b.c> 1700000100 -0130\tcheckout: moving\r\n";
    const std::string no_tab = ref_id_b + " " + ref_id_a + " N <e> 5 +0000\n";
    // Here an empty line is passed over, unlike in packed-refs: both lines around it and the one
    // without a tab give three entries.
    const auto entries = parse_reflog(line1 + "\n" + line2 + no_tab, names);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].old_id, ref_target_id(ref_id_a));
    EXPECT_EQ(entries[0].new_id, ref_target_id(ref_id_b));
    EXPECT_EQ(entries[0].name->text().to_string(), "A U Thor");
    EXPECT_EQ(entries[0].email->text().to_string(), "a@b.c");
    // Compares pointers: equal names share one atom.
    EXPECT_EQ(entries[0].name, entries[1].name) << "names are interned once";
    EXPECT_EQ(entries[0].time, 1700000000);
    EXPECT_EQ(entries[0].tz_offset, 60);
    EXPECT_EQ(entries[0].message, "commit (initial): first");
    // -0130 becomes -(60 + 30) = -90.
    EXPECT_EQ(entries[1].tz_offset, -90);
    // Only the LF ends a line, so a CR before it stays in the message.
    EXPECT_EQ(entries[1].message, "checkout: moving\r");
    EXPECT_EQ(entries[2].message, "");

    // 40 + 1 + 39 + 1 + 1 = 82 characters, as long as the shortest valid line, so a length check
    // alone would accept it.
    const std::string short_line = ref_id_a + " " + ref_id_b.substr(0, 39) + " \n";
    ASSERT_EQ(short_line.size(), 82u);
    // One bad line discards the three good ones before it; a caller gets the complete log or
    // nothing.
    EXPECT_TRUE(parse_reflog(line1 + line1 + line1 + short_line, names).empty());

    // Two ids, each followed by a blank, are the least that is read: 40 + 1 + 40 + 1 = 82. The
    // person is then empty and the time 0, and no line end is needed.
    const std::string bare = ref_id_a + " " + ref_id_b + " ";
    ASSERT_EQ(bare.size(), 82u);
    const auto minimal = parse_reflog(bare, names);
    ASSERT_EQ(minimal.size(), 1u);
    EXPECT_EQ(minimal[0].name->text().to_string(), "");
    EXPECT_EQ(minimal[0].time, 0);
    EXPECT_TRUE(parse_reflog("", names).empty());
    // The ids have the right length, but an "x" stands where the blank between them belongs.
    EXPECT_TRUE(parse_reflog(ref_id_a + "x" + ref_id_b + " N <e> 1 +0000\n", names).empty());
}

TEST(ref_names, follow_gits_rules) {
    struct name_case {
        const char* name;
        bool valid;
    };
    // Without --allow-onelevel git would refuse a name that has no slash, such as "HEAD". With it,
    // "@" is still refused, by a rule of its own.
    for (const name_case& c : {name_case{"refs/heads/main", true},
                               name_case{"refs/heads/feature/x-1.2", true},
                               name_case{"refs/tags/v1@2", true},
                               name_case{"HEAD", true},
                               name_case{"refs/heads/a..b", false},
                               name_case{"refs/heads/a\r", false},
                               name_case{"refs/heads/a b", false},
                               name_case{"refs/heads/.hidden", false},
                               name_case{"refs/heads/x.lock", false},
                               name_case{"refs/heads/a//b", false},
                               name_case{"refs/heads/a/", false},
                               name_case{"refs/heads/a.", false},
                               name_case{"refs/heads/a@{1}", false},
                               name_case{"@", false},
                               name_case{"refs/heads/a~1", false},
                               name_case{"refs/heads/a^", false},
                               name_case{"refs/heads/a:b", false},
                               name_case{"refs/heads/a?", false},
                               name_case{"refs/heads/a*", false},
                               name_case{"refs/heads/a[", false},
                               name_case{"refs/heads/a\\b", false},
                               name_case{"refs/heads/\x7f", false},
                               name_case{"", false},
                               name_case{"/refs/heads/a", false}}) {
        EXPECT_EQ(is_valid_ref_name(substring(c.name)), c.valid) << c.name;
        // git agrees.
        const bool git_valid =
            test_support::git("", {"check-ref-format", "--allow-onelevel", c.name}).exit_code == 0;
        EXPECT_EQ(git_valid, c.valid) << c.name;
    }
}
