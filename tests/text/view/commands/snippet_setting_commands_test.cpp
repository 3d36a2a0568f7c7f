// The snippet, setting, syntax, line-ending and encoding commands run by name through a headless
// text control: argument rules, enabled and checked states, and reopen waiting for its question.
#include "core/json/json_reader.h"
#include "core/text/character_encoding.h"
#include "platform/px_dialog.h"
#include "platform/support/platform_test_support.h"
#include "support/temp_dir.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/snippets/snippet_manager.h"
#include "text/view/support/editing_script.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using test_support::editing_fixture;

// Turns literal JSON into the argument value that is_checked() and run() take when a command is
// called directly and not through the fixture's text form. Only the document is kept and a parse
// error is not reported, so the literal must be valid.
value json(const char* text) {
    return parse_json(substring(text)).document;
}

// A file source that records what the buffer asks of it and never delivers.
struct scripted_source final : BufferSource {
    // The list belongs to the test and is only pointed to, because the source itself is moved into
    // the buffer and the test has no other way to see what was called.
    explicit scripted_source(std::vector<std::string>* calls) : calls_(calls) {}
    // The "txt" extension matters: assign_file_type has to tie the syntax to it.
    std::string path() const override { return "/work/notes.txt"; }
    // The encoding is logged by name and in the same list as the reads, so a test can check both
    // which encoding was asked for and that it was set before reading began.
    void set_encoding(uint32_t encoding) override {
        calls_->push_back("encoding " + encoding_name(character_encoding(encoding)).to_string());
    }
    // Nothing is handed back to the buffer, so a reload that was started stays pending until the
    // test cancels it.
    void start_reading(TextBuffer&, std::unique_ptr<TokenStorage>) override { calls_->push_back("read"); }
    void cancel() override { calls_->push_back("cancel"); }
    float progress() const override { return 0; }

private:
    std::vector<std::string>* calls_;
};

// The snippet questions the key-binding contexts ask, open to the test.
struct open_control final : skyline_text_control {
    using skyline_text_control::has_snippet_to_expand;
    using skyline_text_control::skyline_text_control;
    using skyline_text_control::snippet_has_next_field;
};

// An editing fixture whose control is replaced by one that has a snippet manager. The control gets
// only a plain pointer to the manager, so the manager is declared first: members are destroyed in
// reverse order, and it outlives both references to the control.
class snippet_commands : public resources_test::resource_fixture {
public:
    // The order matters: the files are written, their directory is mounted, and only then is the
    // manager made over the loader. All members exist before this body runs, so f.view can be used
    // although f is declared last.
    snippet_commands() {
        test_support::write_file(
            dir / "packages/A/for.velvane-snippet",
            "<snippet><content>for (${1:i}) {$0}</content><tabTrigger>for</tabTrigger></snippet>");
        test_support::write_file(dir / "packages/A/named.velvane-snippet",
                                 "<snippet><content>named</content></snippet>");
        mount({{"Packages/", dir / "packages", {}}});
        manager = std::make_unique<SnippetManager>(loader);
        text_control_init_data init;
        init.parts = &standard_text_control_parts();
        init.snippet_manager = manager.get();
        // Two references to the same control are kept. The fixture runs commands through
        // f.control, while the typed one gives access to the snippet questions that open_control
        // makes public.
        control = make_sp<open_control>(f.view.get(), init);
        f.control = control;
    }
    std::unique_ptr<SnippetManager> manager;
    SP<open_control> control;
    editing_fixture f;
};

// The fifth string of the first row is the command text expected back, with "contents" before
// "name" although the row gives them the other way round. In the variables row, x is a string and
// becomes 1, while y is a number and so falls back to its default, "none". A string given for
// "platform" does not show up either. Of the three bars in that result, the first two are text and
// only the last is the caret.
TEST_F(snippet_commands, insert_and_expand_snippets_and_step_through_fields) {
    test_support::run_editing_table(
        f,
        {
            {"name beats contents",
             "|",
             {R"(insert_snippet {"name": "Packages/A/named.velvane-snippet", "contents": "c"})"},
             "named|",
             R"(insert_snippet {"contents": "c", "name": "Packages/A/named.velvane-snippet"})"},
            {"string members become variables, others do not",
             "|",
             {R"(insert_snippet {"contents": "<$x|${y:none}|$platform>", "x": "1", "y": 2, "platform": "p"})"},
             "<1|none|>|"},
            {"neither name nor contents", "a|", {R"(insert_snippet {"x": "1"})"}, "a|"},
            {"expand the trigger before the caret", "x for|", {"expand_snippet"}, "x for ([i]) {}"},
            {"no trigger: nothing", "x fo|", {"expand_snippet"}, "x fo|"},
            {"next field",
             "|",
             {R"(insert_snippet {"contents": "${1:a} ${2:b} $0."})", "next_field"},
             "a [b] ."},
            {"the last field ends snippet mode",
             "|",
             {R"(insert_snippet {"contents": "${1:a} ${2:b} $0."})", "next_field", "next_field"},
             "a b |."},
            {"previous field",
             "|",
             {R"(insert_snippet {"contents": "${1:a} ${2:b}"})", "next_field", "prev_field"},
             "[a] b"},
        });
}

