// The command palette's model over a fake focus chain: which rows show, their shortcuts, the chips,
// the remembered filter and caption, presets, argument steps and the order of closing and running.
#include "ui/builders/palette/command_palette_data_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/json/json_reader.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding_table.h"
#include "render/support/text_font_support.h"
#include "ui/builders/palette/multi_step_input_steps.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/commands/input_command.h"
#include "ui/widgets/filter/faux_filter_label_control.h"

namespace {

// Runs the command palette's model against two fake controls, tab and focused, whose commands
// write what they do to a shared log. A source built by make_source filters and sorts the entries
// by what those controls offer, and multi_step_input_steps drives it through typing, choosing and
// answering. When a command needs nothing more, the source stores the filter and caption, calls
// the close callback and then runs the command. The tests compare the order of the log as well as
// its text, since closing must come before running.
std::string args_text(const value& args) {
    std::string out;
    format_command_string("", args, out);
    // The formatted text starts with the separator after the empty name, and substr(1) drops it.
    // Without arguments the text is empty, where substr(1) would throw, hence the check.
    return out.empty() ? out : out.substr(1);
}

// The log line names the owner, so a test can tell which control's command ran when two offer the
// same name. Without arguments the line ends in a space.
class plain_command : public command {
public:
    plain_command(std::string owner, std::string name, std::vector<std::string>& log, bool enabled = true,
                  bool visible = true)
        : owner_(std::move(owner)), name_(std::move(name)), log_(log), enabled_(enabled), visible_(visible) {}
    // The pointer leads into name_, so it is valid only while this command lives.
    const char* name() const override { return name_.c_str(); }
    bool is_enabled(const value&) const override { return enabled_; }
    bool is_visible(const value&) const override { return visible_; }
    void run(const value& args) override {
        log_.push_back("run " + owner_ + " " + name_ + " " + args_text(args));
    }

private:
    std::string owner_;
    std::string name_;
    std::vector<std::string>& log_;
    bool enabled_;
    bool visible_;
};

// Asks for "remote" from a list.
class remote_handler : public command_input_handler {
public:
    explicit remote_handler(std::vector<std::string>& log) : log_(log) {}
    std::string name() const override { return "remote"; }
    int32_t items(const value&, const context_variable_map&, input_items& out) override {
        out.caption = "Remote";
        out.items = {{"origin", ""}, {"upstream", ""}};
        return 1;
    }
    // Refusing one of the two items lets a test press enter on a choice that must leave the step
    // open.
    bool is_valid(const value& entry) override { return entry.string_value() != "upstream"; }
    void on_leave() override { log_.push_back("leave remote"); }
    void on_accept(const value& entry) override { log_.push_back("accept " + entry.string_value()); }

private:
    std::vector<std::string>& log_;
};

// input_command is what makes the palette ask before running. The log reference is kept a second
// time because the one in plain_command is private.
class asking_command : public plain_command, public input_command {
public:
    asking_command(std::string owner, std::string name, std::vector<std::string>& log,
                   std::string caption = "")
        : plain_command(std::move(owner), std::move(name), log), log_(log), caption_(std::move(caption)) {}
    std::string input_caption() const override { return caption_; }
    std::unique_ptr<command_input_handler> input(const value& args) override {
        // Once the arguments hold "remote" there is nothing left to ask, and nullptr says so.
        // Without this the answer would lead straight to the same question again. A preset
        // argument skips the step the same way.
        if (args.is_object() && args.members().count("remote"))
            return nullptr;
        return std::make_unique<remote_handler>(log_);
    }

private:
    std::vector<std::string>& log_;
    std::string caption_;
};

// A control offering the commands its makers build.
class command_host : public control {
public:
    // Makers are kept instead of commands because create_commands gives ownership away: each call
    // has to build new objects.
    std::vector<std::function<std::unique_ptr<command>()>> makers;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        for (auto& make : makers)
            list.push_back(make());
    }
};

class extra_rows : public command_palette_command_source {
public:
    // Both texts are copied into the caller's arena because the row does not own its characters;
    // they stay valid as long as the arena does.
    void append_entries(std::vector<command_palette_row>& rows, memory_arena& arena) override {
        rows.push_back({arena.copy(substring("About\tBuild 1")), arena.copy(substring("show_about_window"))});
    }
};

