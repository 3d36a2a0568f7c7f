// Macros: recording typed text and commands, replaying them as one undo step, the status texts,
// saving through the save dialog (the old file kept when writing fails), and running macro files
// from the packages and inline lists.
#include "core/fs/file.h"
#include "platform/clipboard/clipboard_contents.h"
#include "platform/px_dialog.h"
#include "platform/px_headless_clipboard.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/view/clipboard/clipboard_extra.h"
#include "text/view/commands/macros.h"
#include "text/view/commands/text_command.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/notify/notification_manager.h"
#include "text/view/support/editing_script.h"
#include "ui/controls/support/fake_window.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using test_support::editing_fixture;

// Binary mode keeps line feeds as they are on disk, so saved files can be compared byte for byte.
// A file that cannot be opened reads as an empty string.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The recorded macro, the notification target and the headless dialogs belong to the process and
// not to a control. The fixture therefore resets them around each test, so that none depends on
// what ran before it.
class macro_test : public ::testing::Test {
protected:
    // The body runs after the members below are built, so the registered pointer refers to a
    // complete object.
    macro_test() {
        recorded_macro().clear();
        set_process_notification_target(&status);
    }
    // The target is unset here in the body, while status still exists; the members are destroyed
    // after it.
    ~macro_test() override {
        set_process_notification_target(nullptr);
        recorded_macro().clear();
        px_headless_clear_dialogs();
    }

    // Sends one character event per code point through the control's event handler, the way keys
    // arrive, instead of running the insert command. That is what lets a test see how a run of
    // typed characters is recorded.
    void type(editing_fixture& f, const std::u32string& text) {
        for (char32_t c : text) {
            px_event_t event(px_event_char, nullptr);
            event.character.code_point = uint32_t(c);
            f.control->handle_event(event);
        }
    }

    // The queue stands before status because members are built in this order and destroyed in
    // reverse: status is given the queue and must not outlive it.
    work_queue queue;
    NotificationManager status{true, queue, nullptr};
};

// Five typed characters, one move and three deletes turn an empty text into "h|o": "hello|", then
// "hell|o", then l, l and e go. The recording holds five steps, since the typing counts as one
// insert and each delete counts by itself.
TEST_F(macro_test, typed_text_and_repeated_commands_replay_in_one_undo_step) {
    editing_fixture f;
    f.set("auto_complete", value(false));
    f.load("|");
    ASSERT_TRUE(f.run("start_record_macro"));
    EXPECT_EQ(status.last_status(), "Starting to record macro...");
    EXPECT_FALSE(f.enabled("run_macro")) << "nothing recorded yet";
    type(f, U"hello");
    f.run(R"(move {"by": "characters", "forward": false})");
    for (int i = 0; i < 3; ++i)
        f.run("left_delete");
    // Steps have been made by now, yet playback stays off until the recording has been stopped.
    EXPECT_FALSE(f.enabled("run_macro"));
    EXPECT_EQ(f.caption("toggle_record_macro"), "Stop Recording Macro");
    // Toggling while a recording runs ends it and leaves its steps in recorded_macro(), which is
    // read below.
    ASSERT_TRUE(f.run("toggle_record_macro"));
    EXPECT_EQ(f.caption("toggle_record_macro"), "Record Macro");
    EXPECT_EQ(f.marked(), "h|o");
    // Each step is an object with a command name and its args. Putting both back into command
    // notation makes the whole list comparable as plain strings; a step without arguments shows as
    // its bare name.
    std::vector<std::string> recorded;
    for (const value& entry : recorded_macro())
        recorded.push_back(text_command_string(entry.members().at("command").string_value().c_str(),
                                               entry.members().at("args")));
    // The typed word was one merged group; the deletes were one group repeated three times.
    EXPECT_EQ(recorded, (std::vector<std::string>{R"(insert {"characters": "hello"})",
                                                  R"(move {"by": "characters", "forward": false})",
                                                  "left_delete", "left_delete", "left_delete"}));
    EXPECT_EQ(status.last_status(), "Recorded macro with 5 commands");

    // Loading a new text does not touch the recorded macro. Playback inserts hello after ab, steps
    // back over the o and deletes three characters, which gives "abh|o".
    f.load("ab|");
    ASSERT_TRUE(f.run("run_macro"));
    EXPECT_EQ(status.last_status(), "Running macro with 5 commands");
    EXPECT_EQ(f.marked(), "abh|o");
    EXPECT_EQ(f.last_group(), "run_macro");
    f.run("undo");
    EXPECT_EQ(f.marked(), "ab|") << "one undo reverts the whole playback";
}

