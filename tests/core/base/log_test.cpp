// Debug output, listeners and the line-ending names.
#include "core/base/log.h"
#include "core/text/line_endings.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies the function, file and text of each line into strings, because the pointers given to
// on_log need not outlive the call. Tests can then look at the lines after logging has finished.
// The text is stored as delivered, so a newline added for the debug output would show up here if
// listeners received it too.
struct recording_listener : log_listener {
    struct line {
        std::string function, file;
        int32_t line_number;
        std::string text;
    };
    void on_log(const source_location& location, const char* text) override {
        lines.push_back({location.function, location.file, location.line, text});
    }
    std::vector<line> lines;
};

// Registers for the duration of a test.
struct registered_listener : recording_listener {
    // The base part, with its lines vector, is fully built before this body runs, so a line logged
    // right after registration has somewhere to go.
    registered_listener() { register_log_listener(this); }
    // This body runs before the base class destroys lines, so no broadcast can reach a vector that
    // is already gone. It also keeps one test's listener from seeing the lines of the next.
    ~registered_listener() override { unregister_log_listener(this); }
};

// Sets the global debug_output_enabled flag for one scope. The destructor sets it to false instead
// of restoring the earlier value, so an inner object in a nested scope would also end the output
// of the outer one.
struct debug_output {
    explicit debug_output(bool on) { debug_output_enabled = on; }
    ~debug_output() { debug_output_enabled = false; }
};

// Sends one line through each of three entry points and checks that both standard streams stay
// empty while the listener gets all three, in order.
TEST(log, without_debug_output_only_listeners_see_lines) {
    debug_output off(false);
    registered_listener listener;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log_with_location("fn", "/x/src/core/a.cpp", 12, "hello");
    log_printf("%d apples", 3);
    { log_stream() << "streamed " << 42; }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(listener.lines.size(), 3u);
    EXPECT_EQ(listener.lines[0].function, "fn");
    EXPECT_EQ(listener.lines[0].file, "/x/src/core/a.cpp");
    EXPECT_EQ(listener.lines[0].line_number, 12);
    EXPECT_EQ(listener.lines[0].text, "hello");
    EXPECT_EQ(listener.lines[1].text, "3 apples");
    // The line number tells the entry points apart: log_printf reports -1, the value a default
    // source_location has, while log_stream reports 0. Neither takes a location from its caller.
    EXPECT_EQ(listener.lines[1].line_number, -1);
    EXPECT_EQ(listener.lines[1].function, "");
    EXPECT_EQ(listener.lines[2].text, "streamed 42");
    EXPECT_EQ(listener.lines[2].line_number, 0);
}

// Debug output is on and a listener is registered, so a line that slipped through would show in
// one of the two. A null function or file drops the whole line, even when the text is valid.
TEST(log, null_parts_log_nothing) {
    debug_output on(true);
    registered_listener listener;
    testing::internal::CaptureStdout();
    log_with_location("fn", "f.cpp", 1, nullptr);
    log_with_location(nullptr, "f.cpp", 1, "text");
    log_with_location("fn", nullptr, 1, "text");
    log_printf(nullptr);
    log_to_debugger(nullptr);
    log_broadcast(source_location{}, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(listener.lines.empty());
}

TEST(log, debug_prefix_names_the_file_line_and_function) {
    debug_output on(true);
    struct c {
        const char* file;
        int32_t line;
        const char* function;
        std::string head;
    } cases[] = {
        {"/home/dev/corvane/src/core/log.cpp", 7, "run", "log.cpp:7   run"},
        {"C:\\work\\src\\main.cpp", 1234, "main", "main.cpp:1234 main"},
        {"plain.cpp", 42, "f", "plain.cpp:42  f"},
        // No location (every log_stream line): the text alone, not ":0" and a column of blanks.
        {"", 0, "", ""},
    };
    for (const c& k : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        log_with_location(k.function, k.file, k.line, "message");
        std::string expected = k.head;
        if (!expected.empty()) {
            // The heads in the table are shorter than 65 characters, so resize pads and does not
            // cut. With the extra blank the message starts after 66 characters, which lines up the
            // messages of different files.
            expected.resize(65, ' ');
            expected += " ";
        }
        expected += "message\n";
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected) << k.file;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << k.file;
    }
    // A head longer than 127 characters is cut there; the prefix is then 127 characters.
    const std::string long_function(200, 'f');
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log_with_location(long_function.c_str(), "a.cpp", 1, "m");
    const std::string out = testing::internal::GetCapturedStdout();
    // The text is not needed, but fetching it ends the capture. Googletest allows one stderr
    // capture at a time, so a capture left open would break the next test that starts one.
    testing::internal::GetCapturedStderr();
    // "a.cpp:1   " takes 10 characters, so 117 of the 200 letters fit before the cut at 127. The
    // message follows at once, without the blank that separates a shorter head from its text.
    EXPECT_EQ(out, ("a.cpp:1   " + long_function).substr(0, 127) + "m\n");
}

// The cut applies to the formatted text before it is handed out, so the listener sees 4095 bytes
// as well. The newline is added after the cut and standard output gets 4096 bytes in total.
TEST(log, printf_lines_are_cut_to_4095_bytes) {
    debug_output on(true);
    registered_listener listener;
    const std::string long_text(5000, 'x');
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    log_printf("%s", long_text.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, std::string(4095, 'x') + "\n") << "no prefix, a line of its own";
    ASSERT_EQ(listener.lines.size(), 1u);
    EXPECT_EQ(listener.lines[0].text.size(), 4095u);
}

