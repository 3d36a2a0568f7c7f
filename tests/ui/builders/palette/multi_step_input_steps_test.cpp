// The multi-step input's steps against a scripted data source that records every call: answering,
// answering without asking, going back, refusals, empty lists, clicks, and the run that ends it.
#include "ui/builders/palette/multi_step_input_steps.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/px_event.h"

namespace {

// Plays scripts of user actions against a multi-step input and compares the ordered log of data
// source calls with the expected one. The source picks its script entry by the length of the path
// of answered values, and appends a text line for the calls it logs to a vector that belongs to
// the test. The input owns the source, and the source refers back to the test's owner object, so
// that running the finished path can delete both from inside the call. The log and the owner must
// therefore outlive the input.
std::string show(const value& v) {
    if (v.is_null())
        return "null";
    // Quotes keep a string apart from the other kinds: the null answer of an empty list logs as a
    // bare null, a typed "null" would not.
    if (v.is_string())
        return "\"" + v.string_value() + "\"";
    if (v.is_integer())
        return std::to_string(v.integer_value());
    if (v.is_boolean())
        return v.boolean_value() ? "true" : "false";
    if (v.is_object()) {
        std::string out = "{";
        // The opening brace is already in out, so a size above 1 means a member has been written
        // and a comma is due. Keys stay unquoted, as in {modifier_keys:{shift:true}}.
        for (const auto& [key, member] : v.members())
            out += (out.size() > 1 ? "," : "") + key + ":" + show(member);
        return out + "}";
    }
    return "?";
}

// An empty path logs as [], which is how the load of the first step appears.
std::string show(const value::array& path) {
    std::string out = "[";
    for (const value& v : path)
        out += (out.size() > 1 ? "," : "") + show(v);
    return out + "]";
}

// One step of a script, chosen by the number of answered steps.
struct scripted_step {
    input_step_kind kind = input_step_kind::list;
    // An item's position here becomes part of its value ("1:Fetch"), so reordering items changes
    // the expected traces.
    std::vector<std::string> items;
    std::string text;
    // Null leaves the step to be asked. A string is tried as the answer when the step is reached
    // going forward, and goes through validation like a typed one.
    value initial;
    // Values whose validation fails.
    std::vector<std::string> refused;
    // Enter gives the typed text ("typed <text>", with " alone" when no row is left).
    bool takes_text = false;
};

// Deletes the input from run, as a palette that closes itself does.
struct owner {
    // Null once a run has closed the input, so test it before each use.
    std::unique_ptr<multi_step_input_steps> input;
};

class scripted_source : public multi_step_input_data_source {
public:
    scripted_source(std::vector<scripted_step> script, std::vector<std::string>& trace, owner& o)
        : script_(std::move(script)), trace_(trace), owner_(o) {}