// The first recording inserts one x and the second records nothing. Playing afterwards adds
// another x to the text, which shows that the first recording is still the one being played.
TEST_F(macro_test, an_empty_recording_keeps_the_last_macro_and_singular_counts_read_so) {
    editing_fixture f;
    f.load("|");
    f.run("start_record_macro");
    f.run(R"(insert {"characters": "x"})");
    f.run("stop_record_macro");
    EXPECT_EQ(status.last_status(), "Recorded macro with 1 command");
    f.run("start_record_macro");
    f.run("stop_record_macro");
    EXPECT_EQ(status.last_status(), "Stopped recording macro");
    ASSERT_EQ(recorded_macro().size(), 1u) << "the earlier macro stays";
    f.run("run_macro");
    EXPECT_EQ(status.last_status(), "Running macro with 1 command");
    EXPECT_EQ(f.marked(), "xx|");

    // Emptied first, so that any text found afterwards would have come from the stop command
    // itself.
    status.statusMessage("");
    f.run("stop_record_macro");
    EXPECT_EQ(status.last_status(), "") << "stopping while idle does nothing";
}

// A bad entry is passed over and the list goes on. Here a is inserted, the entry without a name
// and the unknown command are each logged once, left_delete takes the a away again, and c is
// inserted last.
TEST_F(macro_test, inline_lists_skip_what_they_cannot_run) {
    editing_fixture f;
    f.load("|");
    // The capture is set up before the command runs, because the messages are written during the
    // run.
    test_support::log_capture log;
    EXPECT_TRUE(f.run(R"(run_inline_macro {"commands": [)"
                      R"({"command": "insert", "args": {"characters": "a"}},)"
                      R"({"args": {"characters": "b"}},)"
                      R"({"command": "no_such_command"},)"
                      R"({"command": "left_delete", "args": null},)"
                      R"({"command": "insert", "args": {"characters": "c"}}]})"));
    EXPECT_EQ(f.marked(), "c|") << "a, then delete it, then c";
    EXPECT_EQ(log.count_starting_with("Missing command name"), 1);
    EXPECT_EQ(log.count_starting_with("Unknown macro command no_such_command"), 1);
    // The group is named after the whole command with its arguments. Keys come out in alphabetical
    // order, so args stands before command although the input has them the other way round, and
    // the entries that were skipped are still listed.
    EXPECT_EQ(f.last_group(),
              R"(run_inline_macro {"commands": [{"args": {"characters": "a"}, "command": "insert"}, )"
              R"({"args": {"characters": "b"}}, {"command": "no_such_command"}, )"
              R"({"args": null, "command": "left_delete"}, {"args": {"characters": "c"}, )"
              R"("command": "insert"}]})");
    // A value that is not a list still counts as a handled command and changes nothing.
    EXPECT_TRUE(f.run(R"(run_inline_macro {"commands": 5})"));
    EXPECT_EQ(f.marked(), "c|");
}

TEST_F(macro_test, widgets_have_no_recording_commands) {
    editing_fixture f;
    f.set("is_widget", value(true));
    editing_fixture widget;
    // The setting goes in before the new control is built, so the control knows that it is a
    // widget from its construction on.
    widget.values->set("is_widget", value(true));
    widget.control = make_sp<skyline_text_control>(
        widget.view.get(), text_control_init_data{.parts = &standard_text_control_parts()});
    EXPECT_EQ(widget.control->find_command("start_record_macro"), nullptr);
    EXPECT_EQ(widget.control->find_command("save_macro"), nullptr);
    // Inline macros stay available, so it is recording and saving that a widget lacks, not
    // playback.
    EXPECT_NE(widget.control->find_command("run_inline_macro"), nullptr);
}

// Adds package files on disk to the macro set-up. The temporary directory, the mounts and the
// loader come from the base fixture, so they exist before this constructor runs and are still
// there in this destructor.
class package_files_test : public resources_test::resource_fixture {
protected:
    // The directory has to exist before it is mounted, and the mount gives the packages their
    // names: "Packages/User/x.velvane-macro" is the file packages/User/x.velvane-macro below the
    // temporary directory. The protocols come last because they are given the base's files and
    // loader.
    package_files_test() {
        recorded_macro().clear();
        set_process_notification_target(&status);
        std::filesystem::create_directories(dir / "packages/User");
        mount({{"Packages/", dir / "packages", {}}});
        register_resource_url_protocols(files, loader);
    }
    ~package_files_test() override {
        // The registered protocols are process-wide but use the base fixture's objects, so they
        // are removed before the base is destroyed.
        clear_url_protocols();
        set_process_notification_target(nullptr);
        recorded_macro().clear();
        px_headless_clear_dialogs();
    }

