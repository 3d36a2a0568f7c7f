// The text control's context menu through a stand-in popup: the menu file's entries told where the
// menu opened, spelling entries over a misspelt word (none from the gutter), the "context_menu"
// setting, and the menu asked for from the keyboard.
#include "platform/menu/px_menu.h"
#include "platform/px_window.h"
#include "platform/support/platform_test_support.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/storage/support/word_list_dictionary.h"
#include "text/support/shipped_packages.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/support/editing_script.h"
#include "ui/controls/support/fake_window.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Opens the text control's context menu over a small text with one misspelt word and records what
// would have been shown. A hook takes the place of the native popup and stores the position,
// captions and command strings of each menu in a shared list, which the tests then read. The menu
// files are written to a temporary package folder and mounted, so their entries arrive through the
// resource loader. The fixture has to put the control in a window before a menu is asked for,
// since points are given in window coordinates.
struct shown_menu {
    vec2 position;
    std::vector<std::string> captions;
    std::vector<std::string> commands;
};
// It lives outside the fixture because the hook is a plain function with no object to write to.
// SetUp empties it, so a test's first menu is at index 0.
std::vector<shown_menu> shown;

uint32_t recording_popup(px_window_t*, vec2 position, native_menu&, const menu_entry_table& table) {
    shown_menu menu{position, {}, {}};
    // The ids count from 1 and slot 0 of the table is passed over, so entry 1 becomes captions[0].
    for (size_t id = 1; id < table.size(); ++id) {
        menu.captions.emplace_back(table[id].caption);
        menu.commands.emplace_back(table[id].command);
    }
    shown.push_back(menu);
    // 0 lies outside the recorded ids, so no entry is reported as chosen and the tests compare
    // commands as text.
    return 0;
}

// The entries cover the cases that are merged differently: commands without arguments, one with an
// argument of its own that must survive, and a separator.
const char* const context_menu = R"([
    {"caption": "Copy", "command": "copy"},
    {"caption": "Cut", "command": "cut", "args": {"keep": true}},
    {"caption": "-"},
    {"caption": "Paste", "command": "paste"}
])";

class context_menus : public resources_test::resource_fixture {
protected:
    void SetUp() override {
        shown.clear();
        px_set_menu_popup_hook(recording_popup);
        test_support::write_file(dir / "packages/Default/Context.velvane-menu", context_menu);
        test_support::write_file(dir / "packages/Default/Other.velvane-menu",
                                 R"([{"caption": "Other", "command": "other"}])");
        mount({{"Packages/", dir / "packages", {}}});
        native = px_create_window(std::make_unique<recording_handler>(log), nullptr, 400, 200, "menu",
                                  rgba8{0xFF000000}, 0);
        ASSERT_NE(native, nullptr);
        w.native = native;
        text_control_init_data init;
        init.parts = &standard_text_control_parts();
        init.resources = &loader;
        text = make_sp<skyline_text_control>(f.view.get(), init);
        root->add_child(text.get());
        // The corner 10, 20 comes back in point_at and in the expected keyboard position, so these
        // places have to change together.
        text->set_bounds({10, 20, 410, 120});
        w.set_root_control(root.get());
        // The bar marks the caret and isn't part of the text. The words then lie at 0 to 4, 5 to 9
        // and 10 to 14, and the middle one is missing from the dictionary.
        f.load("good wrng good|");
        f.buffer->storage().set_spell_checking({words}, "source");
    }
    // The control tree leaves the window before the native window is destroyed, and the hook is
    // removed so that later tests don't record into this list.
    void TearDown() override {
        w.set_root_control(nullptr);
        px_set_menu_popup_hook(nullptr);
        px_destroy_window(native);
    }

    // The window point of the middle of the character at position.
    vec2 point_at(int64_t position) {
        // Three offsets add up: the control's corner in the window, the text's origin in the
        // control and the character's place in the layout. The extra 3 and 5 move the point off
        // the character's corner into its inside.
        const vec2 origin = text->text_origin();
        const vec2 at = f.view->text_to_layout(position);
        return {10 + origin.x + at.x + 3, 20 + origin.y + at.y + 5};
    }

    // The control is built on a raw pointer to this fixture's view. Being declared first, the
    // fixture is destroyed after the control and its parent.
    test_support::editing_fixture f;
    SP<word_list_dictionary> words = make_sp<word_list_dictionary>(std::set<std::u32string>{U"good"});
    handler_log log;
    px_window_t* native = nullptr;
    fake_window w;
    SP<control> root{new ::control};
    SP<skyline_text_control> text;
};

