// The pickers and boxes as callers see them: one answer per call, the modal state, the headless
// script, a stub zenity on PATH, and our own prompt when there is no zenity.
#include "platform/dialog/modal_dialog.h"
#include "platform/px_input.h"
#include "platform/support/platform_test_support.h"
#include "platform/support/xvfb_session.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::environment_guard;
using test_support::log_capture;
using test_support::read_file;
using test_support::temp_dir;
using test_support::write_file;

// Every answer a completion heard, and how often it was called.
struct answers {
    int calls = 0;
    px_paths_answer last;
    // The value of modal_dialog_depth while the completion ran, which shows whether the dialog
    // still counted as open.
    int depth = 0;
};

// The pickers take a plain function and a data pointer, so the answers object travels through data
// and must outlive the call.
void hear(px_paths_answer answer, void* data) {
    auto* seen = static_cast<answers*>(data);
    ++seen->calls;
    seen->last = std::move(answer);
    seen->depth = modal_dialog_depth;
}

// A scripted answer for a box. The button is an index into the box's buttons, from 0, and
// while_open runs while that box is still open.
px_headless_dialog_answer pressing(int button, std::function<void()> while_open = {}) {
    px_headless_dialog_answer answer;
    answer.button = button;
    answer.while_open = std::move(while_open);
    return answer;
}

// The arguments the stub wrote, NUL-separated.
std::vector<std::string> split_nul(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Only text ended by a NUL is kept. The stub writes a NUL after each argument, so nothing is
    // lost, and an argument with a newline in it, such as the separator, stays whole.
    for (size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    return parts;
}

// PATH holds nothing but the test's own folder, so no installed zenity can be started: a test
// either writes a stub there or gets the built-in prompt. It is also why the stub scripts call
// /bin/sleep by its full path.
class dialog_test : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        px_headless_clear_dialogs();
        setenv("PATH", bin.path().c_str(), 1);
    }
    void TearDown() override {
        // The hook and the scripted answers live outside the fixture, so they are cleared here to
        // keep them from reaching the next test.
        px_set_dialog_box_hook(nullptr);
        px_headless_clear_dialogs();
        headless_platform::TearDown();
    }

    // A zenity on PATH that records its arguments and then runs body.
    void stub_zenity(const std::string& body) {
        // The script writes its arguments to "argv" before it runs body, so they are recorded even
        // when body fails. Each run overwrites the file, so only the last run's arguments can be
        // read.
        const std::string path = bin / "zenity";
        write_file(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + (bin / "argv") +
                             "'\n" + body + "\n");
        // Without the execute bit the script could not be started as a program.
        chmod(path.c_str(), 0755);
    }
    // Returns null when the window could not be opened, so callers check it before use.
    px_window_t* shown_window(handler_log& log) {
        px_window_t* window = open_window(log);
        if (window) {
            px_show_window(window);
            pump();
        }
        return window;
    }

    // "$@" leaves out the program's own name, so index 0 is the first real argument,
    // "--file-selection".
    std::vector<std::string> stub_arguments() { return split_nul(read_file(bin / "argv")); }

    // Built with the fixture, before SetUp replaces PATH, so it sees the original value.
    environment_guard environment{{"PATH"}};
    temp_dir bin;
    temp_dir files;
};

TEST_F(dialog_test, zenity_answers_one_file_three_files_or_a_silent_cancel) {
    log_capture log;
    const std::vector<px_file_filter> filters{{"Images", {"png", "jpg"}}};

    // The space in the file name shows that the output is split at line ends only.
    stub_zenity("printf '/x/one file.png\\n'");
    answers seen;
    px_open_file_dialog(nullptr, filters, files.path(), 0, hear, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.last, (px_paths_answer{{"/x/one file.png"}}));
    // The completion runs before the modal state is left.
    EXPECT_EQ(seen.depth, 1);
    EXPECT_EQ(stub_arguments(),
              (std::vector<std::string>{"--file-selection", "--filename=" + files.path() + "/",
                                        "--file-filter=All Files | *",
                                        "--file-filter=Images (*.png;*.jpg) | *.png *.jpg"}));

    stub_zenity("printf '/x/a\\n/x/b\\n/x/c\\n'");
    seen = {};
    px_open_file_dialog(nullptr, filters, files.path(), px_open_several_files, hear, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.last, (px_paths_answer{{"/x/a", "/x/b", "/x/c"}}));
    // Index 0 is "--file-selection"; the flag for several files puts "--multiple" right after it.
    EXPECT_EQ(stub_arguments()[1], "--multiple");

    // Exit code 1 is a cancel: the completion is still called once, with no answer, and nothing is
    // logged.
    stub_zenity("exit 1");
    seen = {};
    // Starts with an old answer, so that the empty one must really have been delivered.
    seen.last = std::vector<std::string>{"stale"};
    px_open_file_dialog(nullptr, filters, files.path(), 0, hear, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.last);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(modal_dialog_depth, 0);
}

