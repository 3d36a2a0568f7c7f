/*
 * Covers gathering all packaged files of one name into a single JSON value, by concatenation or by
 * merging on ids, and turning such a value into menu items. The fixture writes package files,
 * mounts them, starts a load and pumps until the callback has stored the result as text. Files
 * have to exist before the mount, or be followed by a rescan, to be seen. One test uses the
 * synchronous reader instead, which returns a flag and logs its problems rather than handing over
 * a list of errors.
 */
#include "ui/resources/values/load_value_operation.h"

#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "platform/menu/menu_item.h"
#include "support/log_capture.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/values/menu_items.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace resources_test {
namespace {

using test_support::write_file;

struct loaded {
    std::string name;
    std::string combined;
    std::vector<std::string> errors;
};

// Copies the outcome into text the test can keep, since the value and the errors arrive by
// reference. The optional tells "not called yet" from an empty result and exposes a second call.
class recording_callback final : public load_value_callback {
public:
    explicit recording_callback(std::optional<loaded>* out) : out_(out) {}
    void values_loaded(const std::string& name, value& combined, std::vector<load_error>& errors) override {
        EXPECT_FALSE(out_->has_value()) << "called twice";
        loaded result{name, {}, {}};
        inline_buffer text;
        combined.write_json(text);
        result.combined = text.str();
        for (const load_error& error : errors)
            result.errors.push_back(format_load_error(error));
        *out_ = result;
    }

private:
    std::optional<loaded>* out_;
};

class value_files : public resource_fixture {
protected:
    void package_file(const std::string& path, const std::string& text) {
        write_file(dir / ("packages/" + path), text);
    }
    void mount_packages() {
        // Made explicitly so that the mounted folder exists even when a test wrote no package
        // file.
        std::filesystem::create_directories(dir / "packages");
        mount({{"Packages/", dir / "packages", {}}});
    }

    // If the callback never comes, the expectation fails and an empty result is returned, so
    // callers can go on without reading an empty optional.
    loaded load(const char* name, bool merge) {
        std::optional<loaded> result;
        load_value_operation::start(name, merge, loader, std::make_unique<recording_callback>(&result));
        EXPECT_TRUE(pump_until([&] { return result.has_value(); }));
        return result.value_or(loaded{});
    }
};

TEST_F(value_files, no_file_gives_an_empty_array_at_once) {
    mount_packages();
    std::optional<loaded> result;
    load_value_operation::start("Main.velvane-menu", true, loader,
                                std::make_unique<recording_callback>(&result));
    // Nothing is pumped before this check: with no file to read, the callback has to run inside
    // start.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->name, "Main.velvane-menu");
    EXPECT_EQ(result->combined, "[]");
    EXPECT_TRUE(result->errors.empty());
}

TEST_F(value_files, a_single_file_is_passed_on_as_it_is) {
    package_file("Default/Default.velvane-keymap", R"({"not": "an array"})");
    mount_packages();
    test_support::log_capture log;
    // With only one file there is nothing to combine, so even an object passes through and no
    // complaint about arrays is logged.
    EXPECT_EQ(load("Default.velvane-keymap", false).combined, R"({"not": "an array"})");
    EXPECT_EQ(log.count_starting_with("top level value must be an array"), 0);
}

TEST_F(value_files, tops_that_are_not_arrays_are_skipped_when_there_are_several) {
    package_file("Default/Default.velvane-keymap", R"({"a": 1})");
    package_file("Other/Default.velvane-keymap", R"({"b": 2})");
    mount_packages();
    test_support::log_capture log;
    const loaded result = load("Default.velvane-keymap", false);
    EXPECT_EQ(result.combined, "[]");
    EXPECT_TRUE(result.errors.empty());
    // One message for each of the two objects. They parsed correctly, so they are logged but do
    // not count as load errors.
    EXPECT_EQ(log.count_starting_with("top level value must be an array"), 2);
}

TEST_F(value_files, arrays_are_concatenated_in_load_order_or_merged_by_id) {
    package_file("Default/Main.velvane-menu",
                 R"([{"id": "file", "children": [{"id": "open"}]}, {"id": "edit"}])");
    package_file("Default/Main (Linux).velvane-menu",
                 R"([{"id": "file", "children": [{"caption": "linux"}]}])");
    package_file("Other/Main.velvane-menu", R"([{"caption": "other"}])");
    // In User the platform variant loads before the plain file, the reverse of Default, so the
    // plain user file has the last word. When merged, "edit" first takes the caption "user
    // variant" and then "user".
    package_file("User/Main (Linux).velvane-menu", R"([{"id": "edit", "caption": "user variant"}])");
    package_file("User/Main.velvane-menu", R"([{"id": "edit", "caption": "user"}])");
    mount_packages();

    // Without merging, equal ids stay separate entries: two from Default's plain file and one from
    // each of the other four, six in all. Members are written in alphabetical order, so "children"
    // comes before "id" whatever the order in the file.
    EXPECT_EQ(load("Main.velvane-menu", false).combined,
              R"([{"children": [{"id": "open"}], "id": "file"}, {"id": "edit"}, )"
              R"({"children": [{"caption": "linux"}], "id": "file"}, {"caption": "other"}, )"
              R"({"caption": "user variant", "id": "edit"}, {"caption": "user", "id": "edit"}])");
    // "other" has no id, so it goes before the first entry that has one.
    EXPECT_EQ(load("Main.velvane-menu", true).combined,
              R"([{"caption": "other"}, {"children": [{"caption": "linux"}, {"id": "open"}], "id": "file"}, )"
              R"({"caption": "user", "id": "edit"}])");
}

TEST_F(value_files, a_file_that_does_not_parse_is_reported_and_skipped) {
    package_file("Default/Default.velvane-mousemap", "[1, 2]");
    // The bad word starts on the third line after two spaces, which the load error reports as 3:3,
    // counting from one.
    package_file("Other/Default.velvane-mousemap", "[\n  3,\n  oops\n]");
    mount_packages();
    test_support::log_capture log;
    const loaded result = load("Default.velvane-mousemap", false);
    EXPECT_EQ(result.combined, "[1, 2]");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0],
              "Error trying to parse file: Expected value in Packages/Other/Default.velvane-mousemap:3:3");
    // The broken file still takes part as a null value, which is not an array, so it is also
    // logged as skipped.
    EXPECT_EQ(log.count_starting_with("top level value must be an array"), 1);

    // Alone, the broken file still gives its (null) value.
    package_file("Default/Lone.velvane-mousemap", "{");
    rescan_all();
    const loaded lone = load("Lone.velvane-mousemap", false);
    EXPECT_EQ(lone.combined, "null");
    EXPECT_EQ(lone.errors.size(), 1u);
}

