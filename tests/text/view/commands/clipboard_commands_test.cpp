// Copy, cut and paste through the control's commands on the headless clipboard: whole lines from
// carets, the private record's bytes, every paste mode, and a cut that never loses text.
#include "platform/clipboard/clipboard_contents.h"
#include "platform/px_headless_clipboard.h"
#include "text/view/clipboard/clipboard_extra.h"
#include "text/view/notify/notification_manager.h"
#include "text/view/support/editing_script.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <gtest/gtest.h>

namespace {

using test_support::editing_fixture;

// Commands run in an editing_fixture against the headless clipboard, which holds text under
// UTF8_STRING and a private record under quillon-extra. The helpers read both back, or plant them
// as if another program or view had copied. Status messages are caught by a NotificationManager
// that the test class installs for the whole process. Clipboard and notification target are shared
// process state, so the test class sets them up and puts them back around each test.
std::string clipboard_text() {
    return px_headless_clipboard_data(px_clipboard_t::system, "UTF8_STRING").value_or("<none>");
}

// The stored block starts with a byte count, which private_block_data strips before the record is
// read. Without a block the result is a default record, so callers need no separate check.
clipboard_extra clipboard_record() {
    const std::optional<std::string> block =
        px_headless_clipboard_data(px_clipboard_t::system, "quillon-extra");
    return block ? read_clipboard_extra(substring(private_block_data(substring(*block)))) : clipboard_extra{};
}

// What another copy left on the clipboard: the text, and a raw record when one is given.
void put_on_clipboard(const std::string& text, const std::string* record,
                      px_clipboard_t which = px_clipboard_t::system) {
    // With a null record only the text is offered, as after a copy in a program that knows nothing
    // of the private format.
    std::vector<std::pair<std::string, std::string>> targets{{"UTF8_STRING", text}};
    if (record)
        targets.emplace_back("quillon-extra", make_private_block(substring(*record)));
    px_headless_clipboard_set(which, targets);
}

// Gives the bytes of a valid record without the outer byte count. Tests also alter single bytes of
// it to make damaged records.
std::string record_bytes(bool whole_lines, const std::string& syntax, const std::string& indentation) {
    return write_clipboard_extra({whole_lines, syntax, indentation});
}

// The destructor removes the notification target before the status member it points to is
// destroyed. It also lifts the refusal of copies, so a test that sets it cannot affect the next
// one.
class clipboard_test : public ::testing::Test {
protected:
    clipboard_test() {
        px_headless_clipboard_clear();
        set_process_notification_target(&status);
    }
    ~clipboard_test() override {
        set_process_notification_target(nullptr);
        px_headless_clipboard_refuse_copies(false);
        px_headless_clipboard_clear();
    }

