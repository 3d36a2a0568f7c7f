// Commit, tag and tree parsing on objects git wrote and on damaged ones; packed times.
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/packed_time.h"
#include "ostrel/objects/signature.h"
#include "ostrel/objects/tag_parser.h"
#include "ostrel/objects/tree_parser.h"

#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace ostrel;
using test_support::git_ok;
using test_support::temp_dir;
using test_support::write_file;

namespace {

std::string str(substring view) {
    return view.to_string();
}
// The line holding a single blank belongs to the signature, since a header value continues on
// lines that begin with a blank. Only the truly empty line further down ends the header. The extra
// header after the signature shows where the signature has to stop.
const char signed_commit_text[] = "tree 4b825dc642cb6eb9a060e54bf8d69288fbee4904\n"
                                  "author A U Thor <a@example.com> 1700000000 +0100\n"
                                  "committer C O Mitter <c@example.com> 1700000100 -0700\n"
                                  "gpgsig -----BEGIN PGP SIGNATURE-----\n"
                                  " \n"
                                  " iQEzBAABCAAdFiEE\n"
                                  " =abcd\n"
                                  " -----END PGP SIGNATURE-----\n"
                                  "extra-header some value\n"
                                  " continued\n"
                                  "\n"
                                  "Signed subject\n\nBody line\n";

} // namespace

TEST(commit_parser, reads_commits_git_wrote) {
    temp_dir dir;
    const std::string repo = dir / "repo";
    git_ok(dir.path(), {"init", "-q", "repo"});
    // Commits one new file named name and returns the commit's id. The cut to 40 characters drops
    // the line feed that git prints after it.
    auto commit_with = [&](const std::string& name) {
        write_file(repo + "/" + name, name + "\n");
        git_ok(repo, {"add", name});
        git_ok(repo, {"commit", "-q", "-m", "subject " + name + "\n\nbody of " + name});
        return git_ok(repo, {"rev-parse", "HEAD"}).substr(0, 40);
    };
    const std::string root = commit_with("a");
    // Both branches start at the root commit and get one commit apiece, and main gets its own as
    // well. The three tips therefore diverge, and the merge has to record three parents instead of
    // moving main forward.
    git_ok(repo, {"branch", "b1"});
    git_ok(repo, {"branch", "b2"});
    git_ok(repo, {"checkout", "-q", "b1"});
    const std::string p1 = commit_with("b");
    git_ok(repo, {"checkout", "-q", "b2"});
    const std::string p2 = commit_with("c");
    // This needs main to be the initial branch of the repository, which the init call above leaves
    // to git's configuration.
    git_ok(repo, {"checkout", "-q", "main"});
    const std::string p0 = commit_with("d");
    git_ok(repo, {"merge", "-q", "-m", "octopus", "b1", "b2"});
    const std::string octopus = git_ok(repo, {"rev-parse", "HEAD"}).substr(0, 40);
    // hash-object stores the text unchanged as a commit, so no signing key is needed. The tree it
    // names is git's well-known empty tree, which git can resolve without a stored object.
    const std::string signed_id =
        git_ok(repo, {"hash-object", "-t", "commit", "-w", "--stdin"}, signed_commit_text).substr(0, 40);

    for (const std::string& id : {root, p0, octopus, signed_id}) {
        // raw stays a named variable while parsed is in use, because the author, committer and
        // message are substring views.
        const std::string raw = git_ok(repo, {"cat-file", "commit", id});
        const commit parsed = parse_commit(substring(raw));
        ASSERT_TRUE(parsed.valid) << id;
        EXPECT_EQ(to_hex(parsed.tree), git_ok(repo, {"rev-parse", id + "^{tree}"}).substr(0, 40));
        std::string parents;
        for (uint64_t i = 0; i < parsed.parent_count(); ++i)
            parents += (i ? " " : "") + to_hex(parsed.parent(i));
        const signature author = parse_signature(parsed.author);
        const signature committer = parse_signature(parsed.committer);
        // Lays the parsed fields out exactly as the --format string below does: parents split by
        // blanks, author, committer and subject on a line apiece. For the root commit the first
        // line is empty. The last line feed is the one git log prints after the entry.
        const std::string seen = parents + "\n" + str(author.name) + "|" + str(author.email) + "|" +
                                 std::to_string(author.seconds) + "\n" + str(committer.name) + "|" +
                                 std::to_string(committer.seconds) + "\n" + str(first_line(parsed.message)) +
                                 "\n";
        EXPECT_EQ(seen, git_ok(repo, {"log", "-1", "--format=%P%n%an|%ae|%at%n%cn|%ct%n%s", id}));
        // git log prints a line feed after the message, so its output is cut to the parsed length
        // before the two are compared.
        EXPECT_EQ(str(parsed.message),
                  git_ok(repo, {"log", "-1", "--format=%B", id}).substr(0, parsed.message.length()));
    }

    const std::string octopus_raw = git_ok(repo, {"cat-file", "commit", octopus});
    const commit merge = parse_commit(substring(octopus_raw));
    // The order matters: first the commit that was checked out at the merge, then the merged
    // branches in the order they were given.
    ASSERT_EQ(merge.parent_count(), 3u);
    EXPECT_EQ(to_hex(merge.parent(0)), p0);
    EXPECT_EQ(to_hex(merge.parent(1)), p1);
    EXPECT_EQ(to_hex(merge.parent(2)), p2);
    // Reading the last parent through a copy shows that copying a commit carries the whole parent
    // list, not just its start.
    const commit copy = merge;
    EXPECT_EQ(to_hex(copy.parent(2)), p2);

    // The signature runs from after the key's blank to before its last line feed. The blanks that
    // open the continuation lines stay in the value, so a caller who needs the armored text has to
    // take them out.
    const commit signed_commit = parse_commit(substring(signed_commit_text));
    EXPECT_EQ(str(signed_commit.signature), "-----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n =abcd\n"
                                            " -----END PGP SIGNATURE-----");
    // The offset is in signed minutes: -0700 is -(7 * 60) = -420.
    EXPECT_EQ(parse_signature(signed_commit.committer).offset_minutes, -420);
    EXPECT_EQ(str(signed_commit.message), "Signed subject\n\nBody line\n");
    EXPECT_EQ(parse_commit(substring(git_ok(repo, {"cat-file", "commit", root}))).parent_count(), 0u);
}

