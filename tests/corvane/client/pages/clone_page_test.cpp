// The clone form: starting, following and ending a clone as effects and messages, the clipboard
// offer, the folder picker, the "clone" command, and the form's controls (hidden while cloning,
// the folder name drawn after the destination, the highlighted Clone button).
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/clone/clone_input.h"
#include "corvane/client/pages/clone/clone_progress_overlay.h"
#include "corvane/client/pages/clone_page.h"
#include "platform/window/key_binding.h"
#include "render/support/recording_render_context.h"
#include "render/support/text_font_support.h"
#include "render/text/font_factory.h"
#include "text/view/environment/text_control_environment.h"
#include "text/view/render/token_renderer.h"
#include "text/view/render/token_renderer_factory.h"
#include "ui/builders/containers/command_container_builder.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace resources_test {
namespace {

// A page and the messages it posted, which a test hands back to it one by one.
struct page_under_test {
    // The page starts with a destination, which is why most tests set only the address before they
    // start a clone.
    clone_page page{"/home/user/projects"};
    // Messages stay here until deliver_posted(), so a test can check what was posted before the
    // page reacts to it.
    std::vector<clone_page_message> posted;
    std::vector<app_effect> effects;
    // The function captures this, so a copied page_under_test would still append to the original's
    // list. Each test builds its own in place.
    clone_page_post post = [this](clone_page_message&& m) { posted.push_back(std::move(m)); };

    // Goes straight to the page without passing through posted. New effects are appended to those
    // of earlier calls unless the test clears them.
    void send(clone_page_message m) { page.update(nullptr, &effects, post, std::move(m)); }
    // Takes the whole batch out before handing it over, because update() may post again through
    // the same function and would otherwise grow the vector being walked. Such new messages wait
    // for the next call.
    void deliver_posted() {
        std::vector<clone_page_message> pending = std::move(posted);
        // A moved-from vector is valid but its content is unspecified, so it is emptied
        // explicitly.
        posted.clear();
        for (clone_page_message& m : pending)
            page.update(nullptr, &effects, post, std::move(m));
    }
    // An effect of another kind gives a marker text instead of a null, so the caller's comparison
    // fails with a readable value. An index past the end throws from at().
    std::string dialog_text(size_t i) const {
        const auto* dialog = std::get_if<dialog_effect>(&effects.at(i).payload);
        if (!dialog)
            return "<not a dialog>";
        const auto* error = std::get_if<dialog_error>(&dialog->payload);
        return error ? error->text : "<not a message>";
    }
};

// The source is checked before the destination, and each refusal leaves the page not cloning.
TEST(clone_page, a_clone_needs_a_source_and_a_destination) {
    page_under_test t;
    t.send(clone_messages::start{});
    ASSERT_EQ(t.effects.size(), 1u);
    EXPECT_EQ(t.dialog_text(0), "Please enter somewhere to clone from");
    EXPECT_FALSE(t.page.cloning());

    t.send(clone_messages::url_edited{"https://example.com/team/tool.git"});
    // The destination has to be emptied by hand, since the page was built with one.
    t.send(clone_messages::destination_edited{""});
    t.send(clone_messages::start{});
    ASSERT_EQ(t.effects.size(), 2u);
    // Effects accumulate over the sends, so the second refusal is at index 1.
    EXPECT_EQ(t.dialog_text(1), "Please enter somewhere to clone to");
    EXPECT_FALSE(t.page.cloning());
}

TEST(clone_page, a_clone_runs_from_start_through_progress_to_the_new_repository) {
    page_under_test t;
    t.send(clone_messages::url_edited{"  git clone https://example.com/team/tool.git  "});
    t.send(clone_messages::start{});
    ASSERT_TRUE(t.page.cloning());
    EXPECT_EQ(t.page.url(), "https://example.com/team/tool.git") << "blanks and the typed command dropped";
    ASSERT_EQ(t.effects.size(), 1u);
    auto* clone = std::get_if<clone_effect>(&t.effects[0].payload);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->kind, clone_effect::begin);
    EXPECT_EQ(clone->url, "https://example.com/team/tool.git");
    // The directory is the destination, a separator and the last part of the address without
    // ".git": "tool.git" gives "tool".
    EXPECT_EQ(clone->directory, "/home/user/projects/tool");

    // The service's callbacks come back as messages.
    clone->on_output(
        "Cloning into 'tool'...\nReceiving objects:  12% (3/25)\rReceiving objects:  45% (11/25)\r");
    // Until this call the output is only a posted message. Of the two progress lines in it, the
    // 45% one is shown, because the carriage return after 12% lets the next line replace it.
    t.deliver_posted();
    EXPECT_EQ(t.page.progress_text(), "Receiving objects:  45% (11/25)\r");
    EXPECT_DOUBLE_EQ(t.page.progress(), 0.45);