    // Comes before status, which takes the queue in its constructor.
    work_queue queue;
    NotificationManager status{true, queue, nullptr};
};

TEST_F(clipboard_test, copy_takes_whole_lines_from_carets_and_records_the_indentation) {
    struct copy_case {
        const char* name;
        const char* before;
        const char* text;
        bool whole_lines;
        const char* indentation;
        const char* status;
    };
    // A caret copies its line with the line feed, and one is added when the last line has none.
    // The count includes them: "aa", an empty line and "cc" make 7 characters. Indentation is
    // recorded for a single region only, and only if nothing but blanks and tabs stands before it.
    // A null status means the message is not compared in that row.
    const copy_case cases[] = {
        {"a caret copies its line", "a|bc\nde", "abc\n", true, "", "Copied 4 characters"},
        {"lines apart get an empty line between", "a|a\nbb\nc|c\n", "aa\n\ncc\n", true, "",
         "Copied 7 characters"},
        {"adjacent lines join", "a|a\nb|b\ncc", "aa\nbb\n", true, "", "Copied 6 characters"},
        {"two carets on one line copy it once", "a|a|a\nb", "aaa\n", true, "", nullptr},
        {"a last line without its line feed", "aa\nb|b", "bb\n", true, "", nullptr},
        {"an empty buffer", "|", "\n", true, "", "Copied 1 character"},
        {"a caret after four blanks", "    |x", "    x\n", true, "    ", nullptr},
        {"four blanks before a selection", "    [foo] bar", "foo", false, "    ", "Copied 3 characters"},
        {"a tab and blanks", "\t [foo]", "foo", false, "\t ", nullptr},
        {"text before the selection", "x [foo]", "foo", false, "", nullptr},
        {"two regions record none", "  [a] [b]", "a\nb", false, "", "Copied 3 characters"},
        {"a caret beside a selection copies the selection only", "[ab]c\nd|e", "ab", false, "", nullptr},
        {"one character", "[a]bc", "a", false, "", "Copied 1 character"},
    };
    for (const copy_case& c : cases) {
        SCOPED_TRACE(c.name);
        editing_fixture f;
        f.load(c.before);
        // Clears the message of the previous row, which could otherwise satisfy this one.
        status.statusMessage("");
        ASSERT_TRUE(f.run("copy"));
        EXPECT_EQ(clipboard_text(), c.text);
        const clipboard_extra record = clipboard_record();
        EXPECT_EQ(record.whole_lines, c.whole_lines);
        EXPECT_EQ(record.indentation, c.indentation);
        if (c.status)
            EXPECT_EQ(status.last_status(), c.status);
        EXPECT_EQ(f.marked(), c.before) << "copying changes nothing";
    }
}

TEST_F(clipboard_test, the_record_has_its_exact_bytes) {
    editing_fixture f;
    f.set("syntax", value("Packages/C++/C++.velvane-syntax"));
    f.load("  [x]");
    f.run("copy");
    // The layout is a four-byte 3, one byte for whole lines, then syntax and indentation, each
    // after a four-byte length with the low byte first. The syntax path has 31 characters, hence
    // 0x1f. Explicit sizes are needed because the literals contain NUL bytes, where a string built
    // from a plain literal would end.
    const std::string expected = std::string("\x03\x00\x00\x00", 4) + std::string("\x00", 1) +
                                 std::string("\x1f\x00\x00\x00", 4) + "Packages/C++/C++.velvane-syntax" +
                                 std::string("\x02\x00\x00\x00", 4) + "  ";
    const std::optional<std::string> block =
        px_headless_clipboard_data(px_clipboard_t::system, "quillon-extra");
    ASSERT_TRUE(block);
    // The record is 4 + 1 + 4 + 31 + 4 + 2 = 46 bytes long, which is the 0x2e in front.
    EXPECT_EQ(*block, std::string("\x2e\x00\x00\x00", 4) + expected) << "the platform adds the byte count";
    EXPECT_EQ(record_bytes(false, "Packages/C++/C++.velvane-syntax", "  "), expected);
}

TEST_F(clipboard_test, without_copy_with_empty_selection_carets_copy_and_cut_nothing) {
    editing_fixture f;
    // With this off, a command needs at least one selection that is not empty; a further caret
    // beside it does no harm.
    f.set("copy_with_empty_selection", value(false));
    f.load("a|b\ncd");
    EXPECT_FALSE(f.enabled("copy"));
    EXPECT_FALSE(f.enabled("cut"));
    f.load("[a]b|\ncd");
    EXPECT_TRUE(f.enabled("copy"));
    EXPECT_TRUE(f.enabled("cut"));
    // The selection is still there, so cut is disabled by the read-only flag alone.
    f.buffer->read_only = true;
    EXPECT_TRUE(f.enabled("copy"));
    EXPECT_FALSE(f.enabled("cut")) << "a read-only buffer still copies";
}

TEST_F(clipboard_test, cut_removes_what_it_copied_and_one_undo_brings_it_back) {
    editing_fixture f;
    // Cutting the last line leaves the line feed in front of it, so the caret ends on an empty
    // line. The first row also checks that the undo group is called "cut".
    test_support::run_editing_table(
        f, {
               {"a caret cuts its whole line", "a|bc\nde", {"cut"}, "|de", "cut"},
               {"the last line", "ab\nc|d", {"cut"}, "ab\n|"},
               {"a selection", "a[bc]d", {"cut"}, "a|d"},
               // A caret beside a selection is not widened: the copy held only the selection.
               {"a caret beside a selection stays", "[ab]c\nd|e\nf", {"cut"}, "|c\nd|e\nf"},
           });
    f.load("x\na|bc\nde");
    status.statusMessage("");
    f.run("cut");
    EXPECT_EQ(clipboard_text(), "abc\n");
    EXPECT_EQ(status.last_status(), "Cut 4 characters");
    // A single undo has to restore the removed line completely.
    f.run("undo");
    EXPECT_EQ(f.buffer->all_characters(), U"x\nabc\nde");
    f.load("[a]b");
    f.run("cut");
    EXPECT_EQ(status.last_status(), "Cut 1 character");
}

TEST_F(clipboard_test, a_refused_copy_cuts_nothing_and_claims_nothing) {
    editing_fixture f;
    // Known content is put there first, so the check at the end can show that neither cut nor copy
    // replaced it.
    put_on_clipboard("kept", nullptr);
    px_headless_clipboard_refuse_copies(true);
    f.load("a[bc]d\ne|f");
    status.statusMessage("");
    // The command still reports that it ran; only the unchanged text and the silent status show
    // the refusal.
    EXPECT_TRUE(f.run("cut"));
    EXPECT_EQ(f.marked(), "a[bc]d\ne|f") << "the text was never on the clipboard, so it stays";
    EXPECT_EQ(status.last_status(), "");
    EXPECT_TRUE(f.run("copy"));
    EXPECT_EQ(status.last_status(), "") << "no \"Copied\" for a copy that did not happen";
    // Copies are allowed again before the content is read back.
    px_headless_clipboard_refuse_copies(false);
    EXPECT_EQ(clipboard_text(), "kept");
}

// Strips the caret and selection marks from a test text and drops their regions, leaving what the
// buffer should hold after an undo.
std::u32string text_of(const std::string& marked) {
    std::u32string text;
    std::vector<text_region> regions;
    test_support::parse_marked(utf8_to_utf32(substring(marked)), text, regions);
    return text;
}

TEST_F(clipboard_test, paste_modes) {
    struct paste_case {
        const char* name;
        const char* text;
        // Stored beside the text when given.
        std::optional<std::string> record;
        const char* command;
        const char* before;
        const char* after;
        bool single_line = false;
    };
    const std::string whole = record_bytes(true, "", "");
    const std::string plain = record_bytes(false, "", "");
    const std::string eight = record_bytes(false, "", "        ");
    // The first byte is the low byte of the version number, so this record claims version 2 and is
    // otherwise intact.
    std::string version_two = whole;
    version_two[0] = 2;
    // Three bytes do not even fill the version field.
    const std::string short_record("\x03\x00\x00", 3);
    std::string lying = record_bytes(true, "Packages/X/X.velvane-syntax", "");
    // Bytes 0 to 3 hold the version and byte 4 the flag, so byte 5 is the low byte of the syntax
    // length. It changes from 27 to 127, far more than the 31 bytes that follow the length field.
    lying[5] = 0x7f; // a syntax length far past the end
    // Pieces are shared out one to a region only if the counts match: three lines for three carets
    // are split, but for two carets each gets all of them. Whole lines go above the caret's line,
    // and a selection makes them ordinary text. With paste_and_indent the 8 recorded blanks are
    // replaced by the 4 at the caret, so lines at 8 and 12 blanks land at 4 and 8. A record that
    // cannot be read loses the whole-line flag, so the text goes in at the caret.
    const paste_case cases[] = {
        {"whole lines above each of two carets", "a\nb\nc\n", whole, "paste", "x|x\ny|y",
         "a\nb\nc\nx|x\na\nb\nc\ny|y"},
        {"one line for each of three carets", "a\nb\nc\n", whole, "paste", "x|\ny|\nz|",
         "a\nx|\nb\ny|\nc\nz|"},
        {"whole lines over a selection go in as text", "a\n", whole, "paste", "[xy]z", "a\n|z"},
        {"three pieces into three selections", "a\nb\nc", plain, "paste", "[1] [2] [3]", "a| b| c|"},
        {"three pieces into two selections", "a\nb\nc", plain, "paste", "[1] [2]", "a\nb\nc| a\nb\nc|"},
        {"plain text without a record", "a\r\nb", std::nullopt, "paste", "x|y", "xa\nb|y"},
        {"a single-line field takes the first line", "a\nb", plain, "paste", "x|y", "xa|y", true},
        {"paste_and_indent from 8 blanks to 4", "a\n        b\n            c", eight, "paste_and_indent",
         "    |", "    a\n    b\n        c|"},
        {"paste_and_indent after text keeps the text", "a\n  b", plain, "paste_and_indent", "x = |",
         "x = a\n  b|"},
        {"paste keeps the copied indentation", "a\n        b", eight, "paste", "    |", "    a\n        b|"},
        {"a version-2 record is plain text", "a\n", version_two, "paste", "x|x", "xa\n|x"},
        {"a short record is plain text", "a\n", short_record, "paste", "x|x", "xa\n|x"},
        {"a lying record is plain text", "a\n", lying, "paste", "x|x", "xa\n|x"},
    };
    for (const paste_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is false for a single-line field.
        editing_fixture f(nullptr, !c.single_line);
        // Automatic indentation is off, so the expected blanks come from the text, the record and
        // the paste mode.
        f.buffer->settings.auto_indent = false;
        put_on_clipboard(c.text, c.record ? &*c.record : nullptr);
        f.load(c.before);
        ASSERT_TRUE(f.run(c.command));
        EXPECT_EQ(f.marked(), c.after);
        // The undo group carries the name of the command that ran, which differs between the two
        // paste commands.
        EXPECT_EQ(f.last_group(), c.command);
        f.run("undo");
        EXPECT_EQ(f.buffer->all_characters(), text_of(c.before)) << "one undo step";
    }
}

TEST_F(clipboard_test, the_selection_clipboard_copies_and_pastes_apart_from_the_system_one) {
    editing_fixture f;
    // Different texts on the two clipboards make it visible if a command uses the wrong one.
    put_on_clipboard("system", nullptr);
    f.load("a[bc]d|");
    status.statusMessage("");
    EXPECT_TRUE(f.control->handle_event(px_event_t(px_event_copy_primary, nullptr)));
    EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), "bc");
    EXPECT_EQ(clipboard_text(), "system");
    EXPECT_EQ(status.last_status(), "") << "the selection clipboard's copy says nothing";

    // The selection clipboard still holds "bc" from the copy above, and both ways of pasting it
    // must agree.
    f.load("x|");
    EXPECT_TRUE(f.control->handle_event(px_event_t(px_event_paste_primary, nullptr)));
    EXPECT_EQ(f.marked(), "xbc|");
    f.load("x|");
    EXPECT_TRUE(f.run(R"(paste {"clipboard": "selection"})"));
    EXPECT_EQ(f.marked(), "xbc|");
    // Without an argument paste uses the system clipboard; it adds to the text left by the
    // previous paste.
    EXPECT_TRUE(f.run("paste"));
    EXPECT_EQ(f.marked(), "xbcsystem|");

    // Empties both clipboards, so the paste below finds no text and must not leave an empty undo
    // step behind.
    px_headless_clipboard_clear();
    f.load("x|");
    EXPECT_TRUE(f.run(R"(paste {"clipboard": "selection"})"));
    EXPECT_EQ(f.marked(), "x|");
    EXPECT_EQ(f.last_group(), "") << "an empty clipboard leaves no group";
}