    // The path length is the index of the step to load: with two script entries, a path of two
    // answers is past the end and reports complete, which leads to run. The call is logged before
    // that check, so the final load also appears in the trace, just before the run line.
    input_step_kind load_step(const value::array& path, input_step& step, memory_arena& arena) override {
        trace_.push_back("load " + show(path));
        if (path.size() >= script_.size())
            return input_step_kind::complete;
        const scripted_step& s = script_[path.size()];
        step.text = s.text;
        step.placeholder = "pick";
        for (const std::string& item : s.items)
            step.items.push_back(make_filter_item(item, arena, "", true));
        return s.kind;
    }
    // Falls back to the rendered value when there is no text, and a string then comes out in
    // quotes.
    std::string display_text(const value& chosen, substring item_text) override {
        trace_.push_back("display " + show(chosen) + " " + item_text.to_string());
        return item_text.empty() ? show(chosen) : item_text.to_string();
    }
    // Joins the entry's place in the unfiltered list to its text. After typing "fe" the Fetch
    // entry is row 0 but still entry 1, so the answer starts with "1:". The call leaves no trace
    // line.
    value value_for_item(const value::array&, int64_t entry_index, substring entry_text) override {
        return value(std::to_string(entry_index) + ":" + entry_text.to_string());
    }
    // Null means the text is no answer here and the input turns to the selected row. That happens
    // for steps without takes_text and for empty text. With "zz" typed and no row left the result
    // is "typed zz alone", which a script can list as refused.
    value value_for_text(const value::array& path, const std::string& text, bool rows_shown) override {
        if (path.size() >= script_.size() || !script_[path.size()].takes_text || text.empty())
            return value();
        return value("typed " + text + (rows_shown ? "" : " alone"));
    }
    // The last path element is the answer being considered, not yet accepted. The empty path is
    // handled first because back() on it would be undefined.
    input_preview preview(const value::array& path) override {
        trace_.push_back("preview " + show(path));
        return {path.empty() ? "" : "about " + show(path.back()), true};
    }
    // The path already ends with the answer under test, so its step is one below the length:
    // ["0:Commit","bad"] is checked against script entry 1. An empty path would underflow the
    // index. Non-string answers pass, as the refused list holds strings.
    bool validate(const value::array& path, const value& event) override {
        trace_.push_back("validate " + show(path) + " " + show(event));
        const scripted_step& s = script_[path.size() - 1];
        for (const std::string& bad : s.refused)
            if (path.back().is_string() && path.back().string_value() == bad)
                return false;
        return true;
    }
    // The path still ends with the unfinished answer of the step being left, such as the empty
    // text in ["0:Commit","origin",""].
    void leave_step(const value::array& path) override { trace_.push_back("leave " + show(path)); }
    void step_entered(const value::array& path, const value& event) override {
        trace_.push_back("entered " + show(path) + " " + show(event));
    }
    // Both parameters are taken by value, so they do not depend on the input that is deleted
    // below. The line is logged before the deletion and "closed" after it, which shows that
    // destroying the input during its own call returned normally.
    void run(std::vector<std::string> texts, value::array path) override {
        std::string line = "run";
        for (const std::string& t : texts)
            line += " '" + t + "'";
        trace_.push_back(line + " " + show(path));
        // Destroys this source too; only locals are used from here on.
        std::vector<std::string>& trace = trace_;
        owner_.input.reset();
        trace.push_back("closed");
    }
    // The tests read rows through list() and selected_row(), so no row control is built.
    SP<control> create_row_control(const value::array&, substring, bool, int64_t, const filter_item&,
                                   const filter_item_details*, int64_t, bool) override {
        return nullptr;
    }
    // Past the end of the script there is nothing to offer, so null is returned instead of
    // indexing out of range.
    value initial_value(const value::array& path) override {
        return path.size() < script_.size() ? script_[path.size()].initial : value();
    }

private:
    std::vector<scripted_step> script_;
    std::vector<std::string>& trace_;
    owner& owner_;
};

// One script with the actions played on it. The trace is compared in every case, chips and
// text_after just when the input is still open at the end.
struct trace_case {
    const char* name;
    std::vector<scripted_step> script;
    // "enter", "enter+shift", "back", "type:<text>", "click:<row>+shift", "down".
    std::vector<std::string> actions;
    std::vector<std::string> trace;
    // Chips left when the input is still open.
    std::vector<std::string> chips;
    std::string text_after;
};

// Each branch makes a single call on the input, because an enter or a click may finish the run and
// leave the reference dangling. Clicks carry shift whether or not the action says so, and
// std::stoi stops at the first non-digit, so "click:1" and "click:1+shift" are the same. An
// unknown action does nothing.
void act(owner& o, const std::string& action, std::vector<std::string>& trace) {
    multi_step_input_steps& in = *o.input;
    if (action == "enter")
        in.press_enter(0);
    else if (action == "enter+shift")
        in.press_enter(px_mod_shift);
    else if (action == "back")
        trace.push_back(in.press_backspace() ? "back taken" : "back passed");
    else if (action.rfind("type:", 0) == 0)
        in.set_text(action.substr(5));
    else if (action == "down")
        in.move_selection(true);
    else if (action.rfind("click:", 0) == 0)
        in.click_row(std::stoi(action.substr(6)), px_mod_shift);
}

// The second item holds characters that are special in HTML: traces show them raw, while the chip
// must show them as &lt;, &gt; and &amp;.
const scripted_step command_list{input_step_kind::list, {"Commit", "Fetch <all> & prune"}, "", value(), {}};
const scripted_step message_text{input_step_kind::text, {}, "", value(), {}};

// An accepted answer logs display, validate, entered and the load of the next step, in that order;
// a refused one stops after validate. In the first case "fe" filters out Commit, so the preview
// moves to entry 1, and the run gets both the typed texts 'fe' 'hi' and the path of values.
std::vector<trace_case> trace_cases() {
    // Three empty-looking situations differ. A list step without items answers null and skips
    // validate; a list filtered down to nothing ignores enter; the same list with takes_text
    // offers the typed text with " alone" to validate. In the backspace case the "origin" step is
    // asked again with an empty input, since applying its initial value again would jump straight
    // forward. The last backspace has no step to return to but is still taken.
    return {
        {"a list step then a text step",
         {command_list, message_text},
         {"type:fe", "enter", "type:hi", "enter"},
         {"load []", "preview [\"0:Commit\"]", "preview [\"1:Fetch <all> & prune\"]",
          "display \"1:Fetch <all> & prune\" Fetch <all> & prune",
          "validate [\"1:Fetch <all> & prune\"] {modifier_keys:{}}",
          "entered [\"1:Fetch <all> & prune\"] {modifier_keys:{}}", "load [\"1:Fetch <all> & prune\"]",
          "preview [\"1:Fetch <all> & prune\",\"\"]", "preview [\"1:Fetch <all> & prune\",\"hi\"]",
          "display \"hi\" hi", "validate [\"1:Fetch <all> & prune\",\"hi\"] {modifier_keys:{}}",
          "entered [\"1:Fetch <all> & prune\",\"hi\"] {modifier_keys:{}}",
          "load [\"1:Fetch <all> & prune\",\"hi\"]", "run 'fe' 'hi' [\"1:Fetch <all> & prune\",\"hi\"]",
          "closed"},
         {},
         ""},
        {"an initial value answers its step",
         {command_list, {input_step_kind::text, {}, "origin", value("origin"), {}}, message_text},
         {"enter"},
         {"load []", "preview [\"0:Commit\"]", "display \"0:Commit\" Commit",
          "validate [\"0:Commit\"] {modifier_keys:{}}", "entered [\"0:Commit\"] {modifier_keys:{}}",
          "load [\"0:Commit\"]", "display \"origin\" origin",
          "validate [\"0:Commit\",\"origin\"] {modifier_keys:{}}",
          "entered [\"0:Commit\",\"origin\"] {modifier_keys:{}}", "load [\"0:Commit\",\"origin\"]",
          "preview [\"0:Commit\",\"origin\",\"\"]"},
         {"<body id=command-palette-command>Commit</body>", "<body id=command-palette-input>origin</body>"},
         ""},
        {"backspace goes back to a step shown with an empty input, once, and leaves the preview",
         {command_list, {input_step_kind::text, {}, "origin", value("origin"), {}}, message_text},
         {"enter", "type:x", "back", "type:", "back", "back", "back"},
         {"load []",
          "preview [\"0:Commit\"]",
          "display \"0:Commit\" Commit",
          "validate [\"0:Commit\"] {modifier_keys:{}}",
          "entered [\"0:Commit\"] {modifier_keys:{}}",
          "load [\"0:Commit\"]",
          "display \"origin\" origin",
          "validate [\"0:Commit\",\"origin\"] {modifier_keys:{}}",
          "entered [\"0:Commit\",\"origin\"] {modifier_keys:{}}",
          "load [\"0:Commit\",\"origin\"]",
          "preview [\"0:Commit\",\"origin\",\"\"]",
          "preview [\"0:Commit\",\"origin\",\"x\"]",
          "back passed",
          "preview [\"0:Commit\",\"origin\",\"\"]",
          "leave [\"0:Commit\",\"origin\",\"\"]",
          "load [\"0:Commit\"]",
          "preview [\"0:Commit\",\"\"]",
          "back taken",
          "leave [\"0:Commit\",\"\"]",
          "load []",
          "preview [\"0:Commit\"]",
          "back taken",
          "back taken"},
         {},
         ""},
        {"a refused value keeps the step and its text",
         {command_list, {input_step_kind::text, {}, "", value(), {"bad"}}},
         {"enter", "type:bad", "enter"},
         {"load []", "preview [\"0:Commit\"]", "display \"0:Commit\" Commit",
          "validate [\"0:Commit\"] {modifier_keys:{}}", "entered [\"0:Commit\"] {modifier_keys:{}}",
          "load [\"0:Commit\"]", "preview [\"0:Commit\",\"\"]", "preview [\"0:Commit\",\"bad\"]",
          "display \"bad\" bad", "validate [\"0:Commit\",\"bad\"] {modifier_keys:{}}"},
         {"<body id=command-palette-command>Commit</body>"},
         "bad"},
        {"a list without items answers null without validation",
         {command_list, {input_step_kind::list, {}, "", value(), {}}, message_text},
         {"enter"},
         {"load []", "preview [\"0:Commit\"]", "display \"0:Commit\" Commit",
          "validate [\"0:Commit\"] {modifier_keys:{}}", "entered [\"0:Commit\"] {modifier_keys:{}}",
          "load [\"0:Commit\"]", "entered [\"0:Commit\",null] {modifier_keys:{}}", "load [\"0:Commit\",null]",
          "preview [\"0:Commit\",null,\"\"]"},
         {"<body id=command-palette-command>Commit</body>", "<body id=command-palette-input>null</body>"},
         ""},
        {"enter on a list filtered empty does nothing",
         {command_list},
         {"type:zzz", "enter"},
         {"load []", "preview [\"0:Commit\"]", "preview [null]"},
         {},
         "zzz"},
        {"a click answers with its row and modifiers",
         {command_list, message_text},
         {"click:1"},
         {"load []", "preview [\"0:Commit\"]", "display \"1:Fetch <all> & prune\" Fetch <all> & prune",
          "validate [\"1:Fetch <all> & prune\"] {modifier_keys:{shift:true}}",
          "entered [\"1:Fetch <all> & prune\"] {modifier_keys:{shift:true}}",
          "load [\"1:Fetch <all> & prune\"]", "preview [\"1:Fetch <all> & prune\",\"\"]"},
         {"<body id=command-palette-command>Fetch &lt;all&gt; &amp; prune</body>"},
         ""},
        // A step that names things by typed text (an id prefix) hears the text, not the first row;
        // a row the user moved to, or clicked, still answers with itself.
        {"enter gives a step that takes text the typed text",
         {{input_step_kind::list, {"Commit", "Fetch"}, "", value(), {"typed zz alone"}, true}},
         {"type:co", "enter"},
         {"load []", "preview [\"0:Commit\"]", "display \"typed co\" co",
          "validate [\"typed co\"] {modifier_keys:{}}", "entered [\"typed co\"] {modifier_keys:{}}",
          "load [\"typed co\"]", "run 'co' [\"typed co\"]", "closed"},
         {},
         ""},
        {"a text no row matches is refused by its check and stays",
         {{input_step_kind::list, {"Commit", "Fetch"}, "", value(), {"typed zz alone"}, true}},
         {"type:zz", "enter"},
         {"load []", "preview [\"0:Commit\"]", "preview [null]", "display \"typed zz alone\" zz",
          "validate [\"typed zz alone\"] {modifier_keys:{}}"},
         {},
         "zz"},
        {"a moved selection or a click answers with the row in a step that takes text",
         {{input_step_kind::list, {"Commit", "Fetch", "Fix"}, "", value(), {}, true}, message_text},
         {"type:f", "down", "enter", "back", "type:f", "click:0"},
         {"load []", "preview [\"0:Commit\"]", "preview [\"1:Fetch\"]", "preview [\"2:Fix\"]",
          "display \"2:Fix\" Fix", "validate [\"2:Fix\"] {modifier_keys:{}}",
          "entered [\"2:Fix\"] {modifier_keys:{}}", "load [\"2:Fix\"]", "preview [\"2:Fix\",\"\"]",
          "leave [\"2:Fix\",\"\"]", "load []", "preview [\"0:Commit\"]", "back taken",
          "preview [\"1:Fetch\"]", "display \"1:Fetch\" Fetch",
          "validate [\"1:Fetch\"] {modifier_keys:{shift:true}}",
          "entered [\"1:Fetch\"] {modifier_keys:{shift:true}}", "load [\"1:Fetch\"]",
          "preview [\"1:Fetch\",\"\"]"},
         {"<body id=command-palette-command>Fetch</body>"},
         ""},
        {"a refused initial value leaves its step to be asked",
         {command_list, {input_step_kind::text, {}, "bad", value("bad"), {"bad"}}},
         {"enter"},
         {"load []", "preview [\"0:Commit\"]", "display \"0:Commit\" Commit",
          "validate [\"0:Commit\"] {modifier_keys:{}}", "entered [\"0:Commit\"] {modifier_keys:{}}",
          "load [\"0:Commit\"]", "display \"bad\" bad", "validate [\"0:Commit\",\"bad\"] {modifier_keys:{}}",
          "preview [\"0:Commit\",\"bad\"]"},
         {"<body id=command-palette-command>Commit</body>"},
         "bad"},
    };
}

TEST(multi_step_input_steps_test, traces_of_scripted_steps) {
    for (const trace_case& c : trace_cases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> trace;
        // Declared after the trace, so it is destroyed first and the source never outlives the
        // vector it writes to.
        owner o;
        o.input =
            std::make_unique<multi_step_input_steps>(std::make_unique<scripted_source>(c.script, trace, o));
        // A null start value answers nothing, so the first step is shown and waits for the
        // actions.
        o.input->start(value());
        for (const std::string& action : c.actions) {
            // The action before this one may have finished the run, and act dereferences the
            // pointer.
            ASSERT_TRUE(o.input) << "closed before " << action;
            act(o, action, trace);
        }
        EXPECT_EQ(trace, c.trace);
        // After a run the input is gone, so the chips and text_after of those cases are not
        // checked.
        if (o.input) {
            EXPECT_EQ(o.input->chips(), c.chips);
            EXPECT_EQ(o.input->text(), c.text_after);
        }
    }
}

// Two steps are scripted so that answering the first does not complete the path; with one step the
// run would delete the input before the checks could read it.
TEST(multi_step_input_steps_test, an_initial_string_or_row_answers_the_first_step) {
    std::vector<std::string> trace;
    owner o;
    o.input = std::make_unique<multi_step_input_steps>(
        std::make_unique<scripted_source>(std::vector{command_list, message_text}, trace, o));
    // A string is recorded as the step's text, while the path gets the value of the first row.
    o.input->start(value("typed"));
    EXPECT_EQ(o.input->texts(), std::vector<std::string>{"typed"});
    ASSERT_EQ(o.input->path().size(), 1u);
    EXPECT_EQ(o.input->path()[0].string_value(), "0:Commit");

    trace.clear();
    owner by_row;
    by_row.input = std::make_unique<multi_step_input_steps>(
        std::make_unique<scripted_source>(std::vector{command_list, message_text}, trace, by_row));
    // An integer picks the row: 1 gives the second item. A separate owner is used because each
    // source deletes the input of the owner it was given.
    by_row.input->start(value(1));
    ASSERT_EQ(by_row.input->path().size(), 1u);
    EXPECT_EQ(by_row.input->path()[0].string_value(), "1:Fetch <all> & prune");
}

// Until the selection is moved by hand, typing keeps row 0, whichever entry that is. After a move
// the selection sticks to the entry, so its row number may change as the filter does.
TEST(multi_step_input_steps_test, typing_keeps_the_first_row_until_the_user_moves_then_follows_the_entry) {
    std::vector<std::string> trace;
    owner o;
    const scripted_step branches{
        input_step_kind::list, {"main", "maint", "feature/main-fix", "dev"}, "", value(), {}};
    o.input = std::make_unique<multi_step_input_steps>(
        std::make_unique<scripted_source>(std::vector{branches}, trace, o));
    o.input->start(value());
    multi_step_input_steps& in = *o.input;
    // Reads the entry's text afresh on each call, because a row number says nothing about which
    // entry it shows after the filter changes.
    auto selected_text = [&] { return in.list()->row_entry(in.selected_row()).display_text().to_string(); };

    in.set_text("m");
    EXPECT_EQ(in.selected_row(), 0);
    in.set_text("ma");
    EXPECT_EQ(in.selected_row(), 0);

    in.move_selection(true);
    // Taken from the list, not written out, so the test does not depend on how the matches are
    // ordered.
    const std::string moved_to = selected_text();
    EXPECT_EQ(in.selected_row(), 1);
    in.set_text("mai");
    EXPECT_EQ(selected_text(), moved_to);
    // The preview must describe the followed entry by its place in the full list, which can differ
    // from its row.
    EXPECT_EQ(in.preview().text, "about \"" + std::to_string(in.list()->row_entry_index(in.selected_row())) +
                                     ":" + moved_to + "\"");

    // The moved-to entry filtered out: back to the first row, and typing no longer follows it.
    in.set_text("dev");
    EXPECT_EQ(in.selected_row(), 0);
    in.set_text("");
    EXPECT_EQ(in.selected_row(), 0);

    // Moving up from the first row stays there and does not wrap round to the last.
    in.move_selection(false);
    EXPECT_EQ(in.selected_row(), 0);
}

} // namespace