    // A default result, with no error set, counts as success.
    operation_result done;
    clone->on_result(done);
    // The clone pointer refers into this vector, so both of its callbacks had to be called before
    // the clear. Clearing also drops the begin effect from the count below.
    t.effects.clear();
    t.deliver_posted();
    EXPECT_FALSE(t.page.cloning());
    EXPECT_EQ(t.page.progress_text(), "");
    EXPECT_EQ(t.page.progress(), 0);
    ASSERT_EQ(t.effects.size(), 1u) << "exactly one request to open the new repository";
    const auto* opened = std::get_if<clone_completed_effect>(&t.effects[0].payload);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->page, &t.page);
    EXPECT_EQ(opened->path, "/home/user/projects/tool");
}

TEST(clone_page, progress_follows_the_line_git_is_writing) {
    // The shown text starts after the previous break of the same kind as the one it ends with.
    // "x\ry: 10%\ry: 45%\r" ends in \r and is cut after the \r before it, giving "y: 45%\r". The
    // row ending in \n is cut after the \n behind "a", so its inner \r stays. Progress is the last
    // percentage in the shown text: 100%, not 10%, in that row, and 0 where there is none.
    const struct {
        const char* output;
        const char* shown;
        double progress;
    } cases[] = {
        {"Receiving objects:  45% (9/20)\r", "Receiving objects:  45% (9/20)\r", 0.45},
        {"a\nb: 10%\rb: 100% (20/20), done.\n", "b: 10%\rb: 100% (20/20), done.\n", 1.0},
        {"x\ry: 10%\ry: 45%\r", "y: 45%\r", 0.45},
        {"Receiving objects: 100%\nResolving deltas\n", "Resolving deltas\n", 0.0},
        {"no line break", "no line break", 0.0},
    };
    for (const auto& c : cases) {
        // A fresh page for each row keeps one row's output from joining the next one's.
        page_under_test t;
        // No clone was started: the page works out text and progress from the output alone.
        t.send(clone_messages::output{c.output});
        EXPECT_EQ(t.page.progress_text(), c.shown) << c.output;
        EXPECT_DOUBLE_EQ(t.page.progress(), c.progress) << c.output;
    }
}

// The warnings of the last output as a terminal shows it; a new clone starts without any.
TEST(clone_page, gits_warning_lines_are_kept_until_the_next_clone) {
    // Ordinary lines give no warnings, and each warning kept ends in a line break even when the
    // output's last line had none.
    const struct {
        const char* output;
        const char* warnings;
    } cases[] = {
        {"Cloning into 'x'...\nReceiving objects: 50%\rReceiving objects: 100%, done.\n", ""},
        {"Cloning into 'x'...\nwarning: remote HEAD refers to nonexistent ref, unable to checkout\n",
         "warning: remote HEAD refers to nonexistent ref, unable to checkout\n"},
        // Drawn over by a progress line: not shown, not kept; the last line needs no line break.
        {"warning: gone\rReceiving objects: 100%\nwarning: one\nfine\nwarning: two",
         "warning: one\nwarning: two\n"},
    };
    for (const auto& c : cases) {
        page_under_test t;
        t.send(clone_messages::output{c.output});
        EXPECT_EQ(t.page.warnings(), c.warnings) << c.output;
        // The address is needed for the start to be accepted. Without one the page would only show
        // its dialog and no new clone would begin.
        t.send(clone_messages::url_edited{"https://example.com/x.git"});
        t.send(clone_messages::start{});
        EXPECT_EQ(t.page.warnings(), "");
    }
}

TEST(clone_page, a_failed_clone_is_shown_and_a_cancelled_one_is_not) {
    // Both outcomes arrive as errors, and the text alone tells the cancelled one from the failed
    // one.
    for (const char* message : {"fatal: repository not found", "Clone Cancelled"}) {
        page_under_test t;
        t.send(clone_messages::url_edited{"https://example.com/x.git"});
        t.send(clone_messages::start{});
        // Drops the begin effect, so that the counts below cover the result only.
        t.effects.clear();
        // The result message is built by hand here, in place of calling the effect's on_result.
        clone_messages::result m;
        m.directory = "/home/user/projects/x";
        m.outcome.set_error(message);
        t.page.update(nullptr, &t.effects, t.post, std::move(m));
        EXPECT_FALSE(t.page.cloning());
        if (std::string(message) == "Clone Cancelled") {
            EXPECT_TRUE(t.effects.empty());
        } else {
            ASSERT_EQ(t.effects.size(), 1u);
            EXPECT_EQ(t.dialog_text(0), message);
        }
    }
}

