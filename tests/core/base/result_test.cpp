// Error values, result propagation with TRY, and their printed form.
#include "core/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace {

// Line on which the latest error was made. The functions that fail set it just before they return,
// and the tests compare it with the location stored in the error.
int failing_line = 0;

result<int> parse_digit(char c) {
    if (c < '0' || c > '9') {
        // The error must be built on the very next line, since __LINE__ + 1 stands for it. A line
        // inserted between the two breaks the location checks.
        failing_line = __LINE__ + 1;
        return error("not a digit");
    }
    return c - '0';
}

// TRY gives the value of a good result and otherwise returns the error from this function. "123"
// adds up to 6, while "12x" leaves the loop at the x and the partial sum 3 is dropped.
result<int> sum_of_digits(const std::string& text) {
    int sum = 0;
    for (char c : text)
        sum += TRY(parse_digit(c));
    return sum;
}

// Passes an error from a result<int> on through a result<void>, so TRY must not depend on both
// having the same value type. The sum itself is discarded, and the empty braces mean success.
result<void> check_all(const std::string& text) {
    TRY(sum_of_digits(text));
    return {};
}

// A unique_ptr cannot be copied, so this result only works if the value is moved in here and moved
// out again by TRY in use_owned.
result<std::unique_ptr<int>> make_owned(bool ok) {
    if (!ok)
        return error("refused");
    return std::make_unique<int>(42);
}

result<int> use_owned(bool ok) {
    std::unique_ptr<int> p = TRY(make_owned(ok));
    return *p + 1;
}

TEST(result, carries_value_or_error_with_location) {
    result<int> good = sum_of_digits("123");
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(good.value(), 6);

    result<int> bad = sum_of_digits("12x");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "not a digit");
    // The location is that of the error made in parse_digit, not of the TRY in sum_of_digits that
    // passed it on.
    EXPECT_EQ(bad.error().location.line, failing_line);
    EXPECT_NE(std::string(bad.error().location.file).find("result_test.cpp"), std::string::npos);
    EXPECT_NE(std::string(bad.error().location.function).find("parse_digit"), std::string::npos);
}

TEST(result, try_propagates_through_void_and_move_only_values) {
    EXPECT_TRUE(check_all("42").ok());
    result<void> failed = check_all("4a");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "not a digit");
    EXPECT_EQ(failed.error().location.line, failing_line);

    result<int> owned = use_owned(true);
    ASSERT_TRUE(owned.ok());
    EXPECT_EQ(owned.value(), 43);
    result<int> refused = use_owned(false);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, "refused");
}

// Assignment has to switch sides both ways: c goes from a value to an error and then back to a
// value. The copy from b leaves b as it was, whereas a is moved from and not read again.
TEST(result, copies_and_moves_keep_their_side) {
    result<std::string> a = std::string("value");
    result<std::string> b = error("broken");
    result<std::string> c = a;
    c = b;
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(c.error().message, "broken");
    c = std::move(a);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c.value(), "value");
}

// The printed form is message, function, file and line. The path is cut after the first "/src/",
// so "/a/src/b/src/c.cpp" keeps its second src, and a path without that part is printed whole.
TEST(error, explicit_location_and_printed_form) {
    struct c {
        const char* file;
        const char* printed;
    } cases[] = {
        {"/home/dev/corvane/src/core/ipc.cpp", "pipe busy at create_named: core/ipc.cpp:17"},
        {"ipc.cpp", "pipe busy at create_named: ipc.cpp:17"},
        {"/a/src/b/src/c.cpp", "pipe busy at create_named: b/src/c.cpp:17"},
    };
    for (const c& k : cases) {
        const error e("create_named", k.file, 17, "pipe busy");
        std::ostringstream out;
        write_error(out, e);
        EXPECT_EQ(out.str(), k.printed);
        EXPECT_EQ(format_error(e), k.printed);
    }
    const source_location none;
    std::ostringstream out;
    write_source_location(out, none);
    // A default location has an empty function and file and line -1, so only the separators and
    // the number remain.
    EXPECT_EQ(out.str(), ": :-1");
}

result<int> read_size(bool too_big) {
    if (too_big) {
        failing_line = __LINE__ + 1;
        return error(error_kind::size_limit, "too big");
    }
    return 1;
}

// Two TRYs in one expression must not get in each other's way. C++ leaves the order of the two
// operands open, but both calls fail with the same error on the same line, so the checks hold
// either way.
result<int> read_twice(bool too_big) {
    return TRY(read_size(too_big)) + TRY(read_size(too_big));
}

// Callers branch on the kind, so it must survive TRY and copies; the text and the printed form do
// not change with it.
TEST(error, kind_travels_with_the_error_and_leaves_the_text_alone) {
    result<int> refused = read_twice(true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, error_kind::size_limit);
    EXPECT_TRUE(refused.error().is(error_kind::size_limit));
    EXPECT_EQ(refused.error().message, "too big");
    EXPECT_EQ(refused.error().location.line, failing_line);
    EXPECT_NE(std::string(refused.error().location.function).find("read_size"), std::string::npos);
    const result<int> copied = refused;
    EXPECT_EQ(copied.error().kind, error_kind::size_limit);

    // Without a kind the error is unspecified, both for a literal and for a std::string message.
    EXPECT_EQ(error("plain").kind, error_kind::unspecified);
    EXPECT_EQ(error(std::string("plain")).kind, error_kind::unspecified);
    const error labelled("create_named", "ipc.cpp", 17, "pipe busy", error_kind::io);
    EXPECT_EQ(labelled.kind, error_kind::io);
    EXPECT_EQ(format_error(labelled), "pipe busy at create_named: ipc.cpp:17");
}

error make_named_error() {
    failing_line = __LINE__ + 1;
    // Here is evaluated inside this function, so the location names make_named_error and this
    // line, as if the location had been left to its default.
    return error(error_kind::not_found, "gone", source_location::here());
}

TEST(error, source_location_here_names_the_function_that_made_it) {
    const error e = make_named_error();
    EXPECT_STREQ(e.location.function, "make_named_error");
    EXPECT_EQ(e.location.line, failing_line);
    EXPECT_NE(std::string(e.location.file).find("result_test.cpp"), std::string::npos);
    EXPECT_EQ(e.kind, error_kind::not_found);
}

TEST(optional, empty_or_engaged) {
    optional<std::string> none;
    EXPECT_FALSE(none.has_value());
    optional<std::string> some = std::string("x");
    ASSERT_TRUE(some);
    EXPECT_EQ(*some, "x");
    some = std::nullopt;
    EXPECT_FALSE(some);
}

} // namespace