class command_palette_data_source_test : public ::testing::Test {
protected:
    // Row controls measure their labels: with the fonts the tests ship, whatever the machine has.
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    command_palette_data_source_test() : tab(new command_host), focused(new command_host) {
        // A local reference lets the makers capture the member log by reference without capturing
        // this.
        auto& log = this->log;
        tab->makers = {
            [&log] { return std::make_unique<asking_command>("tab", "fetch", log); },
            [&log] { return std::make_unique<plain_command>("tab", "commit", log); },
            [&log] { return std::make_unique<plain_command>("tab", "hidden", log, true, false); },
            [&log] { return std::make_unique<plain_command>("tab", "disabled", log, false); },
            [&log] { return std::make_unique<plain_command>("tab", "copy", log); },
            [&log] { return std::make_unique<asking_command>("tab", "push", log, "Push to"); },
        };
        // The flag is read when the command is built, not when it is asked, so a change reaches
        // only commands made afterwards. The same name is offered by tab as well, which sets up
        // the choice between the two.
        focused->makers = {[&log, this] {
            return std::make_unique<plain_command>("focused", "copy", log, focused_copy_enabled);
        }};
        parse_key_bindings(bindings, parse_json(R"([
            {"keys": ["ctrl+k"], "command": "commit"},
            {"keys": ["ctrl+j"], "command": "show_command_palette", "args": {"command": "fetch"}},
            {"keys": ["ctrl+l"], "command": "show_command_palette",
             "args": {"args": {"mode": "all"}, "command": "copy"}}
        ])")
                                         .document);
    }

    // Each source gets pointers to the same last_filter and last_caption, so a second one starts
    // from what the first remembered. The close callback logs both, which shows they were stored
    // before it was called. It then destroys input, and with it the source it was called from, so
    // what runs after closing must not depend on either.
    std::unique_ptr<command_palette_data_source> make_source() {
        return std::make_unique<command_palette_data_source>(
            control_list{tab, focused}, context_variable_map{}, &last_filter, &last_caption, &bindings,
            entries, &extra, [this] {
                log.push_back("close filter=" + last_filter + " caption=" + last_caption);
                input.reset();
            });
    }

    std::vector<std::string> captions(const command_palette_data_source& s) {
        std::vector<std::string> out;
        for (const command_palette_row& r : s.rows())
            out.push_back(r.caption.to_string());
        return out;
    }

    // Declared before the two hosts, whose commands hold references to it, and so destroyed after
    // them.
    std::vector<std::string> log;
    SP<command_host> tab;
    SP<command_host> focused;
    bool focused_copy_enabled = true;
    key_binding_table bindings;
    extra_rows extra;
    std::string last_filter;
    std::string last_caption;
    // Declared after the strings and the bindings its source points to, so it is destroyed before
    // them.
    std::unique_ptr<multi_step_input_steps> input;
    // Six of these ten rows can show. The others each fail for a different reason: a command that
    // is invisible, one that is disabled, one nobody offers, and arguments that do not parse. The
    // two "Commit" rows differ only in their arguments and must both stay.
    std::vector<command_palette_entry> entries = {
        {"Fetch…", "fetch"},
        {"Commit", "commit"},
        {"Hidden", "hidden"},
        {"Disabled", "disabled"},
        {"Copy all\tclipboard", "copy {\"mode\": \"all\"}"},
        {"Copy", "copy"},
        {"Missing", "no_such_command"},
        {"Broken", "copy {"},
        {"push_to_remote…", "push"},
        {"Commit", "commit {\"amend\": true}"},
    };
};

TEST_F(command_palette_data_source_test, rows_are_the_offered_commands_sorted_with_their_shortcuts) {
    const auto source = make_source();
    // The row from extra is sorted in with the entries instead of being put at the end, and
    // "copy", offered by both controls, still gives one row for each entry.
    EXPECT_EQ(captions(*source),
              (std::vector<std::string>{"About\tBuild 1", "Commit", "Commit", "Copy", "Copy all\tclipboard",
                                        "Fetch…", "push_to_remote…"}));
    struct key_case {
        const char* command_text;
        const char* keys;
    };
    // Directly, through the palette opened for the text, and for the name with its arguments.
    const key_case cases[] = {
        {"commit", "Ctrl+K"}, {"fetch", "Ctrl+J"}, {"copy {\"mode\": \"all\"}", "Ctrl+L"}, {"copy", ""}};
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.command_text);
        const command_palette_row row{"x", c.command_text};
        // Plain "copy" has no shortcut: the only binding for it carries arguments, and a binding
        // counts only when the arguments match.
        EXPECT_EQ(source->key_text(row), c.keys);
    }
}