// Lines that end without a newline still stand on their own lines; with standard error on the same
// terminal or file as standard output, each line shows once.
TEST(log, debug_lines_show_once_each_on_its_own_line) {
    debug_output on(true);
    testing::internal::CaptureStdout();
    // The order matters: CaptureStdout has already pointed descriptor 1 at its file, so dup2 makes
    // standard error share that same file. The copy made by dup is what allows the real standard
    // error to come back.
    const int saved_error = dup(STDERR_FILENO);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    log_printf("head changed to %s", "main");
    { log_stream() << "first paint time"; }
    // Standard error is put back before the check, so that a failure message or a later test does
    // not write into the capture file.
    dup2(saved_error, STDERR_FILENO);
    close(saved_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "head changed to main\nfirst paint time\n");
}

// Registering a second time neither moves a nor makes it run twice, and a null or unknown listener
// changes nothing. "one" reaches a, b and c, "two" reaches a and c once b is gone, and "three"
// reaches nobody, which gives the five names expected.
TEST(log, registration_is_idempotent_and_keeps_order) {
    std::vector<std::string> order;
    // Holds a reference to the vector outside, so all three objects append to one shared list and
    // the call order between them can be seen. Nothing unregisters them automatically, hence the
    // explicit calls before the scope ends.
    struct named : log_listener {
        named(std::vector<std::string>& order, std::string name) : order(order), name(std::move(name)) {}
        void on_log(const source_location&, const char*) override { order.push_back(name); }
        std::vector<std::string>& order;
        std::string name;
    } a(order, "a"), b(order, "b"), c(order, "c");
    register_log_listener(&a);
    register_log_listener(&b);
    register_log_listener(&a);
    register_log_listener(&c);
    register_log_listener(nullptr);
    recording_listener unknown;
    unregister_log_listener(&unknown);
    log_printf("one");
    unregister_log_listener(&b);
    log_printf("two");
    unregister_log_listener(&a);
    unregister_log_listener(&c);
    log_printf("three");
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "a", "c"}));
}

// The listener list changes while a broadcast is walking it, so the walk has to notice a removal
// before each call instead of working through a list fixed at the start.
TEST(log, listener_unregistered_during_a_broadcast_is_not_called_afterwards) {
    recording_listener second;
    struct unregisters_next : log_listener {
        void on_log(const source_location&, const char*) override { unregister_log_listener(next); }
        log_listener* next = nullptr;
    } first;
    first.next = &second;
    // first has to be registered before second: listeners are called in registration order, and
    // second would otherwise have its line before it is removed.
    register_log_listener(&first);
    register_log_listener(&second);
    log_printf("line");
    EXPECT_TRUE(second.lines.empty()) << "removed before its turn in the same broadcast";
    // A listener may also unregister itself while it is being called.
    struct unregisters_itself : log_listener {
        // The object stays alive after removing itself, so only the registration ends here. Of the
        // two lines logged below, the first reaches it and the second does not, which leaves calls
        // at 1.
        void on_log(const source_location&, const char*) override {
            ++calls;
            unregister_log_listener(this);
        }
        int calls = 0;
    } self;
    register_log_listener(&self);
    log_printf("first");
    log_printf("second");
    EXPECT_EQ(self.calls, 1);
    // first is the only listener still registered at this point, as second was removed by first
    // and self by itself. It is a local object and must not stay registered past the end of the
    // test.
    unregister_log_listener(&first);
}

// One index selects the same kind in the three tables, so their order has to match. The loop runs
// to line_ending_kind_count, and a new kind therefore needs an entry in each of these local arrays
// too, or the loop reads past their end.
TEST(line_endings, names_bytes_and_code_points) {
    const char* names[] = {"Windows", "LFCR", "Unix", "CR"};
    const char* bytes[] = {"\r\n", "\n\r", "\n", "\r"};
    const std::u32string code_points[] = {U"\r\n", U"\n\r", U"\n", U"\r"};
    for (int k = 0; k < line_ending_kind_count; ++k) {
        EXPECT_EQ(line_ending_names[k], substring(names[k]));
        EXPECT_EQ(line_ending_bytes[k], substring(bytes[k]));
        EXPECT_EQ(line_ending_code_points[k], code_points[k]);
    }
}

// Only the four names are accepted, in either case. "LF" and "CRLF" are common words for line
// endings but not names here, and a trailing blank is not trimmed.
TEST(line_endings, parse_ignores_case_and_rejects_other_words) {
    struct c {
        const char* text;
        int32_t kind; // -1: rejected
    } cases[] = {
        {"Windows", 0}, {"windows", 0}, {"WINDOWS", 0}, {"lfcr", 1},  {"Unix", 2}, {"unix", 2},
        {"UNIX", 2},    {"cr", 3},      {"LF", -1},     {"CRLF", -1}, {"", -1},    {"Unix ", -1},
    };
    for (const c& k : cases) {
        // 99 is no valid kind, so finding it afterwards proves that a rejected word leaves the
        // output argument alone.
        int32_t kind = 99;
        EXPECT_EQ(parse_line_ending_name(k.text, kind), k.kind >= 0) << k.text;
        EXPECT_EQ(kind, k.kind >= 0 ? k.kind : 99) << k.text;
    }
}

} // namespace