TEST(clone_page, the_clipboard_fills_an_empty_source_with_a_repository_address) {
    // A clipboard text is taken only if the source is empty and the text, after trimming and
    // dropping "git clone", ends in ".git" in either case. So "B.GIT" is taken, while the address
    // ending in "/b" is not.
    const struct {
        const char* url_before;
        const char* clipboard;
        const char* url_after;
    } cases[] = {
        {"", "  git clone https://example.com/a/B.GIT  ", "https://example.com/a/B.GIT"},
        {"", "https://example.com/a/b", ""},
        {"typed", "https://example.com/a/b.git", "typed"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        page_under_test t;
        t.send(clone_messages::url_edited{c.url_before});
        t.send(clone_messages::clipboard_text{c.clipboard});
        // The offer counts as made in each row, including those where nothing was taken.
        EXPECT_TRUE(t.page.clipboard_offered());
        EXPECT_EQ(t.page.url(), c.url_after) << c.clipboard;
    }
}

TEST(clone_page, the_target_folder_takes_the_typed_or_the_derived_name) {
    page_under_test t;
    // The name is what follows the last slash, so "Tool.GIT" comes from "team/Tool.GIT" and keeps
    // its ending.
    t.send(clone_messages::url_edited{"git@example.com:team/Tool.GIT"});
    EXPECT_EQ(t.page.target_directory(), "/home/user/projects/Tool.GIT") << "the .git test is case-sensitive";
    t.send(clone_messages::url_edited{"https://example.com/team/tool.git"});
    // The destination already ends in a separator, so none is added: "/srv/code/" and "tool" give
    // "/srv/code/tool".
    t.send(clone_messages::destination_edited{"/srv/code/"});
    EXPECT_EQ(t.page.target_directory(), "/srv/code/tool");
    // A typed name wins over the one derived from the address.
    t.send(clone_messages::name_edited{"mine"});
    EXPECT_EQ(t.page.target_directory(), "/srv/code/mine");
    // Emptying the name brings the derived one back into use, and the next address ends in a
    // slash, so there is nothing to derive.
    t.send(clone_messages::name_edited{""});
    t.send(clone_messages::url_edited{"https://example.com/team/"});
    EXPECT_EQ(t.page.target_directory(), "/srv/code/") << "no name: the destination and a separator";
}

TEST(clone_page, the_folder_picker_and_cancel_become_effects) {
    page_under_test t;
    t.send(clone_messages::browse_destination{});
    ASSERT_EQ(t.effects.size(), 1u);
    const auto* dialog = std::get_if<dialog_effect>(&t.effects[0].payload);
    ASSERT_NE(dialog, nullptr);
    const auto* pick = std::get_if<dialog_pick_folders>(&dialog->payload);
    ASSERT_NE(pick, nullptr);
    // An empty choice must not post, or the destination would be overwritten with nothing.
    pick->on_chosen({});
    EXPECT_TRUE(t.posted.empty()) << "nothing chosen";
    // With two folders chosen, the first becomes the destination.
    pick->on_chosen({"/mnt/a", "/mnt/b"});
    t.deliver_posted();
    EXPECT_EQ(t.page.destination(), "/mnt/a");

    t.send(clone_messages::cancel{});
    // Delivering the chosen folder added no effect, so the cancel directly follows the dialog. It
    // is emitted even though no clone is running.
    ASSERT_EQ(t.effects.size(), 2u);
    const auto* cancel = std::get_if<clone_effect>(&t.effects[1].payload);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->kind, clone_effect::cancel);
}

TEST(clone_page, the_clone_command_starts_or_cancels) {
    page_under_test t;
    std::vector<std::unique_ptr<command>> commands;
    t.page.create_commands(t.post, &commands);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_STREQ(commands[0]->name(), "clone");
    // Running the command only posts a message; the page stays as it is until that message is
    // delivered.
    commands[0]->run(value());
    ASSERT_EQ(t.posted.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<clone_messages::start>(t.posted[0]));

    // The start posted by the command is thrown away, so that the clone begins through the sends
    // below, with an address.
    t.posted.clear();
    t.send(clone_messages::url_edited{"https://example.com/x.git"});
    t.send(clone_messages::start{});
    commands.clear();
    // The commands are made again now that the page is cloning. The name stays the same, but
    // running it posts a cancel.
    t.page.create_commands(t.post, &commands);
    commands[0]->run(value());
    ASSERT_EQ(t.posted.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<clone_messages::cancel>(t.posted[0]));
}