TEST(commit_parser, follows_the_header_rules_on_odd_commits) {
    // Two different ids, so that the result tells which of two tree lines was used.
    const std::string tree1(40, 'a'), tree2(40, 'b');
    struct test_case {
        std::string text;
        bool valid;
        std::string tree;
        std::string parents; // first digit of each parent id, '0' for a zero id
        std::string message;
    };
    // A commit is invalid when a header line lacks its blank or its line feed. Missing headers,
    // unknown keys and malformed ids are accepted. A parent with 39 digits still takes its place
    // in the list as a zero id, so the next parent stays at index 1 and the parents read "0d".
    const test_case cases[] = {
        {"", true, "", "", ""},
        {"tree " + tree1 + "\ntree " + tree2 + "\n\nm", true, tree1, "", "m"}, // only the first tree line
        {"tree " + tree1.substr(1) + "\n\n", true, "", "", ""},                // 39 digits: zero tree
        {"parent " + std::string(39, 'c') + "\nparent " + std::string(40, 'd') + "\n\n", true, "", "0d", ""},
        {"tree " + std::string(40, 'A') + "\n", true, std::string(40, 'a'), "", ""}, // upper case; no message
        {"tree " + tree1, false, "", "", ""},                                        // no line feed
        {"tree\n\n", false, "", "", ""},                                          // no blank before the end
        {"x y\n z\nparent " + tree2 + "\n\nbody\n\n", true, "", "b", "body\n\n"}, // continuation skipped
        {"\nmessage only", true, "", "", "message only"},
        {" leading blank\n\n", true, "", "", ""}, // an empty key
    };
    for (const test_case& c : cases) {
        const commit parsed = parse_commit(substring(c.text));
        EXPECT_EQ(parsed.valid, c.valid) << c.text;
        // The other fields of a refused commit are not compared, so the table leaves them empty.
        if (!c.valid)
            continue;
        // A zero tree is written as empty text, so a missing tree line and one with a malformed id
        // look the same in the table.
        EXPECT_EQ(object_id_is_zero(parsed.tree) ? "" : to_hex(parsed.tree), c.tree) << c.text;
        std::string parents;
        for (uint64_t i = 0; i < parsed.parent_count(); ++i)
            parents += to_hex(parsed.parent(i))[0];
        EXPECT_EQ(parents, c.parents) << c.text;
        EXPECT_EQ(str(parsed.message), c.message) << c.text;
    }
    // Many parents move to the heap and keep their order.
    std::string many;
    // Nine parents whose ids consist of the digits 1 to 9, so the first digit of each tells its
    // position. The text ends right after the last parent line, without an empty line, and is
    // still a valid commit.
    for (char c : std::string("123456789"))
        many += "parent " + std::string(40, c) + "\n";
    const commit parsed = parse_commit(substring(many));
    ASSERT_EQ(parsed.parent_count(), 9u);
    for (uint64_t i = 0; i < 9; ++i)
        EXPECT_EQ(to_hex(parsed.parent(i))[0], char('1' + i));
    // Leading blanks, tabs, carriage returns and line feeds are skipped, and the line ends at the
    // next line feed. The carriage return before that line feed stays in the result.
    EXPECT_EQ(str(first_line(substring(" \r\n\tsubject\r\nrest"))), "subject\r");
}

