// The settings loader over real package folders kept current by the directory watch.
#include "ui/resources/settings_loader/settings_loader.h"

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"
#include "support/log_capture.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace resources_test {
namespace {

using test_support::read_file;
using test_support::write_file;
namespace fs = std::filesystem;

// As an editor saves: the whole new text appears at once, so the watch reports one change.
void replace_file(const std::string& path, const std::string& text) {
    // The temporary lies in the same folder as the target, because a rename replaces a file in one
    // step only within one file system.
    write_file(path + ".new", text);
    fs::rename(path + ".new", path);
}

std::string text_of(const SP<settings>& layer, const char* key) {
    const value* found = layer->get(key);
    if (!found)
        return "<none>";
    inline_buffer out;
    found->write_json(out);
    return out.str();
}

// Shipped packages with a default file and its Linux variant; the user's packages on top.
class settings_loader_test : public resource_fixture {
protected:
    void SetUp() override {
        // Key "a" differs in each of the three files (1, 2, 3), so the number a test reads back
        // tells which layer answered. "only_default" is in this file alone and shows that a lookup
        // reaches the bottom.
        write_file(dir / "shipped/Default/Preferences.velvane-settings",
                   "// shipped defaults\n{\"a\": 1, \"b\": \"shipped\", \"only_default\": true}\n");
        write_file(dir / "shipped/Default/Preferences (Linux).velvane-settings",
                   "{\"a\": 2, \"b\": \"linux\"}");
        // The comment, the tabs and the trailing comma are there on purpose: the reader has to
        // accept them and a save has to keep them.
        write_file(user_file, "{\n\t// mine\n\t\"a\": 3,\n}\n");
        // Both folders are mounted under the same prefix, so files of one name in them form layers
        // rather than separate resources.
        mount({{"Packages/", dir / "shipped", {}}, {"Packages/", dir / "user", {}}});
        take_calls();
    }

    // Lets the watch see the disk's events and the reloads they start finish.
    void settle() {
        // The order matters: the first pump takes in the events, the clock step lets a delayed
        // reload come due, and the second pump runs it. Callers still wait on their own condition
        // afterwards.
        px_pump_message_loop(0);
        clock.advance(100);
        px_pump_message_loop(0);
        pump_until_idle();
    }

    bool watching() { return directory_watch_available(dir.path()); }