// Rows made for context menus name what the menu was opened on; the palette offers them only where
// the focus supplies it, though their command (like copy here) would run with nothing.
TEST_F(command_palette_data_source_test, rows_naming_context_variables_show_only_where_the_context_has_them) {
    // The second entry hides its variables inside an array, in both spellings, and needs both of
    // them. In the third, JSON reduces the double backslash to one, which escapes the dollar
    // before the 5.
    entries = {
        {"Copy Commit Hash", R"(copy {"text": "$commit"})"},
        {"Copy Both", R"(copy {"text": ["${commit}", "$branch"]})"},
        {"Copy Price", R"(copy {"text": "\\$5 and $1"})"},
    };
    // Without the extra source no "About" row gets in, so the result holds only rows from entries.
    const auto offered = [&](context_variable_map context) {
        command_palette_data_source source(control_list{tab, focused}, std::move(context), &last_filter,
                                           &last_caption, &bindings, entries, nullptr, [] {});
        return captions(source);
    };
    using strings = std::vector<std::string>;
    EXPECT_EQ(offered({}), strings{"Copy Price"}) << "an escaped dollar and a field number name nothing";
    EXPECT_EQ(offered({{"commit", ""}}), strings{"Copy Price"}) << "an empty value supplies nothing";
    EXPECT_EQ(offered({{"commit", "abc"}}), (strings{"Copy Commit Hash", "Copy Price"}));
    EXPECT_EQ(offered({{"commit", "abc"}, {"branch", "main"}}),
              (strings{"Copy Both", "Copy Commit Hash", "Copy Price"}));
}

TEST_F(command_palette_data_source_test, chips_of_the_command_step) {
    const auto source = make_source();
    // The first match is returned, so "Commit" means the earlier of its two rows. A caption that
    // is missing gives -1, which is no row.
    const auto index_of = [&](const char* caption) {
        for (size_t i = 0; i < source->rows().size(); ++i)
            if (source->rows()[i].caption == substring(caption))
                return int64_t(i);
        return int64_t(-1);
    };
    // An input caption of the command's own wins over the row's text.
    EXPECT_EQ(source->display_text(value(index_of("push_to_remote…")), "push_to_remote…"), "Push to");
    // fetch has an empty input caption, so the chip falls back to the row's text without the
    // trailing ellipsis.
    EXPECT_EQ(source->display_text(value(index_of("Fetch…")), "Fetch…"), "Fetch");
    // The text passed in differs from the row's caption on purpose: the result follows the text,
    // with the underscore turned into a space and each word capitalised.
    EXPECT_EQ(source->display_text(value(index_of("Commit")), "commit_all…"), "Commit All");
}

TEST_F(command_palette_data_source_test, a_two_step_command_runs_after_closing_with_its_answers) {
    input = std::make_unique<multi_step_input_steps>(make_source());
    input->start(value());
    input->set_text("fet");
    input->press_enter(0);
    // The chosen command has become a chip, and the handler's caption and two items now fill the
    // placeholder and the list.
    ASSERT_EQ(input->chips(), std::vector<std::string>{"<body id=command-palette-command>Fetch</body>"});
    EXPECT_EQ(input->placeholder(), "Remote");
    ASSERT_TRUE(input->list());
    EXPECT_EQ(input->list()->row_count(), 2);

    // Refused by the handler: nothing changes.
    input->move_selection(true);
    input->press_enter(0);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->path().size(), 1u);

    // Back to the command list drops the handler; choosing again asks afresh.
    input->set_text("");
    // With the text empty, backspace takes back the last step, so the path shrinks from 1 to 0.
    EXPECT_TRUE(input->press_backspace());
    EXPECT_EQ(input->path().size(), 0u);
    input->set_text("fet");
    input->press_enter(0);
    // The first enter chose Fetch again and made a new handler; this one accepts "origin", the
    // item selected at the start of the step.
    input->press_enter(0);
    // The close callback has reset input, so an empty pointer means that the palette closed.
    EXPECT_FALSE(input);
    // "leave remote" comes from the backspace; the accepted handler logs no leave. The answer is
    // stored under the handler's name, which gives the "remote" argument of the run.
    EXPECT_EQ(log,
              (std::vector<std::string>{"leave remote", "accept origin", "close filter=fet caption=Fetch…",
                                        "run tab fetch {\"remote\": \"origin\"}"}));

    // The next palette starts from what ran.
    input = std::make_unique<multi_step_input_steps>(make_source());
    input->start(value());
    EXPECT_EQ(input->text(), "fet");
    EXPECT_EQ(input->list()->row_entry(input->selected_row()).display_text().to_string(), "Fetch…");
}