TEST(tag_parser, reads_tags_and_refuses_damaged_ones) {
    temp_dir dir;
    const std::string repo = dir / "repo";
    git_ok(dir.path(), {"init", "-q", "repo"});
    write_file(repo + "/f", "f\n");
    git_ok(repo, {"add", "f"});
    git_ok(repo, {"commit", "-q", "-m", "c"});
    // git trims the trailing empty lines down to one line feed when it writes the tag, and
    // parse_tag drops that one too. The message expected below therefore ends in "paragraph",
    // whereas parse_commit keeps the line feeds at the end of a commit message.
    git_ok(repo, {"tag", "-a", "-m", "first line\n\nsecond paragraph\n\n\n", "v1"});
    git_ok(repo, {"tag", "-a", "-m", "tag of a tag", "v1-outer", "v1"});
    const std::string commit = git_ok(repo, {"rev-parse", "HEAD"}).substr(0, 40);
    // For an annotated tag rev-parse prints the id of the tag object itself, not of the commit
    // behind it. That is the id the outer tag has to name as its target.
    const std::string inner = git_ok(repo, {"rev-parse", "v1"}).substr(0, 40);

    const std::string raw = git_ok(repo, {"cat-file", "tag", "v1"});
    const annotated_tag tag = parse_tag(substring(raw));
    ASSERT_TRUE(tag.valid);
    EXPECT_EQ(to_hex(tag.target), commit);
    EXPECT_EQ(tag.target_type, object_type::commit);
    EXPECT_EQ(str(tag.name), "v1");
    // The name comes from the identity the git commands run under, as this test configures none.
    EXPECT_EQ(str(parse_signature(tag.tagger).name), "Test Committer");
    EXPECT_EQ(str(tag.message), "first line\n\nsecond paragraph");

    const std::string outer_raw = git_ok(repo, {"cat-file", "tag", "v1-outer"});
    const annotated_tag outer = parse_tag(substring(outer_raw));
    ASSERT_TRUE(outer.valid);
    EXPECT_EQ(to_hex(outer.target), inner);
    EXPECT_EQ(outer.target_type, object_type::tag);

    const std::string id(40, 'e');
    struct test_case {
        std::string text;
        bool valid;
        object_type type;
        std::string name;
    };
    // Tags of trees and blobs are refused, while a missing type line is accepted and gives
    // object_type::none. Of two tag lines the last one counts, the reverse of the tree lines of a
    // commit, where the first does. The last row shows that a continuation line is not added to
    // the type and that a tag without a name is valid.
    const test_case cases[] = {
        {"object " + id + "\ntype tree\ntag t\n\n", false, object_type::none, ""},
        {"object " + id + "\ntype blob\n\n", false, object_type::none, ""},
        {"object " + id + "\ntag a\ntag b\n\nm", true, object_type::none, "b"},  // no type line
        {"object " + id + "\ntype commit\ntag t", false, object_type::none, ""}, // no line feed
        {"object " + id + "\nnoblank\n\n", false, object_type::none, ""},
        {"object " + id + "\ntype commit\n continued\n\n", true, object_type::commit, ""},
    };
    for (const test_case& c : cases) {
        const annotated_tag parsed = parse_tag(substring(c.text));
        EXPECT_EQ(parsed.valid, c.valid) << c.text;
        if (!c.valid)
            continue;
        EXPECT_EQ(parsed.target_type, c.type) << c.text;
        EXPECT_EQ(str(parsed.name), c.name) << c.text;
    }
}