    std::string user_file = dir / "user/User/Preferences.velvane-settings";
    // Declared before the loader, which is given its address: members are destroyed in reverse
    // order, so the target outlives the loader. Its take() hands over the reports so far and
    // leaves none behind.
    recording_target target;
    settings_loader settings_files{loader, &target};
};

TEST_F(settings_loader_test, layers_stack_default_variant_and_user_and_a_save_comments_out_an_erased_key) {
    SP<settings> top = settings_files.load("Preferences.velvane-settings");
    EXPECT_EQ(text_of(top, "a"), "3");
    EXPECT_EQ(text_of(top, "b"), "\"linux\"");
    EXPECT_EQ(text_of(top, "only_default"), "true");
    // The chain is user file, Linux variant, default file, each layer with the next one as its
    // single parent.
    ASSERT_EQ(top->parents().size(), 1u);
    ASSERT_EQ(top->parents()[0]->parents().size(), 1u);
    EXPECT_TRUE(top->parents()[0]->parents()[0]->parents().empty());
    // A second load by the same name gives the same object, so a change made through one holder is
    // seen by the others.
    EXPECT_EQ(settings_files.load("Preferences.velvane-settings").get(), top.get());

    // The erase touches the top layer only. The 3 goes and the variant's 2 shows through from
    // beneath.
    EXPECT_TRUE(top->erase("a"));
    EXPECT_EQ(text_of(top, "a"), "2");
    top->set("c", value(int64_t(7)));
    ASSERT_TRUE(settings_files.save("Preferences.velvane-settings"));
    // The erased key stays in the file as a block comment, and the new key follows with the file's
    // own tab and trailing comma.
    EXPECT_EQ(read_file(user_file), "{\n\t// mine\n\t/*\"a\": 3,*/\n\t\"c\": 7,\n}\n");
    struct stat status {};
    ASSERT_EQ(stat(user_file.c_str(), &status), 0);
    // After a save only the owner can read and write the file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_TRUE(target.take().empty());
}

TEST_F(settings_loader_test, asynchronous_loads_fill_the_same_chain_and_report_a_non_object) {
    // Neither an empty file nor an array is an object, so this name should give one report for
    // each of its two layers.
    write_file(dir / "user/User/Empty.velvane-settings", "");
    write_file(dir / "shipped/Default/Empty.velvane-settings", "[1]");
    rescan_all();

    SP<settings> top;
    settings_files.load_async("Preferences.velvane-settings", std::make_unique<loaded_flag>(&top));
    // The load has only been started here; the layer arrives once the message loop has been
    // pumped.
    EXPECT_FALSE(top);
    ASSERT_TRUE(pump_until([&] { return top; }));
    EXPECT_EQ(text_of(top, "a"), "3");
    EXPECT_EQ(text_of(top, "only_default"), "true");
    EXPECT_EQ(settings_files.load("Preferences.velvane-settings").get(), top.get());

    // Nobody has the name: one empty layer at once.
    SP<settings> nobody;
    settings_files.load_async("Nobody.velvane-settings", std::make_unique<loaded_flag>(&nobody));
    // With no file to read, the callback runs within the call itself, so nothing is pumped before
    // this check.
    ASSERT_TRUE(nobody);
    EXPECT_TRUE(nobody->parents().empty());
    EXPECT_EQ(settings_files.load("Nobody.velvane-settings").get(), nobody.get());

    SP<settings> empty;
    settings_files.load_async("Empty.velvane-settings", std::make_unique<loaded_flag>(&empty));
    ASSERT_TRUE(pump_until([&] { return empty; }));
    std::vector<std::string> reports = target.take();
    // The two reads may finish in either order, so the reports are sorted before they are
    // compared.
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"Error trying to load settings: Settings must be a json "
                                                 "object in Packages/Default/Empty.velvane-settings",
                                                 "Error trying to load settings: Settings must be a json "
                                                 "object in Packages/User/Empty.velvane-settings"}));

    // The synchronous load takes an empty file silently.
    write_file(dir / "user/User/Quiet.velvane-settings", "  // nothing yet\n");
    rescan_all();
    SP<settings> quiet = settings_files.load("Quiet.velvane-settings");
    EXPECT_TRUE(quiet->to_value().members().empty());
    EXPECT_TRUE(target.take().empty());
}

TEST_F(settings_loader_test, disk_edits_reload_the_top_layer_and_notify_once) {
    if (!watching())
        GTEST_SKIP() << "needs the inotify watcher";
    SP<settings> top = settings_files.load("Preferences.velvane-settings");
    SP<settings> overlay(new settings());
    // The overlay has no values of its own. It hears of a change only if the top layer passes it
    // on, and its lookups fall through to that layer.
    overlay->add_parent(top);
    std::vector<std::string> seen;
    // Each notification adds the value as seen at that moment, so the size of the list counts
    // notifications and its entries show what a listener would read.
    overlay->add_on_change(this, [&] { seen.push_back(text_of(overlay, "a")); });

    replace_file(user_file, "{\"a\": 30}");
    settle();
    ASSERT_TRUE(pump_until([&] { return !seen.empty(); }));
    EXPECT_EQ(seen, (std::vector<std::string>{"30"}));

    // A broken edit: one report, the values stay, the chain hears of it all the same.
    replace_file(user_file, "{\"a\": 31,, }");
    settle();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen.back(), "30");
    const std::vector<std::string> reports = target.take();
    ASSERT_EQ(reports.size(), 1u);
    // A search from position 0 that must answer 0 is a test for how the text starts.
    EXPECT_EQ(reports[0].rfind("Error trying to parse settings: ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("in Packages/User/Preferences.velvane-settings:1:"), std::string::npos)
        << reports[0];

    // Deleting the file empties the top layer; making it again fills the same layer.
    fs::remove(user_file);
    settle();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 3; }));
    // With the user layer empty, the Linux variant's 2 is what the chain gives.
    EXPECT_EQ(seen.back(), "2");
    replace_file(user_file, "{\"a\": 32}");
    settle();
    ASSERT_TRUE(pump_until([&] { return seen.size() == 4; }));
    EXPECT_EQ(seen.back(), "32");
    // The edits, the removal and the new file all went into one layer object, so holders never
    // have to load again.
    EXPECT_EQ(settings_files.load("Preferences.velvane-settings").get(), top.get());
}

