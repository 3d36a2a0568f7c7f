/*
 * Writes small package trees to disk, mounts them, and checks the sorted command list that a
 * loader builds from their command files. Files are written before the mount, then the loader is
 * constructed over the fixture's resource loader, and the message loop is pumped until its
 * asynchronous reads are done. Only then are captions and command texts compared. The platform
 * expectations hold on Linux.
 */
#include "corvane/palette/commands/command_loader.h"

#include "core/json/json_reader.h"
#include "support/log_capture.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace resources_test {
namespace {

using test_support::write_file;

std::vector<std::string> rows_of(const command_loader& loader) {
    std::vector<std::string> rows;
    for (const command_entry& entry : loader.entries())
        rows.push_back(entry.caption.to_string() + " -> " + entry.command_text.to_string());
    return rows;
}

class command_loader_test : public resource_fixture {
protected:
    void mount_packages() { mount({{"Packages/", dir / "packages", {}}}); }
    void wait_for(const command_loader& loader) {
        ASSERT_TRUE(pump_until([&] { return !loader.loading(); }));
    }
};

TEST_F(command_loader_test, no_command_files_give_an_empty_list_at_once) {
    write_file(dir / "packages/A/readme.txt", "nothing here");
    mount_packages();
    // The local name hides the fixture's member of the same name, so this-> is needed to pass the
    // resource loader rather than the object being constructed.
    command_loader loader(this->loader);
    // No pumping comes first: without a matching file there is nothing to read, so the list is
    // final right after construction.
    EXPECT_FALSE(loader.loading());
    EXPECT_TRUE(loader.entries().empty());
}

TEST_F(command_loader_test, entries_of_every_file_merge_sorted_by_caption_with_canonical_texts) {
    // Seven of these twelve elements give entries. The other five are dropped without affecting
    // their neighbours: one is not an object, and four have a caption or command that is missing
    // or not a string. The leading comment and the trailing comma are accepted.
    write_file(dir / "packages/A/A.velvane-commands", R"(// the first package
        [
            {"caption": "Fetch", "command": "fetch"},
            {"caption": "Push\tto origin", "command": "push", "args": {"remote": "origin", "force": false}},
            {"caption": "Empty object", "command": "one", "args": {}},
            {"caption": "Empty array", "command": "two", "args": []},
            {"caption": "Null", "command": "three", "args": null},
            {"caption": "Number", "command": "four", "args": 5},
            {"caption": "Same", "command": "from_a"},
            "not an object",
            {"caption": "No command"},
            {"command": "no_caption"},
            {"caption": 7, "command": "numeric_caption"},
            {"caption": "Numeric command", "command": 7},
        ])");
    write_file(dir / "packages/B/B.velvane-commands", "\xEF\xBB\xBF"
                                                      R"([{"caption": "Same", "command": "from_b"},
                                                          {"caption": "Fetc", "command": "prefix"},
                                                          {"caption": "fetch lower", "command": "lower"}])");
    mount_packages();
    command_loader loader(this->loader);
    wait_for(loader);
    std::vector<std::string> rows = rows_of(loader);
    // Equal captions stay both, in no defined order.
    ASSERT_EQ(rows.size(), 10u);
    // Captions sort by character code, so "fetch lower" comes after the capitalised ones and the
    // two "Same" rows stand at indexes 7 and 8. They are compared on their own and then removed,
    // which leaves a fixed order for the rest.
    std::vector<std::string> same(rows.begin() + 7, rows.begin() + 9);
    std::sort(same.begin(), same.end());
    EXPECT_EQ(same, (std::vector<std::string>{"Same -> from_a", "Same -> from_b"}));
    rows.erase(rows.begin() + 7, rows.begin() + 9);
    // Empty object and null arguments leave the name alone, while [] is written out. Object keys
    // come out sorted: "force" precedes "remote" although the file has them the other way round.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Empty array -> two []",
                        "Empty object -> one",
                        "Fetc -> prefix",
                        "Fetch -> fetch",
                        "Null -> three",
                        "Number -> four 5",
                        "Push\tto origin -> push {\"force\": false, \"remote\": \"origin\"}",
                        "fetch lower -> lower",
                    }));
}

