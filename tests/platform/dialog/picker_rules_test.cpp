// The pickers' rules: the type list, the suggested-name check, the default extension's type, and
// the desktop picker's arguments and answers.
#include "platform/dialog/picker_rules.h"

#include <gtest/gtest.h>

namespace {

// The order matters to the tests: with "All Files" put in front, Images is type 2, Text type 3 and
// Patches type 4.
std::vector<px_file_filter> sample_filters() {
    return {{"Images", {"png", "jpg"}}, {"Text", {"txt"}}, {"Patches", {"patch", "diff"}}};
}

TEST(picker_rules, the_type_list_starts_with_all_files_and_keeps_the_filters_order) {
    const std::vector<picker_filter> list = picker_filter_list(sample_filters());
    // Stops before the loop below, which uses the list's size to index a table of four rows.
    ASSERT_EQ(list.size(), 4u);
    struct expected {
        const char* label;
        std::vector<std::string> patterns;
    };
    const expected table[] = {
        {"All Files", {"*"}},
        {"Images (*.png;*.jpg)", {"*.png", "*.jpg"}},
        {"Text (*.txt)", {"*.txt"}},
        {"Patches (*.patch;*.diff)", {"*.patch", "*.diff"}},
    };
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].label, table[i].label) << i;
        EXPECT_EQ(list[i].patterns, table[i].patterns) << i;
    }
    // With no filters the list still holds its "All Files" entry.
    EXPECT_EQ(picker_filter_list({}).size(), 1u);
}

// Refused are an empty name, a trailing dot or space, path separators, the characters : * ? " | <
// > and tab or line breaks. Inner spaces, a leading dot and letters outside ASCII are accepted.
TEST(picker_rules, a_suggested_name_is_used_only_when_it_is_a_plain_file_name) {
    const struct {
        const char* name;
        bool usable;
    } table[] = {
        {"notes.txt", true}, {"a b", true},   {"", false},       {"name.", false},    {"name ", false},
        {"a/b", false},      {"a\\b", false}, {"c:x", false},    {"a*b", false},      {"a?b", false},
        {"a\"b", false},     {"a|b", false},  {"a<b", false},    {"a>b", false},      {"a\tb", false},
        {"a\nb", false},     {"a\rb", false}, {".hidden", true}, {"résumé.md", true},
    };
    for (const auto& row : table)
        EXPECT_EQ(suggested_name_usable(row.name), row.usable) << '"' << row.name << '"';
}

// The index counts from 1, and 1 is "All Files", which is also the answer when nothing matches.
// The comparison is exact: "DIFF" does not match "diff", and "pn" does not match "png".
TEST(picker_rules, the_default_extension_picks_the_first_type_that_lists_it_exactly) {
    const std::vector<px_file_filter> filters = sample_filters();
    const struct {
        const char* extension;
        int index;
    } table[] = {
        {"png", 2}, {"jpg", 2}, {"txt", 3}, {"diff", 4}, {"DIFF", 1}, {"gif", 1}, {"", 1}, {"pn", 1},
    };
    for (const auto& row : table)
        EXPECT_EQ(default_filter_index(filters, row.extension), row.index) << row.extension;
    // The first listing filter wins.
    const std::vector<px_file_filter> twice{{"A", {"x"}}, {"B", {"y"}}, {"C", {"y"}}};
    // "y" is first listed by the second filter; with "All Files" ahead of it that is type 3.
    EXPECT_EQ(default_filter_index(twice, "y"), 3);
}

TEST(picker_rules, zenity_arguments_follow_the_request) {
    picker_request open;
    open.kind = px_dialog_kind::open_file;
    // The folder has no final slash here, and the expected --filename adds one to mark it as a
    // folder with no name chosen.
    open.folder = "/work/repo";
    open.filters = picker_filter_list({{"Images", {"png", "jpg"}}});
    EXPECT_EQ(
        zenity_arguments(open),
        (std::vector<std::string>{"--file-selection", "--filename=/work/repo/", "--file-filter=All Files | *",
                                  "--file-filter=Images (*.png;*.jpg) | *.png *.jpg"}));

    // The same request is used again with several files and no filters: an empty filter list gives
    // no --file-filter at all. The newline separator matches the way zenity_paths splits the
    // output.
    open.several = true;
    open.filters.clear();
    EXPECT_EQ(zenity_arguments(open), (std::vector<std::string>{"--file-selection", "--multiple",
                                                                "--separator=\n", "--filename=/work/repo/"}));

    picker_request save;
    save.kind = px_dialog_kind::save_file;
    // A folder that already ends in a slash does not get a second one before the suggested name.
    save.folder = "/tmp/";
    save.suggested_name = "out.txt";
    save.filters = picker_filter_list({});
    EXPECT_EQ(zenity_arguments(save),
              (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                        "--filename=/tmp/out.txt", "--file-filter=All Files | *"}));

    picker_request folder;
    folder.kind = px_dialog_kind::select_folder;
    folder.folder = "/srv";
    folder.several = true;
    EXPECT_EQ(zenity_arguments(folder),
              (std::vector<std::string>{"--file-selection", "--directory", "--multiple", "--separator=\n",
                                        "--filename=/srv/"}));

    picker_request new_folder;
    new_folder.kind = px_dialog_kind::select_folder;
    new_folder.folder = "/srv";
    // A folder that may not exist yet is asked for with --directory and --save together, and
    // without --confirm-overwrite.
    new_folder.may_be_new = true;
    EXPECT_EQ(zenity_arguments(new_folder),
              (std::vector<std::string>{"--file-selection", "--directory", "--save", "--filename=/srv/"}));
}

TEST(picker_rules, zenity_answers_one_path_a_line) {
    // Only newlines split the output, so spaces stay in a path. The last path needs no newline
    // after it, and an empty line gives no path.
    EXPECT_EQ(zenity_paths("/a/b c\n"), (std::vector<std::string>{"/a/b c"}));
    EXPECT_EQ(zenity_paths("/x/1\n/x/2\n/x/3"), (std::vector<std::string>{"/x/1", "/x/2", "/x/3"}));
    EXPECT_TRUE(zenity_paths("").empty());
    EXPECT_TRUE(zenity_paths("\n").empty());
}

TEST(picker_rules, the_default_extension_is_added_only_to_a_name_without_one) {
    // The extension is passed without its dot, which is added here. A name with another extension
    // keeps it, and an empty default adds nothing, not even the dot.
    EXPECT_EQ(with_default_extension("/d/notes", "txt"), "/d/notes.txt");
    EXPECT_EQ(with_default_extension("/d/notes.md", "txt"), "/d/notes.md");
    EXPECT_EQ(with_default_extension("/d/notes", ""), "/d/notes");
}

} // namespace
