// Dialog boxes as our own windows, headless: the keys and clicks that answer them, the prompt's
// entry, what they draw, and the platform's questions shown through the hook.
#include "ui/window/support/window_test_support.h"

#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "platform/px_appearance.h"
#include "platform/px_dialog.h"
#include "platform/px_input.h"
#include "platform/px_window.h"
#include "ui/window/dialog/dialog_box_control.h"
#include "ui/window/factory/dialog_box_window.h"
#include "ui/window/impl/window_list.h"

#include "platform/support/xvfb_session.h"
#include "support/temp_dir.h"

namespace {

// Runs each box to its end inside one blocking call: answer() queues a zero-delay timer, then
// show_dialog_window() runs the box, and the timer's callback drives the box's window with
// injected keys, text and clicks. The callback has to finish by answering the box, because the
// call returns that answer. Pixels, text lines and sizes are likewise read in the callback, while
// the window exists, and compared afterwards.
class dialog_window_test : public window_test {
protected:
    void SetUp() override {
        // The project's own fonts: the boxes measure and draw text.
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
        // Comes after the setenv because fontconfig reads FONTCONFIG_FILE when it loads its
        // configuration; set later, the variable could miss the first font lookup.
        window_test::SetUp();
    }
    void TearDown() override {
        // The hook is global state, so it is cleared here rather than left in place for the next
        // test.
        px_set_dialog_box_hook(nullptr);
        window_test::TearDown();
    }

    // Shows the box and, once it is up, hands its window to act.
    int answer(px_dialog_box& box, std::function<void(px_window_t*)> act, px_window_t* owner = nullptr) {
        // Queued before the box is shown, since the next call does not return until the box is
        // answered. act is copied into the timer; whatever it captures by reference stays alive
        // because the caller is still waiting in answer().
        px_set_timeout([this, act] { act(dialog_window()); }, 0);
        return show_dialog_window(owner, box);
    }