TEST_F(command_loader_test, platform_lists_this_platform_and_other_negations_only) {
    struct platform_case {
        const char* platform_json;
        bool listed;
    };
    // Names match with case, so "linux" is not this platform and "!linux" negates some other one.
    // A value that is not a string, such as 3 or null, sets no limit.
    const platform_case cases[] = {
        {R"("Linux")", true},    {R"("!Linux")", false}, {R"("!Windows")", true}, {R"("!OSX")", true},
        {R"("Windows")", false}, {R"("linux")", false},  {R"("!linux")", true},   {"3", true},
        {"null", true},          {R"("")", false},       {R"("!")", true},
    };
    for (const platform_case& c : cases) {
        const json_parse_result entry = parse_json(std::string(R"({"platform": )") + c.platform_json + "}");
        ASSERT_TRUE(entry.ok());
        EXPECT_EQ(command_platform_listed(entry.document), c.listed) << c.platform_json;
    }
    write_file(dir / "packages/A/A.velvane-commands", R"([
        {"caption": "Here", "command": "here", "platform": "Linux"},
        {"caption": "Gone", "command": "gone", "platform": "!Linux"},
        {"caption": "Elsewhere", "command": "elsewhere", "platform": "!Windows"}])");
    mount_packages();
    command_loader loader(this->loader);
    wait_for(loader);
    EXPECT_EQ(rows_of(loader), (std::vector<std::string>{"Elsewhere -> elsewhere", "Here -> here"}));
}

TEST_F(command_loader_test, files_that_fail_to_parse_log_once_each_and_the_others_still_load) {
    // Valid JSON whose root is not an array gives no entries and no error line, so only three of
    // the four bad files are expected below.
    write_file(dir / "packages/A/Object.velvane-commands", R"({"caption": "x", "command": "x"})");
    write_file(dir / "packages/A/Empty.velvane-commands", "");
    write_file(dir / "packages/A/Broken.velvane-commands", "[\n  {\"caption\": }\n]");
    write_file(dir / "packages/A/Gone.velvane-commands", "[]");
    write_file(dir / "packages/B/Good.velvane-commands", R"([{"caption": "Good", "command": "good"}])");
    mount_packages();
    // Listed, but no longer readable when the load asks for it.
    std::filesystem::remove(dir / "packages/A/Gone.velvane-commands");
    test_support::log_capture log;
    command_loader loader(this->loader);
    wait_for(loader);
    EXPECT_EQ(rows_of(loader), (std::vector<std::string>{"Good -> good"}));
    std::vector<std::string> errors;
    for (const std::string& line : log.lines())
        if (line.rfind("Error loading commands: ", 0) == 0)
            errors.push_back(line);
    std::sort(errors.begin(), errors.end());
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Error loading commands: Error trying to parse file: Expected value in "
                          "Packages/A/Broken.velvane-commands:2:15",
                          "Error loading commands: Error trying to parse file: Expected value in "
                          "Packages/A/Empty.velvane-commands:1:1",
                          "Error loading commands: Error trying to parse file: Expected value in "
                          "Packages/A/Gone.velvane-commands:1:1",
                      }));
}

TEST_F(command_loader_test, a_change_reloads_once_and_a_change_during_a_load_starts_no_second_one) {
    write_file(dir / "packages/A/A.velvane-commands", R"([{"caption": "One", "command": "one"}])");
    mount_packages();
    command_loader loader(this->loader);
    // The first load is still reading: the old (empty) list stays whole and a change joins it.
    ASSERT_TRUE(loader.loading());
    this->loader.notify_begin_changes();
    this->loader.notify_file_modified("Packages/A/A.velvane-commands");
    this->loader.notify_end_changes();
    wait_for(loader);
    EXPECT_EQ(rows_of(loader), (std::vector<std::string>{"One -> one"}));
    pump_until_idle();
    EXPECT_FALSE(loader.loading());

    // A later change is read again.
    write_file(dir / "packages/A/A.velvane-commands", R"([{"caption": "Two", "command": "two"}])");
    rescan_all();
    this->loader.notify_begin_changes();
    this->loader.notify_file_modified("Packages/A/A.velvane-commands");
    this->loader.notify_end_changes();
    // If the reload had not begun by the first check in wait_for, the old row "One" would still be
    // listed and the comparison would fail.
    wait_for(loader);
    EXPECT_EQ(rows_of(loader), (std::vector<std::string>{"Two -> two"}));
}

TEST_F(command_loader_test, a_loader_destroyed_during_a_load_leaves_the_reads_to_finish_alone) {
    write_file(dir / "packages/A/A.velvane-commands", R"([{"caption": "One", "command": "one"}])");
    mount_packages();
    {
        command_loader loader(this->loader);
        // Nothing is pumped inside this scope, so the loader is destroyed with its reads still
        // pending.
        EXPECT_TRUE(loader.loading());
    }
    // The reads answer into an operation without an owner, which frees itself (ASan checks).
    pump_until_idle();
    for (int i = 0; i < 20; ++i)
        px_pump_message_loop(2);
}

} // namespace
} // namespace resources_test