TEST_F(dialog_test, a_failing_zenity_is_logged_with_its_exit_code) {
    log_capture log;
    // Any code that is neither success nor cancel would do; 5 is easy to find again in the log
    // line. The caller still gets exactly one call, with no answer.
    stub_zenity("exit 5");
    int calls = 0;
    show_save_dialog(nullptr, {}, files.path(), "out.txt", "txt", [&](px_path_answer answer) {
        ++calls;
        EXPECT_FALSE(answer);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(log.contains("Error showing save dialog: 5"));
    EXPECT_EQ(stub_arguments(), (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                                          "--filename=" + files.path() + "/out.txt",
                                                          "--file-filter=All Files | *"}));

    // An unusable suggested name leaves the name empty; the folder picker answers through its wrapper.
    stub_zenity("printf '%s\\n' \"$PWD\"");
    // The colon makes the name unusable, so --filename, at index 3 after the three save options,
    // ends with the folder's slash.
    show_save_dialog(nullptr, {}, files.path(), "bad:name", "", [](px_path_answer) {});
    ASSERT_EQ(stub_arguments().size(), 5u);
    EXPECT_EQ(stub_arguments()[3], "--filename=" + files.path() + "/");
    px_paths_answer folders;
    // The stub prints its own working directory, so the answered folder is the value the start
    // folder is compared with below. The several option adds --multiple and --separator, which
    // puts --filename at index 4 of five.
    show_folder_dialog(nullptr, "", true, [&](px_paths_answer answer) { folders = std::move(answer); });
    ASSERT_TRUE(folders);
    ASSERT_EQ(folders->size(), 1u);
    // An empty start folder is the current directory.
    ASSERT_EQ(stub_arguments().size(), 5u);
    EXPECT_EQ(stub_arguments()[4], "--filename=" + folders->front() + "/");
}

TEST_F(dialog_test, the_headless_script_answers_before_anything_is_shown) {
    // If zenity were started in spite of the script, "/never" would turn up as the answer.
    stub_zenity("printf '/never\\n'");
    px_headless_dialog_answer picked;
    picked.paths = std::vector<std::string>{"/scripted"};
    // Answers are used in the order they were queued: the folder picker takes the path, the
    // question takes button 1, which is No, and the confirmation takes button 0, which is OK.
    px_headless_queue_dialog_answer(picked);
    px_headless_queue_dialog_answer(pressing(1));
    px_headless_queue_dialog_answer(pressing(0));
    answers seen;
    px_select_folder_dialog(nullptr, "/srv", false, hear, &seen);
    EXPECT_EQ(seen.last, (px_paths_answer{{"/scripted"}}));
    EXPECT_EQ(px_yes_no_cancel(nullptr, "Discard?", nullptr, nullptr, nullptr), px_dialog_no);
    EXPECT_TRUE(px_confirm(nullptr, nullptr, nullptr, nullptr));

    const std::vector<px_dialog_box>& shown = px_headless_dialogs_shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].kind, px_dialog_kind::select_folder);
    EXPECT_EQ(shown[0].path, "/srv/");
    EXPECT_EQ(shown[1].title, "Corvane");
    EXPECT_EQ(shown[1].text, "Discard?");
    EXPECT_EQ(shown[1].buttons, (std::vector<std::string>{"Yes", "No", "Cancel"}));
    // Null texts: an empty main text, the application name, "OK" and Cancel.
    EXPECT_EQ(shown[2].title, "Corvane");
    EXPECT_EQ(shown[2].text, "");
    EXPECT_EQ(shown[2].buttons, (std::vector<std::string>{"OK", "Cancel"}));
}