    work_queue queue;
    NotificationManager status{true, queue, nullptr};
};

TEST_F(package_files_test, macros_run_from_package_files_and_not_from_bare_paths) {
    test_support::write_file(dir / "packages/User/x.velvane-macro",
                             "// typed twice\n[{\"command\": \"insert\", \"args\": {\"characters\": \"ab\"}},"
                             " {\"command\": \"insert\", \"args\": {\"characters\": \"!\"}}]");
    test_support::write_file(dir / "packages/User/object.velvane-macro", "{}");
    test_support::write_file(dir / "packages/User/broken.velvane-macro", "[\n  {\"command\" }");
    // The files were written after the mount, so the loader has to look again before it can find
    // them.
    rescan_all();
    editing_fixture f;
    f.load("|");
    EXPECT_EQ(f.caption(R"(run_macro_file)"), "Run Macro File");
    inline_buffer caption;
    EXPECT_STREQ(f.control->find_command("run_macro_file")->caption(value::make_object(), &caption),
                 "Run Macro File");
    // With a file argument the caption is the file's name without directory and extension; without
    // one it is the general text.
    value args = value::make_object();
    args.members()["file"] = value("Packages/User/x.velvane-macro");
    EXPECT_STREQ(f.control->find_command("run_macro_file")->caption(args, &caption), "x");

    ASSERT_TRUE(f.run(R"(run_macro_file {"file": "Packages/User/x.velvane-macro"})"));
    EXPECT_EQ(f.marked(), "ab!|");
    // The file holds two inserts, ab and "!", and one undo takes both back.
    f.run("undo");
    EXPECT_EQ(f.marked(), "|");

    status.statusMessage("");
    f.run(R"(run_macro_file {"file": "Packages/User/object.velvane-macro"})");
    EXPECT_EQ(f.marked(), "|");
    EXPECT_EQ(status.last_status(), "") << "an object runs nothing and says nothing";

    // Unlike a wrong top-level type, which is passed over in silence, text that does not parse is
    // logged. In neither case does the editor's text change.
    test_support::log_capture log;
    f.run(R"(run_macro_file {"file": "Packages/User/broken.velvane-macro"})");
    EXPECT_EQ(log.count_starting_with("Unable to parse macro: "), 1);
    EXPECT_EQ(f.marked(), "|");

    const std::string bare = dir / "packages/User/x.velvane-macro";
    f.run("run_macro_file {\"file\": \"" + bare + "\"}");
    EXPECT_EQ(status.last_status(), "Unable to open " + bare);
    f.run(R"(run_macro_file {"file": "Packages/User/missing.velvane-macro"})");
    EXPECT_EQ(status.last_status(), "Unable to open res://Packages/User/missing.velvane-macro");
    f.run("run_macro_file {\"file\": \"file://" + bare + "\"}");
    EXPECT_EQ(f.marked(), "ab!|") << "a file:// URL reads the file system";
}