    // Takes the last window in the list, so the box must be the newest one: an owner opened
    // earlier stands before it. The list must not be empty.
    static px_window_t* dialog_window() { return window_list().back()->native_window(); }
    static dialog_box_control& contents(px_window_t* native) {
        // The cast is unchecked and holds only for a dialog box's window, whose root control is a
        // dialog_box_control; an owner window opened by a test has another kind of root.
        return static_cast<dialog_box_control&>(*find_window(native)->get_root_control());
    }
};

px_dialog_box question() {
    px_dialog_box box;
    box.kind = px_dialog_kind::question;
    box.title = "Corvane";
    box.text = "Discard the changes?";
    box.buttons = {"Yes", "No", "Cancel"};
    return box;
}

void press(px_window_t* window, int32_t key) {
    px_headless_key(window, key, true, 0);
    px_headless_key(window, key, false, 0);
}

TEST_F(dialog_window_test,
       enter_presses_the_default_esc_and_the_close_box_cancel_a_click_presses_its_button) {
    // Answers are indexes into the buttons, and -1 means cancelled. With default_button untouched,
    // Enter gives 0, "Yes".
    px_dialog_box box = question();
    EXPECT_EQ(answer(box, [](px_window_t* w) { press(w, px_key_enter); }), 0);
    // Moving the default to "No" shows that keypad Enter follows default_button rather than the
    // first button. The same box is reused, so this default also stands for the cases below, where
    // Escape and closing still give -1.
    box.default_button = 1;
    EXPECT_EQ(answer(box, [](px_window_t* w) { press(w, px_key_keypad_enter); }), 1);
    EXPECT_EQ(answer(box, [](px_window_t* w) { press(w, px_key_escape); }), -1);
    EXPECT_EQ(answer(box, [](px_window_t* w) { px_headless_close(w); }), -1);
    EXPECT_EQ(answer(box,
                     [](px_window_t* w) {
                         // Clicks the centre of "Cancel". A click answers with the button's index,
                         // 2, unlike Escape, which gives -1 even though the box has a button of
                         // that name.
                         const rect r = contents(w).button_rect(2);
                         const vec2 middle{(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
                         px_headless_button(w, px_button_left, true, middle);
                         px_headless_button(w, px_button_left, false, middle);
                     }),
              2);
    // Every dialog window is gone again.
    pump();
    // No owner was opened in this test, so the list must be empty, not merely shorter.
    EXPECT_TRUE(window_list().empty());
}

TEST_F(dialog_window_test, tab_and_the_arrows_move_the_focus_that_enter_and_space_press) {
    // Only the focused button is drawn as the default.
    px_dialog_box box = question();
    std::vector<uint32_t> fills;
    EXPECT_EQ(answer(box,
                     [&](px_window_t* w) {
                         // Shift+Tab steps back from button 0 and wraps to button 2, which Enter
                         // then presses.
                         px_headless_key(w, px_key_tab, true, px_mod_shift);
                         px_headless_key(w, px_key_tab, false, px_mod_shift);
                         // Lets the window repaint with the new focus before its pixels are read.
                         pump();
                         for (size_t i = 0; i < 3; ++i) {
                             const rect r = contents(w).button_rect(i);
                             fills.push_back(px_headless_pixel(w, static_cast<int>(r.x0) + 4,
                                                               static_cast<int>(r.y0) + 4));
                         }
                         press(w, px_key_enter);
                     }),
              2);
    // Buttons 0 and 1 are white and the focused button 2 has the default button's blue, although
    // default_button is still the first.
    EXPECT_EQ(fills, (std::vector<uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF1A6AC0u}));

    // Focus starts on button 0 and wraps both ways. Three Tabs go 0, 1, 2, 0, so Space answers 0;
    // Right, Right, Left go 1, 2, 1; a single Left goes from 0 to 2. The last key of each row must
    // press a button, or the box would stay open.
    const struct {
        std::vector<std::pair<int32_t, uint32_t>> keys; // key, modifiers
        int answer;
    } table[] = {
        {{{px_key_tab, 0}, {px_key_enter, 0}}, 1},
        {{{px_key_tab, 0}, {px_key_tab, 0}, {px_key_tab, 0}, {px_key_space, 0}}, 0},
        {{{px_key_right, 0}, {px_key_right, 0}, {px_key_left, 0}, {px_key_space, 0}}, 1},
        {{{px_key_left, 0}, {px_key_enter, 0}}, 2},
    };
    for (const auto& row : table) {
        box = question();
        EXPECT_EQ(answer(box,
                         [&](px_window_t* w) {
                             for (auto [key, modifiers] : row.keys) {
                                 px_headless_key(w, key, true, modifiers);
                                 px_headless_key(w, key, false, modifiers);
                             }
                         }),
                  row.answer);
    }
}

TEST_F(dialog_window_test, making_a_window_factory_puts_the_platform_boxes_in_windows) {
    // With the hook cleared first, only the factory made on the next line can put it back.
    px_set_dialog_box_hook(nullptr);
    default_window_factory made_by_the_program(nullptr, nullptr, nullptr);
    bool shown = false;
    px_set_timeout(
        [&] {
            // Without a window there is nothing to press, and back() on an empty list would be
            // undefined; shown then stays false and the last check fails.
            if (window_list().empty())
                return;
            shown = true;
            press(dialog_window(), px_key_enter);
        },
        0);
    EXPECT_TRUE(px_confirm(nullptr, "Push now?", nullptr, nullptr));
    EXPECT_TRUE(shown);
}

TEST_F(dialog_window_test, the_prompt_entry_takes_typing_and_backspace) {
    px_dialog_box box;
    box.kind = px_dialog_kind::path_prompt;
    box.text = "File to open:";
    box.buttons = {"Open", "Cancel"};
    // The path is both input and result: the entry starts with it, and the edited text is read
    // back from it after the answer.
    box.path = "/tmp/";
    EXPECT_EQ(answer(box,
                     [](px_window_t* w) {
                         px_headless_text(w, "néw");
                         press(w, px_key_backspace);
                         px_headless_text(w, "x");
                         press(w, px_key_enter);
                     }),
              0);
    // Typing goes on the end: "/tmp/néw", then "/tmp/né" after the backspace, then "/tmp/néx".
    EXPECT_EQ(box.path, "/tmp/néx");
}

TEST_F(dialog_window_test, the_box_draws_its_default_button_and_an_error_accent) {
    px_dialog_box box;
    box.kind = px_dialog_kind::error;
    box.text = "The repository could not be opened because its index is damaged, and a long line wraps.";
    box.buttons = {"OK"};
    uint32_t accent = 0, button = 0, corner = 0;
    size_t lines = 0;
    answer(box, [&](px_window_t* w) {
        pump();
        const rect r = contents(w).button_rect(0);
        // Two pixels from the left edge falls within the error accent, which is 6 wide.
        accent = px_headless_pixel(w, 2, 10);
        button = px_headless_pixel(w, static_cast<int>(r.x0) + 4, static_cast<int>(r.y0) + 4);
        // Four pixels outside the button's corner, so this reads the box's background, where the
        // sample above reads the button's fill.
        corner = px_headless_pixel(w, static_cast<int>(r.x0) - 4, static_cast<int>(r.y0) - 4);
        lines = contents(w).text_lines().size();
        press(w, px_key_enter);
    });
    EXPECT_EQ(accent, 0xFFD02828u);
    EXPECT_EQ(button, 0xFF1A6AC0u);
    EXPECT_EQ(corner, 0xFFF4F4F4u);
    EXPECT_GE(lines, 2u);
}

// A damaged object's path is one word wider than any box: it breaks between its folders, and no
// line runs past the box's right margin.
TEST_F(dialog_window_test, a_path_wider_than_the_box_breaks_between_its_folders) {
    px_dialog_box box;
    box.kind = px_dialog_kind::error;
    box.text = "Unable to read object (object 9056efc767de6c6d in /home/somebody/work/projects/"
               "a-rather-long-folder-name/another-long-folder-name/repository/.git/objects/90/"
               "56efc767de6c6d6d9f5d0f4aca917a90b07292)";
    box.buttons = {"OK"};
    std::vector<std::string> lines;
    double width = 0;
    answer(box, [&](px_window_t* w) {
        lines = contents(w).text_lines();
        width = contents(w).width();
        press(w, px_key_enter);
    });
    // Must be the font the box lays its text out with, or the widths measured below say nothing
    // about its lines.
    px_font* font = px_get_font("system", 13, font_option::directwrite);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    for (const std::string& line : lines) {
        // 16 of margin on either side and the 6 of the error accent.
        EXPECT_LE(font_text_width(*font, line), width - 38) << line;
        // Undoes the wrapping: a break at a space drops that space, so it is put back, while a
        // break after '/' drops nothing and the lines join directly. The first line and empty
        // lines add no space.
        joined += line.empty() || joined.empty() || joined.back() == '/' ? line : " " + line;
    }
    EXPECT_EQ(joined, box.text) << "the path lost or gained characters";
    bool broken_after_slash = false;
    // The last line is left out, as its end is not a break.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        broken_after_slash |= !lines[i].empty() && lines[i].back() == '/';
    EXPECT_TRUE(broken_after_slash);
}

// Beside a window in the dark look the box is dark as well, also the ownerless folder prompt while
// such a window has the keyboard; beside a light one it stays light.
TEST_F(dialog_window_test, a_box_takes_the_dark_look_of_the_window_it_belongs_to) {
    SP<test_control> root(new test_control("root"));
    window_impl* owner = open(root.get(), 400, 300);
    ASSERT_NE(owner, nullptr);
    px_window_t* native = owner->native_window();
    // Sets the owner's look before opening the box, then returns the box's background pixel and
    // its dark flag, so that what is drawn and what is reported are both checked.
    const auto background_beside = [&](px_title_bar_style_t style, px_window_t* given) {
        px_set_title_bar_style(native, style);
        px_dialog_box box = question();
        uint32_t pixel = 0;
        bool dark = false;
        answer(
            box,
            [&](px_window_t* w) {
                pump();
                pixel = px_headless_pixel(w, 2, 2);
                dark = contents(w).dark();
                press(w, px_key_escape);
            },
            given);
        return std::pair{pixel, dark};
    };
    EXPECT_EQ(background_beside(px_title_bar_style_dark, native), std::pair(0xFF23272Cu, true));
    EXPECT_EQ(background_beside(px_title_bar_style_light, native), std::pair(0xFFF4F4F4u, false));
    // The third case passes no owner, so the box can find the dark look only through the window
    // with the keyboard; the focus must have arrived before it opens.
    px_set_focus(native);
    pump();
    ASSERT_TRUE(px_window_has_focus(native));
    EXPECT_EQ(background_beside(px_title_bar_style_dark, nullptr), std::pair(0xFF23272Cu, true));
}

TEST_F(dialog_window_test, platform_questions_show_through_the_hook_as_modal_windows_of_their_owner) {
    SP<test_control> root(new test_control("root"));
    window_impl* owner = open(root.get(), 400, 300);
    ASSERT_NE(owner, nullptr);
    px_set_capture(owner->native_window());
    // Never used: the box must not take its owner's tables.
    owner->set_key_bindings(reinterpret_cast<key_binding_table*>(0x1000));
    owner->set_pointer_bindings(reinterpret_cast<pointer_binding_table*>(0x2000));

    const struct {
        int32_t key;
        px_dialog_action_t action;
    } table[] = {{px_key_enter, px_dialog_yes}, {px_key_escape, px_dialog_cancel}};
    for (const auto& row : table) {
        // The key is copied while the rest is captured by reference, which is sound because the
        // timer runs inside the blocking px_yes_no_cancel() below.
        px_set_timeout(
            [&, key = row.key] {
                px_window_t* dialog = dialog_window();
                EXPECT_NE(dialog, owner->native_window());
                window_impl* box = find_window(dialog);
                EXPECT_EQ(box->key_bindings(), nullptr);
                EXPECT_EQ(box->pointer_bindings(), nullptr);
                box->set_key_bindings(nullptr);
                box->set_pointer_bindings(nullptr);
                press(dialog, key);
            },
            0);
        EXPECT_EQ(px_yes_no_cancel(owner->native_window(), "Push now?", nullptr, nullptr, nullptr),
                  row.action);
    }
    pump();
    // Only the owner is left; both boxes are gone.
    EXPECT_EQ(window_list().size(), 1u);
    // Takes the made-up addresses off the owner before teardown, while it is still open.
    owner->set_key_bindings(nullptr);
    owner->set_pointer_bindings(nullptr);
}

TEST_F(dialog_window_test, without_zenity_the_open_picker_is_our_prompt_window) {
    test_support::environment_guard environment({"PATH"});
    test_support::temp_dir empty_bin;
    test_support::temp_dir folder;
    test_support::write_file(folder / "a.txt", "a");
    // An empty directory as the whole PATH means a search for zenity finds nothing.
    setenv("PATH", empty_bin.path().c_str(), 1);

    std::string shown_path;
    px_set_timeout(
        [&] {
            px_window_t* prompt = dialog_window();
            // Holds the first line of the prompt's text, not a file path.
            shown_path = contents(prompt).text_lines().front();
            // Only the file name is typed; the folder passed to show_open_dialog() supplies the
            // rest of the picked path.
            px_headless_text(prompt, "a.txt");
            press(prompt, px_key_enter);
        },
        0);
    px_paths_answer picked;
    show_open_dialog(nullptr, {}, folder.path(), 0,
                     [&](px_paths_answer answer) { picked = std::move(answer); });
    EXPECT_EQ(shown_path, "File to open:");
    // Checked without a pump, so the callback must have run before show_open_dialog() returned.
    EXPECT_EQ(picked, (px_paths_answer{{folder / "a.txt"}}));
}

} // namespace