TEST_F(clipboard_test, paste_selection_clipboard_inserts_at_the_pointer_and_moves_the_caret_there) {
    editing_fixture f;
    put_on_clipboard("XY\nZ", nullptr, px_clipboard_t::selection);
    f.load("|ab\ncd");
    // An x of 1000 is far beyond the text, so the position falls at the end of the first line. The
    // caret at the start of the buffer plays no part in where the text goes.
    EXPECT_TRUE(f.run(R"(paste_selection_clipboard {"event": {"x": 1000, "y": 1}})"));
    EXPECT_EQ(f.marked(), "abXY\nZ|\ncd") << "the end of the first line, where the pointer is";
    EXPECT_EQ(f.last_group(), "") << "its own unnamed group, which macros skip";
    // Undo brings back the caret as well as the text.
    f.run("undo");
    EXPECT_EQ(f.marked(), "|ab\ncd");
    // The command reports success here too, although a negative x inserts nothing.
    EXPECT_TRUE(f.run(R"(paste_selection_clipboard {"event": {"x": -50, "y": 1}})"));
    EXPECT_EQ(f.marked(), "|ab\ncd") << "nothing from the gutter";

    editing_fixture field(nullptr, false);
    field.load("|ab");
    EXPECT_TRUE(field.run(R"(paste_selection_clipboard {"event": {"x": 1000, "y": 1}})"));
    EXPECT_EQ(field.marked(), "abXY|") << "a field takes the first line, the caret after it";
}