// Goes through the three outcomes of the save dialog: a file written, a write that fails and a
// cancelled dialog. The same two recorded steps serve for all of them, as saving does not use the
// macro up.
TEST_F(package_files_test, save_writes_the_macro_and_keeps_the_old_file_when_it_cannot) {
    editing_fixture f;
    fake_window window;
    window.set_root_control(f.control.get());
    f.load("|");
    f.run("start_record_macro");
    f.run(R"(insert {"characters": "a"})");
    f.run("select_all");
    f.run("stop_record_macro");

    const std::filesystem::path target = dir / "saved.velvane-macro";
    // The answer must be queued before the command runs, because no user is there to give one
    // while the dialog is open.
    px_headless_queue_dialog_answer({-1, std::vector<std::string>{target.string()}, {}});
    ASSERT_TRUE(f.run("save_macro"));
    // Stops the test here if no dialog was shown, since back() on an empty list would be
    // undefined.
    ASSERT_FALSE(px_headless_dialogs_shown().empty());
    EXPECT_EQ(px_headless_dialogs_shown().back().kind, px_dialog_kind::save_file);
    // The layout is checked to the byte: tabs for indentation, keys in alphabetical order, a line
    // feed at the end, and a null args for the step that had none.
    EXPECT_EQ(read_text(target), "[\n\t{\n\t\t\"args\":\n\t\t{\n\t\t\t\"characters\": \"a\"\n\t\t},\n"
                                 "\t\t\"command\": \"insert\"\n\t},\n\t{\n\t\t\"args\": null,\n"
                                 "\t\t\"command\": \"select_all\"\n\t}\n]\n");
    EXPECT_EQ(status.last_status(), "Saved " + target.string());

    // Every temporary name the atomic write would try is taken: the write fails, and the macro
    // file already there stays whole.
    const std::filesystem::path locked = dir / "locked";
    std::filesystem::create_directories(locked);
    test_support::write_file(locked / "old.velvane-macro", "[]\n");
    // A directory under each name keeps a file from being created there. For process id 4660,
    // which is 1234 in hexadecimal, attempt 3 gives ".12343.tmp". The names and the count of ten
    // have to match what the atomic write tries: one free name and the save would succeed.
    for (int attempt = 0; attempt < 10; ++attempt) {
        char name[40];
        std::snprintf(name, sizeof name, ".%x%d.tmp", static_cast<unsigned>(getpid()), attempt);
        std::filesystem::create_directories(locked / name);
    }
    px_headless_queue_dialog_answer(
        {-1, std::vector<std::string>{(locked / "old.velvane-macro").string()}, {}});
    test_support::log_capture log;
    // The outcome is judged by the old file's content and the log, so the command's own result is
    // not looked at.
    f.run("save_macro");
    EXPECT_EQ(read_text(locked / "old.velvane-macro"), "[]\n");
    EXPECT_EQ(log.count_starting_with("error: Unable to save " + (locked / "old.velvane-macro").string()), 1);

    // No path list at all stands for a cancelled dialog.
    px_headless_queue_dialog_answer({-1, std::nullopt, {}});
    status.statusMessage("");
    f.run("save_macro");
    EXPECT_EQ(status.last_status(), "") << "a cancelled dialog does nothing";
}

// A paste into an empty editor may change its syntax twice: first to the copy's, then to one whose
// first-line pattern matches the pasted text.
TEST_F(package_files_test, a_paste_into_an_empty_editor_takes_a_first_line_syntax_after_the_copied_one) {
    test_support::write_file(dir / "packages/Z/Zed.velvane-syntax",
                             "%YAML 1.2\n---\nname: Zed\nscope: source.zed\nfirst_line_match: '^#!zed'\n"
                             "contexts:\n  main:\n    - match: x\n");
    // Makes the new syntax known to the loader before the finder is built on it.
    rescan_all();
    // Declared before the fixture, so it is destroyed after the control that holds a pointer to
    // it.
    SyntaxFinder finder(loader, nullptr, nullptr);
    editing_fixture f;
    text_control_init_data init;
    init.parts = &standard_text_control_parts();
    init.syntax_finder = &finder;
    // The finder reaches a control through its init data, so the fixture's control is replaced by
    // a new one on the same view.
    f.control = make_sp<skyline_text_control>(f.view.get(), init);
    std::vector<std::string> seen;
    // The callback may run for a change to any setting, so a syntax equal to the last one noted is
    // dropped. What remains is the order of real syntax changes. The address of seen also serves
    // as the key for removing the callback.
    f.values->add_on_change(&seen, [&] {
        std::string syntax;
        if (f.values->get_string("syntax", syntax) && (seen.empty() || seen.back() != syntax))
            seen.push_back(syntax);
    });
    const std::string record = write_clipboard_extra({false, "Packages/Python/Python.velvane-syntax", ""});
    // The clipboard carries two things that disagree: a record naming Python as the copy's syntax,
    // and text whose first line matches Zed's pattern.
    px_headless_clipboard_set(
        px_clipboard_t::system,
        {{"UTF8_STRING", "#!zed run\nx\n"}, {"quillon-extra", make_private_block(substring(record))}});
    f.load("|");
    ASSERT_TRUE(f.run("paste"));
    EXPECT_EQ(seen, (std::vector<std::string>{"Packages/Python/Python.velvane-syntax",
                                              "Packages/Z/Zed.velvane-syntax"}));
    // The callback writes to seen, which is destroyed before the fixture, so it has to be taken
    // off first.
    f.values->clear_on_change(&seen);
    px_headless_clipboard_clear();
}

} // namespace