TEST_F(settings_loader_test, a_user_file_made_later_fills_the_empty_top_layer) {
    if (!watching())
        GTEST_SKIP() << "needs the inotify watcher";
    // No package has this name yet, but the load still gives a layer, and the file made below must
    // fill that same one.
    SP<settings> top = settings_files.load("Widget.velvane-settings");
    EXPECT_TRUE(top->to_value().members().empty());
    replace_file(dir / "user/User/Widget.velvane-settings", "{\"w\": 1}");
    settle();
    EXPECT_TRUE(pump_until([&] { return text_of(top, "w") == "1"; }));
}

TEST_F(settings_loader_test, an_edit_on_disk_not_yet_reloaded_survives_a_save) {
    SP<settings> top = settings_files.load("Preferences.velvane-settings");
    // The layer now holds a 3 and "mine", while the file was read with a 3 alone. The program's
    // only change is therefore "mine", and the save below must write a 4, "theirs" and "mine".
    top->set("mine", value(true));
    // The user edits the file; the program saves before the watch has told anybody.
    write_file(user_file, "{\n\t// mine\n\t\"a\": 4,\n\t\"theirs\": \"x\",\n}\n");
    ASSERT_TRUE(settings_files.save("Preferences.velvane-settings"));
    const json_parse_result saved = parse_json(read_file(user_file));
    ASSERT_TRUE(saved.ok()) << read_file(user_file);
    // The save also brings the file's own edits into the layer, without waiting for a reload.
    EXPECT_EQ(text_of(top, "a"), "4");
    EXPECT_EQ(text_of(top, "theirs"), "\"x\"");
    // The file matches the top layer alone: values from the parents, such as "b", are not written
    // into it.
    EXPECT_TRUE(saved.document.equals(top->to_value())) << read_file(user_file);
    EXPECT_NE(read_file(user_file).find("// mine"), std::string::npos);

    // A second save before the reload keeps them too.
    top->set("mine", value(false));
    ASSERT_TRUE(settings_files.save("Preferences.velvane-settings"));
    const json_parse_result again = parse_json(read_file(user_file));
    ASSERT_TRUE(again.ok());
    // Had the first save left "theirs" out of the layer but counted it as read, it would now look
    // erased by the program and be dropped.
    EXPECT_EQ(again.document.members().at("theirs").string_value(), "x");
    EXPECT_FALSE(again.document.members().at("mine").boolean_value());
}

TEST_F(settings_loader_test, a_failed_write_keeps_the_old_file_and_is_reported) {
    SP<settings> top = settings_files.load("Preferences.velvane-settings");
    top->set("a", value(int64_t(9)));
    // Every temporary name of this process is taken, so the atomic save cannot start.
    for (int attempt = 0; attempt < 10; ++attempt) {
        char name[40];
        // The name is the process id in hexadecimal followed by the attempt: process 4660 on
        // attempt 3 gives .12343.tmp.
        snprintf(name, sizeof name, ".%x%d.tmp", static_cast<unsigned>(getpid()), attempt);
        write_file(dir / ("user/User/" + std::string(name)), "occupied");
    }
    const std::string before = read_file(user_file);
    test_support::log_capture log;
    EXPECT_FALSE(settings_files.save("Preferences.velvane-settings"));
    EXPECT_EQ(read_file(user_file), before);
    EXPECT_EQ(target.take(),
              (std::vector<std::string>{
                  "Unable to write settings file: Packages/User/Preferences.velvane-settings"}));
    EXPECT_TRUE(log.contains("Unable to write settings file: Packages/User/Preferences.velvane-settings"));
    // The failed save does not undo the change in memory.
    EXPECT_EQ(text_of(top, "a"), "9");
}