TEST(tree_parser, reads_every_mode_git_writes) {
    temp_dir dir;
    const std::string repo = dir / "repo";
    git_ok(dir.path(), {"init", "-q", "repo"});
    write_file(repo + "/plain.txt", "plain\n");
    write_file(repo + "/run.sh", "#!/bin/sh\n");
    write_file(repo + "/dir/inner", "inner\n");
    git_ok(repo, {"add", "."});
    // Sets the executable bit in the index, so the entry gets mode 100755 whatever permissions the
    // file has on disk.
    git_ok(repo, {"update-index", "--chmod=+x", "run.sh"});
    const std::string blob = git_ok(repo, {"rev-parse", ":plain.txt"}).substr(0, 40);
    // The link and the submodule go straight into the index, so neither has to exist in the work
    // tree. The submodule's id of all fives names no object here, and write-tree accepts that
    // because such an entry refers to a commit of another repository.
    git_ok(repo, {"update-index", "--add", "--cacheinfo", "120000," + blob + ",link"});
    git_ok(repo, {"update-index", "--add", "--cacheinfo", "160000," + std::string(40, '5') + ",module"});
    // Only the first blank of an entry separates the mode from the name. A name with a blank and a
    // tab of its own checks that the rest is kept whole.
    git_ok(repo, {"update-index", "--add", "--cacheinfo", "100644," + blob + ",name with space\ttab"});
    const std::string tree = git_ok(repo, {"write-tree"}).substr(0, 40);

    const std::string raw = git_ok(repo, {"cat-file", "tree", tree});
    std::vector<tree_entry> entries;
    ASSERT_TRUE(parse_tree(substring(raw), entries));
    std::string listed;
    for (const tree_entry& entry : entries) {
        // The modes in this tree have at most six octal digits, which with the closing NUL take
        // seven of the eight bytes.
        char mode[8];
        // The tree object stores a directory's mode as 40000, but ls-tree prints 040000, hence the
        // padding to six digits.
        std::snprintf(mode, sizeof mode, "%06o", entry.mode);
        listed += std::string(mode) + " " + to_hex(entry.object()) + "\t" + str(entry.name_view()) + "\n";
    }
    // ls-tree prints the same fields; names are quoted there only when unusual, so compare the
    // unquoted form with -z.
    std::string expected = git_ok(repo, {"ls-tree", "-z", tree});
    // With -z the entries end in NUL instead of a line feed. They are turned into lines here to
    // match listed.
    std::string unquoted;
    for (char c : expected)
        unquoted += c == '\0' ? '\n' : c;
    // ls-tree puts the type between mode and id, and tree_entry has no such field in the listing
    // above. Cutting it out turns "100644 blob <id>" into "100644 <id>". A file name that
    // contained one of these words between blanks would be cut as well, so keep such names out of
    // this tree.
    for (const char* kind : {" blob ", " tree ", " commit "}) {
        for (size_t at; (at = unquoted.find(kind)) != std::string::npos;)
            unquoted.replace(at, std::strlen(kind), " ");
    }
    EXPECT_EQ(listed, unquoted);
    // plain.txt, run.sh, dir, link, module and the name with a blank. dir/inner belongs to the
    // tree of dir and is not counted.
    EXPECT_EQ(entries.size(), 6u);

    struct test_case {
        std::string bytes;
        bool ok;
        uint16_t mode;
    };
    // Tree entries hold ids as 20 raw bytes, not as 40 digits.
    const std::string id(20, '\x11');
    // Modes are read as octal: 40000 is 0x4000, and 100644 is 0x8000 + 0x1A4 = 0x81A4. An empty
    // mode reads as 0. The longest accepted name has 4096 bytes, one more is refused, and an empty
    // tree parses to no entries.
    const test_case cases[] = {
        {"40000 d" + std::string(1, '\0') + id, true, 0x4000},
        {"100644 f" + std::string(1, '\0') + id, true, 0x81A4},
        {" f" + std::string(1, '\0') + id, true, 0},                                // empty mode
        {"100844 f" + std::string(1, '\0') + id, false, 0},                         // digit 8
        {"100644 f" + std::string(1, '\0') + id.substr(1), false, 0},               // id one byte short
        {"100644 f", false, 0},                                                     // no NUL
        {"100644", false, 0},                                                       // no blank
        {"100644 " + std::string(4097, 'n') + std::string(1, '\0') + id, false, 0}, // name too long
        {"100644 " + std::string(4096, 'n') + std::string(1, '\0') + id, true, 0x81A4},
        {"", true, 0},
    };
    for (const test_case& c : cases) {
        std::vector<tree_entry> parsed;
        EXPECT_EQ(parse_tree(substring(c.bytes), parsed), c.ok) << c.bytes.substr(0, 20);
        if (c.ok && !parsed.empty()) {
            EXPECT_EQ(parsed[0].mode, c.mode) << c.bytes.substr(0, 20);
        }
        // A refused tree must leave no entries behind, so that a caller cannot take part of a tree
        // for the whole.
        if (!c.ok) {
            EXPECT_TRUE(parsed.empty());
        }
    }
    // A damaged last entry spoils the whole tree.
    std::vector<tree_entry> parsed;
    // The first entry is complete and the id of the second has 19 bytes. The first one has been
    // read by the time the damage shows, and it must still not reach the caller.
    const std::string two =
        "100644 a" + std::string(1, '\0') + id + "100644 b" + std::string(1, '\0') + id.substr(1);
    EXPECT_FALSE(parse_tree(substring(two), parsed));
    EXPECT_TRUE(parsed.empty());
}