TEST_F(command_palette_data_source_test, remembered_caption_selects_the_later_equal_row_and_presets_apply) {
    // This has to be set before start, which picks the opening row from it.
    last_caption = "Commit";
    auto source = make_source();
    // The presets are filled in while the source is still at hand; two lines on it is moved into
    // the steps.
    source->preset_arguments["remote"] = value("preset");
    input = std::make_unique<multi_step_input_steps>(std::move(source));
    input->start(value());
    // The rows begin with "About", "Commit", "Commit", so of the two equal captions the later one,
    // row 2, is taken.
    EXPECT_EQ(input->selected_row(), 2);
    // Fetch with the preset remote asks nothing more.
    input->set_text("fetch");
    input->press_enter(0);
    EXPECT_FALSE(input);
    EXPECT_EQ(log.back(), "run tab fetch {\"remote\": \"preset\"}");
}

TEST_F(command_palette_data_source_test,
       one_row_for_a_command_offered_twice_running_the_focused_when_enabled) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        focused_copy_enabled = enabled;
        // Drops the commands focused has already built, so its maker runs again and reads the new
        // flag.
        focused->discard_commands();
        log.clear();
        input = std::make_unique<multi_step_input_steps>(make_source());
        input->start(value());
        input->set_text("copy");
        // "Copy" ranks first for "copy".
        ASSERT_EQ(input->list()->row_entry(input->selected_row()).display_text().to_string(), "Copy");
        input->press_enter(0);
        // The focused control comes first, but a disabled command there gives way to the enabled
        // one on tab. The trailing space stands where arguments would follow.
        EXPECT_EQ(log.back(), enabled ? "run focused copy " : "run tab copy ");
    }
}

// Handlers build HTML detail pieces around repository text (ref names, subjects): a "velv:" link
// in one must not run a program command when clicked.
TEST_F(command_palette_data_source_test, html_detail_pieces_keep_command_links_off) {
    const auto source = make_source();
    // Declared before item and row, so the memory behind their texts is released only after both
    // are gone.
    memory_arena arena(4096, 65536);
    const filter_item item = make_filter_item("main", arena, "", true);
    for (const uint8_t format : {uint8_t(3), uint8_t(4)}) {
        SCOPED_TRACE(int(format));
        filter_item_details details;
        // The \x1F character separates the two pieces. The hex escape ends at the "<" because that
        // is no hex digit; a letter from a to f there would be read as part of the escape.
        details.details = "<a href='velv:danger'>feature</a>\x1F<b>subject</b>";
        details.details_format = format;
        const SP<control> row = source->create_row_control(value::array{value(int64_t(0))}, "", true, 0, item,
                                                           &details, 2, false);
        ASSERT_TRUE(row);
        std::vector<html_faux_filter_label_control*> pieces;
        // The lambda calls itself, so it needs a named type and has to capture its own variable by
        // reference.
        std::function<void(control&)> walk = [&](control& c) {
            if (auto* html = dynamic_cast<html_faux_filter_label_control*>(&c))
                pieces.push_back(html);
            for (control* child = c.first_child(); child; child = child->next_sibling())
                walk(*child);
        };
        walk(*row);
        ASSERT_EQ(pieces.size(), 2u);
        EXPECT_EQ(pieces[0]->html(), "<a href='velv:danger'>feature</a>");
        // Both pieces are checked, since a command link could stand in either one; a document not
        // marked as the program's own keeps such links off.
        for (html_faux_filter_label_control* piece : pieces)
            EXPECT_FALSE(piece->document_is_own());
    }
}

} // namespace