TEST_F(clipboard_test, an_empty_editor_buffer_takes_the_copied_syntax_and_its_indentation) {
    editing_fixture f;
    f.set("detect_indentation", value(true));
    const std::string record = record_bytes(false, "Packages/Python/Python.velvane-syntax", "");
    // The body lines are indented by three blanks, a width that can be told apart from a usual tab
    // size of four.
    put_on_clipboard("if x:\n   y\n   z\n", &record);
    f.load("|");
    ASSERT_TRUE(f.run("paste"));
    std::string syntax;
    // The syntax is read from the view's settings, where the paste stored it.
    f.values->get_string("syntax", syntax);
    EXPECT_EQ(syntax, "Packages/Python/Python.velvane-syntax");
    double tab_size = 0;
    f.values->get_double("tab_size", tab_size);
    EXPECT_EQ(tab_size, 3) << "detect_indentation ran on the pasted text";
    EXPECT_EQ(status.last_status(), "Detect Indentation: Setting indentation to 3 spaces");

    editing_fixture widget;
    widget.set("is_widget", value(true));
    put_on_clipboard("x", &record);
    widget.load("|");
    widget.run("paste");
    // A false return means that no syntax was set at all, so the value left in the variable from
    // the first part does not matter.
    EXPECT_FALSE(widget.values->get_string("syntax", syntax)) << "fields keep their syntax";

    editing_fixture commit;
    // An ordinary record apart from its syntax, which is the one for commit messages, pasted into
    // an empty buffer like the first.
    const std::string from_commit = record_bytes(false, "Packages/Default/Commit Message.velvane-syntax", "");
    put_on_clipboard("x", &from_commit);
    commit.load("|");
    commit.run("paste");
    EXPECT_FALSE(commit.values->get_string("syntax", syntax)) << "a commit message's syntax is not taken";

    editing_fixture full;
    put_on_clipboard("x", &record);
    // One character in the buffer is enough for the copied syntax to be ignored.
    full.load("a|");
    full.run("paste");
    EXPECT_FALSE(full.values->get_string("syntax", syntax)) << "only an empty buffer takes it";
}

} // namespace