// On the first of two fields there is a next field but no previous one, so only next_field and
// clear_fields are enabled. Clearing drops the fields without touching the text or the selection,
// after which next_field is disabled again.
TEST_F(snippet_commands, field_commands_are_enabled_by_the_field_stack) {
    f.load("|");
    EXPECT_FALSE(f.enabled("next_field"));
    EXPECT_FALSE(f.enabled("clear_fields"));
    ASSERT_TRUE(f.run(R"(insert_snippet {"contents": "${1:a} ${2:b}"})"));
    EXPECT_TRUE(f.enabled("next_field"));
    EXPECT_FALSE(f.enabled("prev_field"));
    EXPECT_TRUE(f.enabled("clear_fields"));
    EXPECT_TRUE(control->snippet_has_next_field());
    ASSERT_TRUE(f.run("clear_fields"));
    EXPECT_FALSE(f.enabled("next_field"));
    EXPECT_EQ(f.marked(), "[a] b") << "clearing keeps the selection";

    // The trigger has to touch the caret: one space between them is enough for no snippet to be
    // found.
    f.load("for|");
    EXPECT_TRUE(control->has_snippet_to_expand());
    f.load("for |");
    EXPECT_FALSE(control->has_snippet_to_expand());
}

// set_setting is checked when the stored value equals its argument, so the same question is asked
// before and after the run.
TEST(setting_commands, set_and_toggle_settings) {
    editing_fixture f;
    f.load("|");
    EXPECT_FALSE(
        f.control->find_command("set_setting")->is_checked(json(R"({"setting": "tab_size", "value": 3})")));
    ASSERT_TRUE(f.run(R"(set_setting {"setting": "tab_size", "value": 3})"));
    const value* stored = f.values->get("tab_size");
    ASSERT_TRUE(stored);
    int32_t tab_size = 0;
    EXPECT_TRUE(stored->get_int(tab_size) && tab_size == 3);
    EXPECT_TRUE(
        f.control->find_command("set_setting")->is_checked(json(R"({"setting": "tab_size", "value": 3})")));
    // A run without a value reports success, so the stored 3 has to be read again to show that
    // nothing was overwritten.
    EXPECT_TRUE(f.run(R"(set_setting {"setting": "tab_size"})"));
    EXPECT_TRUE(f.values->get("tab_size")->get_int(tab_size) && tab_size == 3) << "no value: nothing";

    // The setting was never stored. Absent counts as false, so the first toggle must store true.
    ASSERT_TRUE(f.run(R"(toggle_setting {"setting": "draw_centered"})"));
    bool on = false;
    EXPECT_TRUE(f.values->get_bool("draw_centered", on) && on) << "absent reads as false";

    // The view wraps whatever the stored value says: the applied state is what is toggled.
    f.values->set("word_wrap", value("auto"));
    // Sets the applied state by hand, so that it differs in kind from the stored string "auto",
    // which has no true or false to flip.
    f.view->settings_record.layout.word_wrap = true;
    EXPECT_TRUE(f.control->find_command("toggle_setting")->is_checked(json(R"({"setting": "word_wrap"})")));
    // The applied state is true, so the toggle must store false, and it replaces "auto" with a
    // real boolean.
    f.control->find_command("toggle_setting")->run(json(R"({"setting": "word_wrap"})"));
    EXPECT_TRUE(f.values->get_bool("word_wrap", on) && !on);

    // In a widget both commands are disabled, even though their arguments are complete.
    f.set("is_widget", value(true));
    EXPECT_FALSE(f.enabled(R"(set_setting {"setting": "x", "value": 1})"));
    EXPECT_FALSE(f.enabled(R"(toggle_setting {"setting": "x"})"));
}