TEST(packed_time, packs_and_unpacks_with_wrapping) {
    struct test_case {
        int64_t seconds;
        int32_t offset;
        int64_t microseconds;
        int32_t unpacked_offset;
    };
    // The microseconds are kept as a signed 52-bit number, so they reach up to 2^51 - 1 =
    // 2251799813685247. Cut to whole seconds that is 2251799813, the last second that survives
    // packing.
    const int64_t limit_seconds = (int64_t(1) << 51) / 1000000; // about 2041-05-10
    // In the wrapping row 2252188800000000 lies above 2^51, so it comes back less 2^52, as
    // -2251410827370496. The offset is signed with 12 bits, from -2048 to 2047, so 2048 sets the
    // sign bit and comes back as -2048.
    const test_case cases[] = {
        {0, 0, 0, 0},
        {1700000000, 60, 1700000000000000, 60},
        {-1000, -480, -1000000000, -480},
        {limit_seconds, 0, limit_seconds * 1000000, 0},
        {2252188800, 0, 2252188800000000 - (int64_t(1) << 52), 0}, // 2041-05-11 wraps into 1898
        {0, 2047, 0, 2047},
        {0, 2048, 0, -2048}, // offsets keep their low 12 bits
    };
    for (const test_case& c : cases) {
        const packed_time time = pack_time(c.seconds, c.offset);
        EXPECT_EQ(packed_time_microseconds(time), c.microseconds) << c.seconds;
        EXPECT_EQ(packed_time_offset_minutes(time), c.unpacked_offset) << c.offset;
    }
    // A time past the limit comes back negative, so it sorts before 1970 and not after the times
    // it follows.
    EXPECT_LT(packed_time_microseconds(pack_time(2252188800, 0)), 0);
}