// The hook a window layer would install: answers from a list, recording each box.
std::vector<px_dialog_box> hooked;
// Pairs of a button and a typed path, used from the front. Like hooked, this list outlives a
// single test, so each test sets what it needs before it opens a box.
std::vector<std::pair<int, std::string>> hook_answers;
// The box is recorded before its path is changed, so hooked holds what the user would have been
// shown. With no answers left it returns -1, a box closed without a button, which also keeps a
// repeated prompt from going on for ever.
int scripted_hook(px_window_t*, px_dialog_box& box) {
    hooked.push_back(box);
    if (hook_answers.empty())
        return -1;
    // auto copies the pair, so its values stay valid after the front element is erased.
    auto [button, path] = hook_answers.front();
    hook_answers.erase(hook_answers.begin());
    if (!path.empty())
        box.path = path;
    return button;
}

TEST_F(dialog_test, answer_codes_of_the_questions_follow_the_pressed_button) {
    px_set_dialog_box_hook(scripted_hook);
    const struct {
        int button;
        px_dialog_action_t action;
        bool confirmed;
    } table[] = {{0, px_dialog_yes, true},
                 {1, px_dialog_no, false},
                 {2, px_dialog_cancel, false},
                 {-1, px_dialog_cancel, false}};
    for (const auto& row : table) {
        hooked.clear();
        // Two equal answers, one for each of the two questions asked in this round.
        hook_answers = {{row.button, ""}, {row.button, ""}};
        EXPECT_EQ(px_yes_no_cancel(nullptr, "m", "t", "Keep", "Drop"), row.action) << row.button;
        // Starts as the opposite of the expected result, so a callback that never runs fails the
        // check.
        bool confirmed = !row.confirmed;
        show_message_box(nullptr, "m", nullptr, "Push", [&](bool answer) { confirmed = answer; });
        EXPECT_EQ(confirmed, row.confirmed) << row.button;
        ASSERT_EQ(hooked.size(), 2u);
        // The given labels replace Yes and No, while Cancel is always added as the last button.
        EXPECT_EQ(hooked[0].buttons, (std::vector<std::string>{"Keep", "Drop", "Cancel"}));
        EXPECT_EQ(hooked[1].buttons, (std::vector<std::string>{"Push", "Cancel"}));
    }
    hooked.clear();
    // Both answers have been used by now, so the hook closes this box with -1; only its contents
    // are checked.
    px_show_error_message(nullptr, "It broke");
    ASSERT_EQ(hooked.size(), 1u);
    EXPECT_EQ(hooked[0].kind, px_dialog_kind::error);
    EXPECT_EQ(hooked[0].title, "Corvane");
    EXPECT_EQ(hooked[0].buttons, (std::vector<std::string>{"OK"}));
}

TEST_F(dialog_test, a_zenity_save_gets_the_default_extension_and_asks_before_replacing) {
    px_set_dialog_box_hook(scripted_hook);
    write_file(files / "kept.txt", "old");
    const std::vector<px_file_filter> filters{{"Text", {"txt"}}};
    // Only kept.txt exists, so only the typed name "kept", which becomes kept.txt, leads to the
    // replace question. In the last row the second run answers other.txt, which does not exist and
    // so needs no question.
    const struct {
        std::string typed;
        std::vector<std::pair<int, std::string>> boxes; // the replace question's answers
        std::string saved;
        size_t zenity_runs;
    } table[] = {
        {"new", {}, files / "new.txt", 1},
        {"notes.md", {}, files / "notes.md", 1},
        {"kept", {{0, ""}}, files / "kept.txt", 1},
        // Declining the replacement opens the picker again, on the name it would have replaced.
        {"kept", {{-1, ""}}, files / "other.txt", 2},
    };
    for (const auto& row : table) {
        hooked.clear();
        hook_answers = row.boxes;
        // Each run logs its --filename; the second run answers other.txt.
        stub_zenity("for a in \"$@\"; do case \"$a\" in --filename=*) echo \"$a\" >> '" + (bin / "runs") +
                    "';; esac; done\n"
                    "if [ -e '" +
                    (bin / "asked") + "' ]; then echo '" + (files / "other.txt") + "'; exit 0; fi\n: > '" +
                    (bin / "asked") + "'\necho '" + (files / row.typed) + "'");
        // Both files carry state from one zenity run to the next. "asked" tells the stub that it
        // has run before, so it must be gone when a new row starts, or the first run would answer
        // other.txt at once.
        unlink((bin / "runs").c_str());
        unlink((bin / "asked").c_str());
        px_path_answer saved;
        int calls = 0;
        show_save_dialog(nullptr, filters, files.path(), "", "txt", [&](px_path_answer answer) {
            ++calls;
            saved = std::move(answer);
        });
        EXPECT_EQ(calls, 1) << row.typed;
        EXPECT_EQ(saved, row.saved) << row.typed;
        // Each scripted box answer must have been asked for, and no further box may have appeared.
        EXPECT_EQ(hooked.size(), row.boxes.size()) << row.typed;
        const std::string runs = read_file(bin / "runs");
        // The stub adds one line for each run, so the number of newlines is the number of times
        // the picker was opened.
        EXPECT_EQ(static_cast<size_t>(std::count(runs.begin(), runs.end(), '\n')), row.zenity_runs)
            << row.typed;
        if (row.zenity_runs == 2) {
            EXPECT_NE(runs.find("--filename=" + (files / "kept.txt") + "\n"), std::string::npos) << runs;
        }
    }
}