// Covers the commands that change how the buffer is read or written. The fixture's buffer has no
// source here, so those that need a file have to be disabled.
TEST(setting_commands, file_types_line_endings_and_encodings) {
    editing_fixture f;
    f.load("|");
    ASSERT_TRUE(f.run(R"(set_file_type {"syntax": "Packages/C/C.velvane-syntax"})"));
    substring syntax;
    EXPECT_TRUE(f.values->get_substring("syntax", syntax) &&
                syntax == substring("Packages/C/C.velvane-syntax"));
    command* set_file_type = f.control->find_command("set_file_type");
    EXPECT_TRUE(set_file_type->is_checked(json(R"({"syntax": "Packages/C/C.velvane-syntax"})")));
    // The check compares the argument with the stored path as text, so a scope does not match even
    // if it names the same syntax.
    EXPECT_FALSE(set_file_type->is_checked(json(R"({"syntax": "scope:source.c"})")))
        << "a scope argument is never checked";
    EXPECT_FALSE(f.enabled(R"(assign_file_type {"syntax": "x"})")) << "no file";

    // A line-ending name and the number the storage must hold after the command has run.
    struct row {
        const char* type;
        int kind;
    };
    // The order of the rows matters. "LF" is expected to leave the kind alone, and the 3 it finds
    // was set by the "cr" row just before it; moved elsewhere, it would need another number.
    for (const row& r : std::vector<row>{{"unix", 2}, {"Windows", 0}, {"cr", 3}, {"LF", 3}}) {
        SCOPED_TRACE(r.type);
        ASSERT_TRUE(f.run(std::string(R"(set_line_ending {"type": ")") + r.type + "\"}"));
        EXPECT_EQ(f.buffer->storage().line_ending_kind, r.kind) << "LF is no name: the kind stays";
    }
    // No text was edited, so the line endings alone must have made the buffer dirty.
    EXPECT_TRUE(f.buffer->is_dirty()) << "a new line ending counts as a change";

    // An unknown encoding disables the command, while a known one is accepted in any case: "utf-16
    // le" is stored as the encoding named "UTF-16 LE".
    EXPECT_FALSE(f.enabled(R"(set_encoding {"encoding": "Klingon"})"));
    ASSERT_TRUE(f.run(R"(set_encoding {"encoding": "utf-16 le"})"));
    EXPECT_EQ(encoding_name(character_encoding(f.buffer->storage().encoding)), substring("UTF-16 LE"));
    EXPECT_FALSE(f.enabled("revert")) << "no file";
    EXPECT_FALSE(f.enabled(R"(reopen {"encoding": "UTF-8"})")) << "no file";
}

// A syntax in a package, found by the syntax finder the control is given.
class syntax_commands : public resources_test::resource_fixture {
public:
    // The cache directory is created first because it is mounted beside the packages. The finder
    // is made after the mount, and the control gets a plain pointer to it. It is declared before f
    // and therefore outlives the control that f holds.
    syntax_commands() {
        std::filesystem::create_directories(dir / "cache");
        test_support::write_file(dir / "packages/C/C.velvane-syntax",
                                 "%YAML 1.2\n---\nname: C\nscope: source.c\ncontexts:\n  main:\n    []\n");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
        finder = std::make_unique<SyntaxFinder>(loader, nullptr, nullptr);
        text_control_init_data init;
        init.parts = &standard_text_control_parts();
        init.syntax_finder = finder.get();
        f.control = make_sp<skyline_text_control>(f.view.get(), init);
    }
    // Gives an empty string when no syntax is stored, so a missing setting fails the comparison
    // with a readable message.
    std::string stored_syntax() {
        substring syntax;
        return f.values->get_substring("syntax", syntax) ? syntax.to_string() : std::string();
    }
    std::unique_ptr<SyntaxFinder> finder;
    editing_fixture f;
};