TEST_F(value_files, the_synchronous_reader_merges_what_it_can_and_logs_the_rest) {
    package_file("Default/Context.velvane-menu", R"([{"id": "copy"}, {"id": "paste"}])");
    // The parse fails on the second line, so the valid first entry is dropped as well: caption "P"
    // must not show up in the result.
    package_file("Other/Context.velvane-menu", "[{\"id\": \"paste\", \"caption\": \"P\"},\n x]");
    package_file("Zeta/Context.velvane-menu", R"([{"id": "paste", "caption": "Z"}])");
    mount_packages();
    test_support::log_capture log;

    value target;
    // Without a loader the reader returns false.
    EXPECT_FALSE(load_resource_values("Context.velvane-menu", nullptr, target));
    // One unparsable file does not make the call fail as long as others were merged.
    EXPECT_TRUE(load_resource_values("Context.velvane-menu", &loader, target));
    inline_buffer text;
    target.write_json(text);
    EXPECT_EQ(text.str(), R"([{"id": "copy"}, {"caption": "Z", "id": "paste"}])");
    // The position counts from zero here: the x is on the second line after one space, hence 1:1,
    // where the load errors of the asynchronous path would count from one.
    EXPECT_TRUE(
        log.contains("Unable to parse value: Expected value at Packages/Other/Context.velvane-menu:1:1"));

    // There is deliberately no rescan: the loader still lists the removed files, so opening them
    // fails. The one file left does not parse, so nothing is merged and the call returns false.
    std::filesystem::remove(dir / "packages/Zeta/Context.velvane-menu");
    std::filesystem::remove(dir / "packages/Default/Context.velvane-menu");
    value again;
    EXPECT_FALSE(load_resource_values("Context.velvane-menu", &loader, again));
    EXPECT_TRUE(log.contains("Unable to open Packages/Zeta/Context.velvane-menu"));
}

// A FIFO or a folder in place of a key map, pointer map or menu is refused unread, each named in
// the load error; the other files of the name still combine.
TEST_F(value_files, a_fifo_or_a_folder_in_place_of_a_file_is_not_a_regular_file) {
    package_file("Default/Default.velvane-keymap", "[1]");
    package_file("Default/Main.velvane-menu", "[2]");
    mount_packages();
    const std::string keymap = dir / "packages/User/Default.velvane-keymap";
    const std::string menu = dir / "packages/User/Main.velvane-menu";
    std::filesystem::create_directories(dir / "packages/User");
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a loader that simply opened it would hang.
    ASSERT_EQ(mkfifo(keymap.c_str(), 0600), 0);
    // Creates a folder that bears the menu file's own name.
    std::filesystem::create_directories(menu);
    rescan_all();
    const loaded keys = load("Default.velvane-keymap", false);
    EXPECT_EQ(keys.combined, "[1]");
    EXPECT_EQ(keys.errors, std::vector<std::string>{"Error trying to parse file: Not a regular file in "
                                                    "Packages/User/Default.velvane-keymap"});
    const loaded menus = load("Main.velvane-menu", true);
    EXPECT_EQ(menus.combined, "[2]");
    EXPECT_EQ(menus.errors, std::vector<std::string>{"Error trying to parse file: Not a regular file in "
                                                     "Packages/User/Main.velvane-menu"});
}

TEST(menu_items, accepted_entries_are_appended_to_the_children) {
    memory_arena arena(4096, 65536);
    menu_item_t item;
    item.children.emplace_back();
    item.children.back().caption = "existing";
    // Of the four entries, B is ruled out by its platform on Linux and 5 is not an object, which
    // leaves A and C. C1 goes under C, not beside it.
    const value entries =
        parse_json(substring(R"([{"caption": "A", "command": "a"}, {"caption": "B", "platform": "!Linux"},
                                                   5, {"caption": "C", "children": [{"caption": "C1"}]}])"))
            .document;
    parse_menu_items(entries, item, arena);
    // The existing child plus A and C; the existing one keeps its place at the front.
    ASSERT_EQ(item.children.size(), 3u);
    EXPECT_STREQ(item.children[0].caption, "existing");
    EXPECT_STREQ(item.children[1].caption, "A");
    EXPECT_STREQ(item.children[2].caption, "C");
    ASSERT_EQ(item.children[2].children.size(), 1u);

    // An object at the top level is not taken as a single entry: it adds nothing, and the children
    // already there stay.
    parse_menu_items(parse_json(substring(R"({"caption": "D"})")).document, item, arena);
    EXPECT_EQ(item.children.size(), 3u);
}

} // namespace
} // namespace resources_test