// A user file past the bounds is refused with a parse error naming it, in the synchronous and the
// asynchronous load alike; the shipped values beneath stay in force, and a save does not replace the
// file it never read.
TEST_F(settings_loader_test, a_file_past_the_bounds_is_refused_and_the_values_beneath_stay) {
    // The object, "a", the list and its elements: one value more than the bound.
    std::string many = "{\"a\": 3, \"list\": [";
    // Counting the object, "a", the list and limit - 2 elements gives limit + 1 values.
    for (int64_t i = 0; i < settings_value_limit - 2; ++i)
        many += i ? ",0" : "0";
    many += "]}";
    // The padding alone is as long as the size bound, so the quotes and keys around it push the
    // file past it.
    const std::string large = "{\"a\": 3, \"pad\": \"" + std::string(settings_file_limit, 'x') + "\"}";
    const struct {
        const char* name;
        std::string text;
        std::string report;
    } cases[] = {
        {"one value past the bound", many,
         "Error trying to parse settings: Too many values in Packages/User/Big.velvane-settings:1:"},
        {"larger than the size bound", large,
         "Error trying to parse settings: File too large in Packages/User/Big.velvane-settings"},
    };
    write_file(dir / "shipped/Default/Big.velvane-settings", "{\"a\": 1}");
    for (bool asynchronous : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asynchronous ? ", asynchronous" : ""));
            // A new loader for each case, since one that had already loaded this name would hand
            // back the layer it holds.
            settings_loader files{loader, &target};
            write_file(dir / "user/User/Big.velvane-settings", c.text);
            rescan_all();
            SP<settings> top;
            if (asynchronous) {
                files.load_async("Big.velvane-settings", std::make_unique<loaded_flag>(&top));
                ASSERT_TRUE(pump_until([&] { return top; }));
            } else {
                top = files.load("Big.velvane-settings");
            }
            // The refused file has "a" as 3 ahead of the part that breaks the bound. Reading 1
            // shows that nothing of it was kept.
            EXPECT_EQ(text_of(top, "a"), "1");
            EXPECT_EQ(text_of(top, "list"), "<none>");
            const std::vector<std::string> reports = target.take();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].rfind(c.report, 0), 0u) << reports[0].substr(0, 200);

            top->set("b", value(int64_t(9)));
            // The layer holds just "b", so writing it out would lose the user's whole text.
            EXPECT_FALSE(files.save("Big.velvane-settings"));
            EXPECT_EQ(read_file(dir / "user/User/Big.velvane-settings"), c.text);
            // Drops whatever the refused save reported, so that the next case counts its own
            // reports from none.
            target.take();
        }
    }
    // Just at the bound it reads.
    std::string at_bound = "{\"list\": [";
    // Counting the object, the list, limit - 3 elements and "a" gives exactly the limit. "a"
    // stands last, so finding it shows the text was read to its end.
    for (int64_t i = 0; i < settings_value_limit - 3; ++i)
        at_bound += i ? ",0" : "0";
    at_bound += "], \"a\": 4}";
    write_file(dir / "user/User/Fits.velvane-settings", at_bound);
    rescan_all();
    EXPECT_EQ(text_of(settings_files.load("Fits.velvane-settings"), "a"), "4");
    EXPECT_TRUE(target.take().empty());
}

// A FIFO or a folder in the user file's place is refused as what it is, in the synchronous and the
// asynchronous load alike; the shipped values beneath stay in force.
TEST_F(settings_loader_test, a_fifo_or_a_folder_in_place_of_the_user_file_is_not_a_regular_file) {
    write_file(dir / "shipped/Default/Odd.velvane-settings", "{\"a\": 1}");
    const std::string odd = dir / "user/User/Odd.velvane-settings";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a load
    // that did so would hang instead of reporting.
    const struct {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(mkfifo(odd.c_str(), 0600), 0); }},
        {"folder", [&] { fs::create_directories(odd); }},
    };
    for (bool asynchronous : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asynchronous ? ", asynchronous" : ""));
            // Clears what the case before left, whether FIFO or folder, because mkfifo fails on a
            // name that exists.
            fs::remove_all(odd);
            c.make();
            rescan_all();
            settings_loader files{loader, &target};
            SP<settings> top;
            if (asynchronous) {
                files.load_async("Odd.velvane-settings", std::make_unique<loaded_flag>(&top));
                ASSERT_TRUE(pump_until([&] { return top; }));
            } else {
                top = files.load("Odd.velvane-settings");
            }
            EXPECT_EQ(text_of(top, "a"), "1");
            // Comparing the whole list also checks that the refusal is reported once and nothing
            // else is.
            EXPECT_EQ(target.take(), std::vector<std::string>{"Error trying to load settings: Not a regular "
                                                              "file in Packages/User/Odd.velvane-settings"});
        }
    }
}

} // namespace
} // namespace resources_test