// First makes sure the finder knows the scope, since the later checks mean nothing without that. A
// known scope is replaced by the path of its syntax before it is stored, and an unknown one is
// stored as written.
TEST_F(syntax_commands, a_scope_names_its_syntax_and_an_assignment_follows_the_extension) {
    f.load("|");
    ASSERT_EQ(finder->path_of_scope(substring("source.c")), "Packages/C/C.velvane-syntax");
    ASSERT_TRUE(f.run(R"(set_file_type {"syntax": "scope:source.c"})"));
    EXPECT_EQ(stored_syntax(), "Packages/C/C.velvane-syntax") << "the scope's syntax is applied";
    EXPECT_FALSE(
        f.control->find_command("set_file_type")->is_checked(json(R"({"syntax": "scope:source.c"})")));
    ASSERT_TRUE(f.run(R"(set_file_type {"syntax": "scope:source.unknown"})"));
    EXPECT_EQ(stored_syntax(), "scope:source.unknown") << "an unknown scope is used as it is given";

    std::vector<std::string> calls;
    // With a source the buffer has a path, which is what enables assign_file_type.
    f.buffer->set_source(std::make_unique<scripted_source>(&calls));
    const char* assign = R"(assign_file_type {"syntax": "Packages/C/C.velvane-syntax"})";
    ASSERT_TRUE(f.enabled(assign)) << "the buffer has a file";
    // Nothing has been assigned to "txt" yet. The same question is asked again after the run, when
    // the answer must be true.
    EXPECT_FALSE(f.control->find_command("assign_file_type")
                     ->is_checked(json(R"({"syntax": "Packages/C/C.velvane-syntax"})")));
    ASSERT_TRUE(f.run(assign));
    // One run has two effects: the finder remembers the syntax for the extension of
    // "/work/notes.txt", and the current buffer switches to it, replacing the unknown scope stored
    // above.
    EXPECT_EQ(finder->syntax_for_extension(substring("txt")), "Packages/C/C.velvane-syntax");
    EXPECT_EQ(stored_syntax(), "Packages/C/C.velvane-syntax");
    EXPECT_TRUE(f.control->find_command("assign_file_type")
                    ->is_checked(json(R"({"syntax": "Packages/C/C.velvane-syntax"})")));
}

// Queued answers and the list of shown dialogs belong to the headless platform and not to a single
// test. They are cleared on both sides, so that an unused answer cannot reply to another test's
// question and dialog counts start from zero.
class reopen_command : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        px_headless_clear_dialogs();
    }
    // The dialogs are cleared while the platform is still up, in the reverse order of SetUp.
    void TearDown() override {
        px_headless_clear_dialogs();
        headless_platform::TearDown();
    }
};

// Runs the same reopen command twice on an edited buffer, first cancelled and then confirmed. The
// edit is needed because the question is about unsaved changes.
TEST_F(reopen_command, a_modified_buffer_waits_for_the_question) {
    editing_fixture f;
    std::vector<std::string> calls;
    f.buffer->set_source(std::make_unique<scripted_source>(&calls));
    f.load("|");
    ASSERT_TRUE(f.run(R"(insert {"characters": "edit"})"));
    ASSERT_TRUE(f.buffer->is_dirty());

    // The answer is queued before the command runs, as nobody is there to press a button. A button
    // of -1 means that none was chosen.
    px_headless_dialog_answer cancel;
    cancel.button = -1;
    px_headless_queue_dialog_answer(cancel);
    ASSERT_TRUE(f.run(R"(reopen {"encoding": "UTF-16 LE"})"));
    EXPECT_TRUE(calls.empty()) << "cancelled: the buffer stays as it is";
    ASSERT_EQ(px_headless_dialogs_shown().size(), 1u);
    EXPECT_EQ(px_headless_dialogs_shown()[0].title, "Revert Unsaved Changes?");
    EXPECT_EQ(px_headless_dialogs_shown()[0].buttons.front(), "Discard");
    EXPECT_EQ(f.marked(), "edit|");

    // Button 0 is the first in the list, the "Discard" checked above.
    px_headless_dialog_answer discard;
    discard.button = 0;
    px_headless_queue_dialog_answer(discard);
    ASSERT_TRUE(f.run(R"(reopen {"encoding": "UTF-16 LE"})"));
    // The encoding has to be set before the read starts, or the file would be read in the old one.
    // The list also covers the first attempt, so it shows once more that cancelling asked nothing
    // of the source.
    EXPECT_EQ(calls, (std::vector<std::string>{"encoding UTF-16 LE", "read"}));
    EXPECT_TRUE(f.buffer->reloading);
    EXPECT_FALSE(f.enabled("revert")) << "not while it reloads";
    // The scripted source never delivers, so the reload would stay pending; the test ends it
    // before the fixture goes away.
    f.buffer->cancel_reload();
}

} // namespace