TEST_F(dialog_test, a_quit_while_zenity_runs_ends_the_picker_with_no_answer) {
    // The stub would wait for a minute: only ending its process group lets the call return.
    stub_zenity("/bin/sleep 60 &\nwait");
    // The timer is set before the picker opens, so it can only fire while the picker is waiting
    // for zenity. That works because the wait keeps running timers.
    px_set_timeout([] { px_quit(); }, 0);
    answers seen;
    seen.last = std::vector<std::string>{"stale"};
    px_open_file_dialog(nullptr, {}, files.path(), 0, hear, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.last);
    EXPECT_EQ(modal_dialog_depth, 0);
    // The quit is still pending for the enclosing loop.
    EXPECT_EQ(px_run_message_loop(), -1);
}

// No stub is written here and PATH has no other folder, so the pickers fall back to the prompt,
// which goes through the hook.
TEST_F(dialog_test, without_zenity_our_prompt_asks_until_the_path_fits) {
    px_set_dialog_box_hook(scripted_hook);
    write_file(files / "kept.txt", "old");
    mkdir((files / "sub").c_str(), 0755);

    // Open: a missing file and a folder are refused with a note; a relative name is taken from the folder.
    hooked.clear();
    // One answer for each prompt. A refused path opens the prompt again with the reason in its
    // note, so the note about answer n is found in box n + 1.
    hook_answers = {{0, "missing.txt"}, {0, "sub"}, {0, "kept.txt"}};
    answers seen;
    px_open_file_dialog(nullptr, {{"Text", {"txt"}}}, files.path(), px_open_several_files, hear, &seen);
    EXPECT_EQ(seen.last, (px_paths_answer{{files / "kept.txt"}}));
    ASSERT_EQ(hooked.size(), 3u);
    EXPECT_EQ(hooked[0].kind, px_dialog_kind::path_prompt);
    EXPECT_EQ(hooked[0].path, files.path() + "/");
    EXPECT_EQ(hooked[1].note, "No file " + (files / "missing.txt"));
    EXPECT_EQ(hooked[2].note, (files / "sub") + " is a folder");

    // Save: the default extension is added, and replacing a file asks first.
    hooked.clear();
    // Four boxes follow: the prompt takes "kept", button 1 declines the replacement, the prompt
    // returns and takes "kept" again, and button 0 accepts. A declined question therefore leads
    // back to the prompt and does not end the dialog.
    hook_answers = {{0, "kept"}, {1, ""}, {0, "kept"}, {0, ""}};
    px_path_answer saved;
    show_save_dialog(nullptr, {{"Text", {"txt"}}}, files.path(), "new.txt", "txt",
                     [&](px_path_answer answer) { saved = std::move(answer); });
    EXPECT_EQ(saved, files / "kept.txt");
    ASSERT_EQ(hooked.size(), 4u);
    EXPECT_EQ(hooked[0].path, files / "new.txt");
    EXPECT_EQ(hooked[0].note, "Type: Text (*.txt)");
    EXPECT_EQ(hooked[1].kind, px_dialog_kind::confirm);
    EXPECT_EQ(hooked[1].text, (files / "kept.txt") + " already exists. Replace it?");

    // Cancel answers nothing; a folder must exist.
    hook_answers = {{0, files / "nowhere"}, {-1, ""}};
    seen = {};
    seen.last = std::vector<std::string>{"stale"};
    // The first path does not exist and is refused, and the second prompt is closed. The refusal
    // itself does not reach the completion, which hears one call only.
    px_select_folder_dialog(nullptr, files.path(), false, hear, &seen);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_FALSE(seen.last);

    // A folder to be made: a file is refused, a path where nothing is yet is taken, as git init
    // takes it (with the folders above it).
    hooked.clear();
    // "kept.txt" exists as a file and is refused; neither "new" nor "new/deeper" exists, and the
    // path is taken relative to the start folder.
    hook_answers = {{0, "kept.txt"}, {0, "new/deeper"}};
    seen = {};
    px_select_new_folder_dialog(nullptr, files.path(), hear, &seen);
    EXPECT_EQ(seen.last, (px_paths_answer{{files / "new/deeper"}}));
    ASSERT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked[1].note, (files / "kept.txt") + " is a file");
    hook_answers = {{0, "sub"}};
    px_select_new_folder_dialog(nullptr, files.path(), hear, &seen);
    EXPECT_EQ(seen.last, (px_paths_answer{{files / "sub"}})) << "an existing folder is taken too";
}