TEST_F(context_menus, a_misspelt_word_heads_the_menu_with_its_corrections) {
    // Offset 6 is the second letter of the misspelt word, so the word has to be found around the
    // point and not just from its start.
    const vec2 p = point_at(6);
    text->show_context_menu(p);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].position, p);
    // Five spelling entries, closed by a separator, come before the four of the menu file, so the
    // file's entries start at index 5.
    EXPECT_EQ(shown[0].captions, (std::vector<std::string>{"(wrng)", "-", "Add wrng", "Ignore wrng", "-",
                                                           "Copy", "Cut", "-", "Paste"}));
    ASSERT_EQ(shown[0].commands.size(), 9u);
    EXPECT_EQ(shown[0].commands[0], R"x(correct_spelling {"begin": 5, "correction": "(wrng)", "end": 9})x");
    EXPECT_EQ(shown[0].commands[2], R"(add_word {"word": "wrng"})");
    EXPECT_EQ(shown[0].commands[3], R"(ignore_word {"word": "wrng"})");
    // Every command of the file runs with the point where the menu opened; its own arguments stay.
    for (size_t i : {size_t(5), size_t(6), size_t(8)}) {
        std::string name;
        value args;
        ASSERT_TRUE(split_command_string(shown[0].commands[i], name, args)) << shown[0].commands[i];
        // Starting from -1 makes the comparison fail if the event carries no position.
        double x = -1, y = -1;
        get_event_position_args(args.members()["event"], x, y);
        EXPECT_EQ((vec2{x, y}), p) << shown[0].commands[i];
    }
    EXPECT_NE(shown[0].commands[6].find(R"("keep": true)"), std::string::npos) << shown[0].commands[6];
    // The dictionary was asked about the misspelt word alone, and once: opening the menu doesn't
    // look up corrections for its neighbours.
    EXPECT_EQ(words->asked, (std::vector<std::u32string>{U"wrng"}));
}

TEST_F(context_menus, no_suggestions_and_no_spelling_entries_off_words_or_in_the_gutter) {
    words->words.insert(U"(wrng)");
    // It finds the same word wrong as the list does but has nothing to offer, so the entries for
    // adding and ignoring the word remain while the correction becomes a placeholder.
    struct none : spelling_dictionary {
        bool check(u32_range word) override { return std::u32string(word.begin, word.end) == U"good"; }
        std::vector<std::u32string> suggest(u32_range) override { return {}; }
    };
    f.buffer->storage().set_spell_checking({make_sp<none>()}, "source");
    text->show_context_menu(point_at(6));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].captions[0], "(No Suggestions)");
    EXPECT_EQ(shown[0].commands[0], "") << "the placeholder runs nothing";
    EXPECT_EQ(shown[0].captions[2], "Add wrng");

    // The menus pile up in the list within a test, so this second one is read at index 1 and the
    // gutter's at index 2.
    text->show_context_menu(point_at(1));
    EXPECT_EQ(shown[1].captions.front(), "Copy") << "a correct word beside a misspelt one";
    // The point keeps the height of the misspelt word and lies one unit left of the text, so only
    // its x can be what leaves the spelling entries out.
    const vec2 gutter{10 + text->text_origin().x - 1, point_at(6).y};
    text->show_context_menu(gutter);
    EXPECT_EQ(shown[2].captions.front(), "Copy") << "the gutter shows the file's menu alone";
}

TEST_F(context_menus, the_setting_names_another_file_and_a_missing_file_shows_nothing) {
    f.values->set("context_menu", value("Other.velvane-menu"));
    text->show_context_menu(point_at(1));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].captions, std::vector<std::string>{"Other"});
    f.values->set("context_menu", value("Missing.velvane-menu"));
    // Over this word spelling entries would normally appear. The count staying at 1 shows that
    // they don't make a menu without the file.
    text->show_context_menu(point_at(6));
    EXPECT_EQ(shown.size(), 1u) << "no file, no menu, not even spelling entries";
}

TEST_F(context_menus, from_the_keyboard_the_menu_opens_under_the_caret) {
    f.view->selection()->regions() = region_set_from_region({6, 6, -1.0});
    // The arguments carry no event, so there is no mouse point and the position has to come from
    // the caret.
    ASSERT_TRUE(text->run_command("context_menu", value(), {}));
    ASSERT_EQ(shown.size(), 1u);
    const vec2 origin = text->text_origin();
    const vec2 caret = f.view->text_to_layout(6);
    const double line = f.view->line_height();
    EXPECT_EQ(shown[0].position, (vec2{10 + origin.x + caret.x, 20 + origin.y + caret.y + line - 1}));
    EXPECT_EQ(shown[0].captions.front(), "(wrng)") << "the point lies on the caret's word";
}

// A link the syntax marks is taken whole, even where the address pattern would stop earlier.
TEST_F(context_menus, open_context_url_takes_a_link_scope_whole) {
    test_support::shipped_packages shipped;
    SP<Syntax> links = make_sp<Syntax>(nullptr);
    links->set_lexer(shipped.load_lexer("Packages/Default/Plain Text with Links.velvane-syntax"));
    // The syntax is set before the text is loaded. Offset 10 below falls within the link, which
    // starts at 3.
    f.buffer->set_syntax(links);
    f.load("go https://example.com/a% now|");
    command* open = text->find_command(substring("open_context_url"));
    ASSERT_NE(open, nullptr);
    value args = value::make_object();
    value event = value::make_object();
    const vec2 p = point_at(10);
    set_event_position_args(event, p.x, p.y);
    // The command gets its point the way a menu entry does, in an "event" object within its
    // arguments.
    args.members()["event"] = event;
    inline_buffer caption;
    // The percent sign at the end is the part that only the link scope brings in.
    EXPECT_STREQ(open->caption_in_context(args, {}, &caption), "Open https://example.com/a%");
    EXPECT_TRUE(open->is_visible(args));
}

} // namespace
