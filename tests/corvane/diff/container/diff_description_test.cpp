// A file body's description and mode-change rule over diffs built from real bytes, and the line
// ends of a file git keeps with LF in its index while the work tree has CR LF.
#include <gtest/gtest.h>

#include "corvane/diff/container/diff_description.h"
#include "corvane/diff/support/diff_samples.h"
#include "support/git_fixture.h"

#include <string>

namespace {

using diff_test::id_of;
using diff_test::key_of;

// Runs the bytes through the real diff, so flags such as has_changes are computed and not set by
// hand. The copy lets each table row own its diff.
lexed_diff diff_of(const std::string& old_bytes, const std::string& new_bytes,
                   diff_test::diff_options options = {}) {
    return *diff_test::lexed(old_bytes, new_bytes, options);
}

using kind = diff_description::kind;

} // namespace

// Lets gtest print a readable value when a comparison fails. It stands outside the unnamed
// namespace because gtest finds it by argument-dependent lookup, which does not look inside one.
void PrintTo(const diff_description& d, std::ostream* out) {
    *out << int(d.what) << " \"" << d.text << "\"";
}

namespace {

// Several rows would fit more than one description, so they pin the order. The rows with the
// automatic limit have two empty texts and still expect load_diff or loading, not a text about the
// contents.
TEST(diff_description, the_first_description_that_applies_is_chosen) {
    const std::string hex1 = ostrel::to_hex(id_of(1)), hex2 = ostrel::to_hex(id_of(2));
    file_diff_key full_diff_asked = key_of(id_of(1), working_directory_id());
    // The only difference from the plain automatic-limit row: with the full diff already asked
    // for, the answer turns from load_diff to loading.
    full_diff_asked.limit = ostrel::size_limit::diff;
    struct row {
        const char* name;
        file_diff_key key;
        // The binary row gives its strings a length of 3 because they contain a zero byte. Without
        // it both would end after "a" and the two sides would be equal.
        lexed_diff diff;
        // An empty {} stands for no description. That is expected where changed lines can be
        // shown, and for an executable bit that differs between two commits, which counts as a
        // mode change of its own.
        diff_description expected;
    } rows[] = {
        {"gitlink",
         key_of(id_of(1), id_of(2), file_mode_kind::submodule, file_mode_kind::submodule),
         diff_of("", ""),
         {kind::text, "<submodule updated " + hex1 + " \u2192 " + hex2 + ">"}},
        {"binary",
         key_of(id_of(1), id_of(2)),
         diff_of(std::string("a\0b", 3), std::string("a\0c", 3)),
         {kind::text, "<binary file changed>"}},
        {"automatic size limit",
         key_of(id_of(1), working_directory_id()),
         diff_of("", "", {.limit_state = diff_limit_automatic}),
         {kind::load_diff, ""}},
        {"automatic size limit, full diff asked for",
         full_diff_asked,
         diff_of("", "", {.limit_state = diff_limit_automatic}),
         {kind::loading, ""}},
        {"hard size limit",
         key_of(id_of(1), id_of(2)),
         diff_of("", "", {.limit_state = diff_limit_diff}),
         {kind::text, "<diff disabled - file size limit exceeded>"}},
        {"only white space while it is hidden",
         key_of(id_of(1), id_of(2)),
         diff_of("a b\n", "a  b\n", {.ignore_whitespace = true}),
         {kind::text, "<hidden whitespace changes>"}},
        {"white space shown", key_of(id_of(1), id_of(2)), diff_of("a b\n", "a  b\n"), {}},
        {"changed lines", key_of(id_of(1), id_of(2)), diff_of("a\n", "b\n", {.ignore_whitespace = true}), {}},
        {"executable bit against the work tree",
         key_of(id_of(1), working_directory_id(), file_mode_kind::regular, file_mode_kind::executable),
         diff_of("a\n", "a\n"),
         {kind::text, "<contents unchanged>"}},
        {"executable bit against a commit",
         key_of(id_of(1), id_of(2), file_mode_kind::regular, file_mode_kind::executable),
         diff_of("a\n", "a\n"),
         {}},
        {"mixed line ends under the text attribute",
         key_of(id_of(1), working_directory_id()),
         diff_of("a\nb\n", "a\r\nb\n", {.newline = ostrel::newline_normalisation::text_set}),
         {kind::text, "<line-endings changed since checkout> \nmixed line-endings in working directory\n"
                      "LF line-endings in index\nStage this change to update the index\n"}},
        {"unchanged",
         key_of(id_of(1), id_of(1)),
         diff_of("a\n", "a\n"),
         {kind::text, "<contents unchanged>"}},
        {"empty", key_of({}, working_directory_id()), diff_of("", ""), {kind::text, "<contents empty>"}},
    };
    for (const row& r : rows)
        EXPECT_EQ(describe_file_diff(r.key, r.diff), r.expected) << r.name;
}

// Regular to executable counts between two commits but not against the work tree, while regular to
// symbolic link counts there too. With one side missing nothing counts, even though the two modes
// differ.
TEST(diff_description, a_mode_change_counts_unless_a_side_is_missing_or_only_the_work_tree_bit_differs) {
    struct row {
        file_diff_key key;
        bool changed;
        // Null where no change is expected; the text is then not compared.
        const char* text;
    } rows[] = {
        {key_of(id_of(1), id_of(2), file_mode_kind::regular, file_mode_kind::executable), true,
         "Normal File \u2192 Executable File"},
        {key_of(id_of(1), working_directory_id(), file_mode_kind::regular, file_mode_kind::executable), false,
         nullptr},
        {key_of(id_of(1), working_directory_id(), file_mode_kind::regular, file_mode_kind::symlink), true,
         "Normal File \u2192 Symbolic Link"},
        {key_of({}, id_of(2), file_mode_kind::regular, file_mode_kind::symlink), false, nullptr},
        {key_of(id_of(1), {}, file_mode_kind::submodule, file_mode_kind::regular), false, nullptr},
        {key_of(id_of(1), id_of(2)), false, nullptr},
    };
    for (const row& r : rows) {
        // The message prints the mode text even for the rows that expect no change, so a failure
        // shows which modes were involved.
        EXPECT_EQ(file_mode_changed(r.key), r.changed) << file_mode_change_text(r.key);
        if (r.text)
            EXPECT_EQ(file_mode_change_text(r.key), r.text);
    }
}

TEST(diff_description, a_crlf_work_tree_file_over_its_lf_index_names_both_line_ends) {
    // git keeps LF in the index of a CRLF work tree under core.autocrlf, the setting the key's
    // line-end normalisation follows.
    test_support::git_repository repository;
    // Set before the first commit, so that it already holds when git reads the file.
    repository.git({"config", "core.autocrlf", "true"});
    repository.write("f.txt", "one\ntwo\n");
    repository.commit_all("base");
    // Written but not staged, so the index keeps the LF bytes while the work tree has CR LF.
    repository.write("f.txt", "one\r\ntwo\r\n");
    // The colon with no revision before it names the copy in the index, not the one in a commit or
    // on disk.
    const std::string index = repository.git({"show", ":f.txt"});
    const std::string work_tree = test_support::read_file(repository / "f.txt");
    // Guards the setup: if the index held CR LF, both sides would match and the description would
    // be about something else.
    ASSERT_EQ(index, "one\ntwo\n");
    const lexed_diff diff =
        diff_of(index, work_tree, {.newline = ostrel::newline_normalisation::autocrlf_true});
    // Normalisation makes the lines equal, so the description comes from the line ends alone. Both
    // work tree lines end in CR LF here, so it says CRLF; in the table above only one of two does,
    // and it says mixed.
    EXPECT_FALSE(diff.has_changes);
    EXPECT_EQ(
        describe_file_diff(key_of(id_of(1), working_directory_id()), diff),
        (diff_description{kind::text, "<line-endings changed since checkout> \nCRLF line-endings in working "
                                      "directory\nLF line-endings in index\nStage this change to update the "
                                      "index\n"}));
}

} // namespace