TEST_F(dialog_test, the_owner_takes_no_input_while_zenity_runs) {
    handler_log& log = new_log();
    px_window_t* owner = shown_window(log);
    ASSERT_NE(owner, nullptr);
    // The stub answers once the test has typed into the owner.
    stub_zenity("while [ ! -e '" + (files / "go") + "' ]; do /bin/sleep 0.01; done; echo /x/y");
    // This runs inside the picker's wait. The key is sent first, and "go" is written from a second
    // timer, so the key has a chance to reach the owner before the stub is allowed to finish.
    px_set_timeout(
        [&] {
            // Drops the events from opening the window, so the later counts cover only the two
            // keys typed here.
            log.clear();
            px_headless_key(owner, 'a', true, 0);
            px_set_timeout([&] { write_file(files / "go", ""); }, 0);
        },
        0);
    answers seen;
    px_open_file_dialog(owner, {}, files.path(), 0, hear, &seen);
    EXPECT_EQ(seen.last, (px_paths_answer{{"/x/y"}}));
    EXPECT_TRUE(log.of_kind(px_event_key).empty());
    // The second key shows that input comes back after the picker, and that the empty result above
    // was not caused by a log that misses keys.
    px_headless_key(owner, 'b', true, 0);
    pump();
    EXPECT_EQ(log.of_kind(px_event_key).size(), 1u);
}

TEST_F(dialog_test, nested_dialogs_release_the_capture_once_and_hold_deferred_calls) {
    handler_log& log = new_log();
    px_window_t* window = shown_window(log);
    ASSERT_NE(window, nullptr);
    // The capture is taken before any dialog opens, and the log is then cleared, so the one loss
    // counted below comes from the dialogs.
    px_set_capture(window);
    log.clear();

    int deferred = 0;
    int depth_inside = 0;
    // All of this runs while the outer box is open, so the inner message is nested in it and sees
    // a depth of 2.
    px_headless_queue_dialog_answer(pressing(0, [&] {
        px_post_deferred([&] { ++deferred; });
        // Queued only now, when the outer box has already taken its own answer, so this one goes
        // to the inner box.
        px_headless_queue_dialog_answer(pressing(0, [&] { depth_inside = modal_dialog_depth; }));
        px_show_message(window, "inner");
        // Asks for the deferred calls while the outer box is still open; the call posted above
        // must stay waiting.
        px_run_deferred_calls();
    }));
    px_show_error_message(window, "outer");
    EXPECT_EQ(depth_inside, 2);
    EXPECT_EQ(deferred, 0);
    // The outer dialog takes the capture away, and the inner one finds none left to release, so
    // the window hears of it once.
    EXPECT_EQ(log.of_kind(px_event_capture_lost).size(), 1u);
    EXPECT_EQ(modal_dialog_depth, 0);
    // With the depth back at 0 the waiting call runs, which shows that it was held and not
    // dropped.
    px_run_deferred_calls();
    EXPECT_EQ(deferred, 1);
}

} // namespace