// Lays fields out with the view's own token renderer, as the program does.
// The form built and updated as the page renders it.
class clone_form : public resource_fixture {
protected:
    // Fields measure with the DejaVu faces, not the machine's font set.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    // Prepares what a render reads: the mounted resources and a context whose text environment
    // points at fixture members. It must run before the first render().
    void SetUp() override {
        mount({{"Packages/", dir / "p", {}}});
        context.text_environment = &environment;
        environment.views.fonts = environment.font_factory.get();
        environment.views.layouts = &renderers;
        // The clipboard has been offered: rendering reads nothing from the machine's clipboard.
        t.send(clone_messages::clipboard_text{""});
    }
    // Builds the page's form and, where the builder allows it, updates the existing controls
    // instead of making new ones. Tests rely on that when they keep pointers to controls over a
    // second render().
    SP<control> render() {
        std::unique_ptr<control_builder> b = t.page.render(context, clone_page_changes{}, t.post);
        if (made && b->can_update(made.get())) {
            b->update(*made);
        } else {
            made = b->create();
        }
        return made;
    }
    // Collects the controls of one type depth first, the root included, parents before children
    // and siblings in order. Indices into the result therefore follow the form's order: address,
    // name, destination.
    template <class T>
    static std::vector<T*> all(control& root) {
        std::vector<T*> out;
        if (auto* c = dynamic_cast<T*>(&root))
            out.push_back(c);
        for (control* child = root.first_child(); child; child = child->next_sibling())
            for (T* found : all<T>(*child))
                out.push_back(found);
        return out;
    }
    // The caption is a label somewhere below the button, so the labels under each button are
    // searched. The first match is returned, or null when no button has the caption, which tests
    // also use to prove a button absent.
    static button_control* button_with(control& root, const std::string& caption) {
        for (button_control* b : all<button_control>(root))
            for (label_control* l : all<label_control>(*b))
                if (l->text() == caption)
                    return b;
        return nullptr;
    }

    // Declared before environment, which is given its address. Members are built in declaration
    // order and destroyed in reverse.
    settings_loader settings_files{loader, nullptr};
    token_renderer_factory renderers;
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    repo_client_context context;
    page_under_test t;
    // Declared last, so the fixture lets go of the controls before the page, context and
    // environment they were built from are destroyed.
    SP<control> made;
};

TEST_F(clone_form, the_destination_shows_the_folder_the_clone_creates) {
    t.send(clone_messages::url_edited{"https://example.com/team/tool.git"});
    render();
    std::vector<clone_input_control*> inputs = all<clone_input_control>(*made);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_EQ(inputs[0]->text(), "https://example.com/team/tool.git");
    EXPECT_EQ(inputs[1]->placeholder(), U"tool") << "the name field offers the derived name";
    EXPECT_EQ(inputs[2]->text(), "/home/user/projects");
    // The suffix brings its own separator because the destination has none at its end. With
    // "/srv/" below, it is the bare name.
    EXPECT_EQ(inputs[2]->suffix(), "/tool");

    t.send(clone_messages::destination_edited{"/srv/"});
    t.send(clone_messages::name_edited{"mine"});
    render();
    // The same pointer after a second render shows an update in place, which is also why the old
    // inputs can still be read below.
    EXPECT_EQ(all<clone_input_control>(*made)[2], inputs[2]) << "the field is kept";
    EXPECT_EQ(inputs[2]->text(), "/srv/");
    EXPECT_EQ(inputs[2]->suffix(), "mine");
}

TEST_F(clone_form, the_folder_name_is_drawn_after_the_text_in_the_placeholder_colour) {
    t.send(clone_messages::url_edited{"https://example.com/team/tool.git"});
    render();
    clone_input_control* destination = all<clone_input_control>(*made).at(2);
    // Each field reads the widget settings: without them its view has no font and draws nothing.
    for (clone_input_control* field : all<clone_input_control>(*made))
        ASSERT_NE(field->view().settings_record.layout.base_font, nullptr);
    // Nothing lays the form out here, so the field and its view get their sizes by hand before
    // drawing.
    destination->set_bounds({0, 0, 400, 40});
    destination->view().set_view_width(400);
    // Each call draws into a new recording, so the two lists can be compared by size.
    auto glyph_runs = [&] {
        test_support::recording_render_context context;
        destination->draw(context, {0, 0, 400, 40});
        return context.calls_of("draw_glyphs");
    };
    const std::vector<test_support::recorded_call> with_suffix = glyph_runs();
    // Removing only the suffix and drawing again isolates its glyph run: the text itself is the
    // same in both drawings.
    destination->set_suffix({});
    const std::vector<test_support::recorded_call> without = glyph_runs();
    ASSERT_EQ(with_suffix.size(), without.size() + 1) << "one more run: the folder name";
    // The folder name is the last run drawn, after the address text's own.
    const std::string& run = with_suffix.back().arguments;
    char colour[16];
    const rgba8 c = destination->placeholder_color();
    // Eight hex digits and the terminator need 9 of the 16 characters. The colour is then looked
    // up as text in the recorded arguments.
    std::snprintf(colour, sizeof colour, "%08x", c.value);
    EXPECT_NE(run.find(colour), std::string::npos) << run;
    // It starts right of the text, not over it.
    const double x = std::stod(run.substr(run.find('(') + 1));
    EXPECT_GT(x, 40) << run;
}

TEST_F(clone_form, cloning_hides_the_form_and_shows_progress_and_cancel) {
    t.send(clone_messages::url_edited{"https://example.com/x.git"});
    render();
    button_control* clone = button_with(*made, "Clone");
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->attributes() & theme_attribute::dark);
    EXPECT_TRUE(clone->attributes() & theme_attribute::highlighted);
    auto* overlay = all<clone_progress_overlay_control>(*made).at(0);
    EXPECT_TRUE(overlay->form()->visible());
    // Before a clone starts the overlay has no content at all, rather than a hidden one.
    EXPECT_EQ(overlay->overlay()->first_child(), nullptr);

    t.send(clone_messages::start{});
    t.send(clone_messages::output{"Receiving objects:  45% (9/20)\r"});
    render();
    // The overlay pointer was taken before the second render, so this check also needs the control
    // to have been updated in place.
    EXPECT_FALSE(overlay->form()->visible());
    EXPECT_NE(button_with(*made, "Cancel"), nullptr);
    // button_with() ignores visibility, so a null here means that the button is not among the
    // children walked, not merely that it is hidden.
    EXPECT_EQ(button_with(*made, "Clone"), nullptr);
    std::vector<label_control*> labels = all<label_control>(*overlay->overlay());
    // A button's caption is a label too, so a count of one shows that Cancel lies outside
    // overlay().
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text(), "Receiving objects:  45% (9/20)\r");
}

TEST_F(clone_form, only_an_address_with_a_scheme_highlights_clone) {
    const struct {
        const char* url;
        bool highlighted;
    } cases[] = {
        {"https://example.com/x.git", true},
        {"git@example.com:x.git", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        t.send(clone_messages::url_edited{c.url});
        render();
        button_control* clone = button_with(*made, "Clone");
        ASSERT_NE(clone, nullptr);
        // The attributes are a bit mask, so the masked value is turned into a bool before it is
        // compared.
        EXPECT_EQ(bool(clone->attributes() & theme_attribute::highlighted), c.highlighted) << c.url;
    }
}

TEST_F(clone_form, the_page_answers_its_context_key_and_carries_its_command) {
    render();
    // Inside the page "clone_page" is true: a rule that asks for it to be false must not match.
    const struct {
        context_operator op;
        value operand;
        bool answer;
    } cases[] = {
        {context_operator::equal, value(true), true},
        {context_operator::equal, value(false), false},
        {context_operator::equal, value("clone_page"), false},
        {context_operator::not_equal, value(true), false},
        {context_operator::not_equal, value(false), true},
        {context_operator::regex_match, value(true), false},
        {context_operator::regex_contains, value(".*"), false},
        {context_operator::not_regex_contains, value(false), false},
    };
    // Only equal and not_equal with a bool operand can match. The text operand and the regex
    // operators answer false, even ".*" and the negated form, so a negation does not turn an
    // unsupported test into a match.
    for (size_t i = 0; i < std::size(cases); ++i) {
        context_rule rule;
        rule.key = "clone_page";
        rule.op = cases[i].op;
        rule.operand = cases[i].operand;
        // The key is answered by the form's first child, while the commands below are asked of the
        // form itself.
        EXPECT_EQ(made->first_child()->query_context(rule), cases[i].answer) << "case " << i;
    }
    context_rule other;
    other.key = "other";
    // A key the page does not know is answered with false.
    EXPECT_FALSE(made->first_child()->query_context(other));

    std::vector<std::unique_ptr<command>> commands;
    made->create_commands(commands);
    bool has_clone = false;
    for (const auto& c : commands)
        has_clone = has_clone || std::string(c->name()) == "clone";
    // The list is searched by name, so the test does not depend on the command's position or on
    // what else is in the list.
    EXPECT_TRUE(has_clone);
}

} // namespace
} // namespace resources_test
