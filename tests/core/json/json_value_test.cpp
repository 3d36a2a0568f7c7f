// The JSON value: lifetime, equality and ordering, numeric operations and conversions.
#include "core/json/json_value.h"
#include "core/support/json_test_values.h"
#include "core/support/packed_colors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using test_support::arr;

using test_support::pack;

TEST(json_value, new_values_have_no_position_and_copies_are_deep) {
    value v = arr({1, "two", arr({3.5})});
    EXPECT_EQ(v.position(), -1);
    v.set_position(5 << 16 | 2);
    value copy = v;
    EXPECT_EQ(copy.position(), 5 << 16 | 2);
    // Changes a nested array inside the copy. If the two shared storage at any level, the
    // original's 3.5 would become 9.0 as well.
    copy.elements()[2].elements()[0] = value(9.0);
    EXPECT_EQ(v.elements()[2].elements()[0].floating_value(), 3.5);
    EXPECT_TRUE(copy.equals(copy));
    EXPECT_FALSE(copy.equals(v));
}

// Moving takes the payload and leaves the kind, so the source can still be asked for its elements,
// string or members and gives empty ones. Both move construction and move assignment are covered.
TEST(json_value, moved_from_values_keep_their_kind_with_an_empty_payload) {
    value a = arr({1, 2});
    value taken = std::move(a);
    EXPECT_EQ(a.kind(), value_kind::array);
    EXPECT_TRUE(a.elements().empty());
    EXPECT_EQ(taken.elements().size(), 2u);

    value s("text");
    value t;
    t = std::move(s);
    EXPECT_EQ(s.kind(), value_kind::string);
    EXPECT_EQ(s.string_value(), "");
    s.string_value() += "again"; // an emptied payload is usable again
    EXPECT_EQ(s.string_value(), "again");

    value o = value::make_object();
    o.members()["k"] = 1;
    value p = std::move(o);
    EXPECT_EQ(o.kind(), value_kind::object);
    EXPECT_TRUE(o.members().empty());

    value i(7);
    value j = std::move(i);
    EXPECT_EQ(i.integer_value(), 7); // scalars keep their bits
}

TEST(json_value, assigning_a_part_of_a_value_to_the_value_itself_is_safe) {
    value v = arr({arr({1, 2}), 3});
    // The source lives inside the target, so it has to be taken out before the old array is
    // released; releasing first would destroy the very value being assigned.
    v = v.elements()[0];
    ASSERT_TRUE(v.is_array());
    EXPECT_EQ(v.elements().size(), 2u);

    value w = arr({arr({"x"})});
    w = std::move(w.elements()[0]);
    ASSERT_EQ(w.elements().size(), 1u);
    // Element 0 was an array before the move and is a string after it, which shows that the inner
    // array really took the place of the outer one.
    EXPECT_EQ(w.elements()[0].string_value(), "x");

    value self = arr({1});
    // Assigning a value to itself must not clear the payload before it is copied.
    self = self;
    EXPECT_EQ(self.elements().size(), 1u);
}

TEST(json_value, objects_iterate_in_unsigned_byte_key_order_and_replace_on_reassignment) {
    value o = value::make_object();
    o.members()["b"] = 1;
    o.members()["a"] = 2;
    o.members()["b"] = 3;
    o.members()["ab"] = 4;
    // Where char is signed this byte is negative, and a plain char comparison would sort it before
    // a.
    o.members()["\xc3\xa9"] = 5; // a byte above 127 sorts after ASCII
    std::vector<std::string> keys;
    for (const auto& [key, member] : o.members())
        keys.push_back(key);
    // Five assignments leave four keys, since the second one to b replaces the first. A key that
    // is a prefix of another comes first, so a precedes ab.
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "ab", "b", "\xc3\xa9"}));
    EXPECT_EQ(o.members().at("b").integer_value(), 3);
}

// Kinds must match before payloads are compared, so 1 and 1.0 differ. Doubles follow the usual
// floating rules: 0.0 equals -0.0, and NaN does not equal itself. Strings are compared over their
// full length, past embedded zero bytes.
TEST(json_value, equality_compares_kind_and_payload) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        value a, b;
        bool equal;
    };
    const row rows[] = {
        {value(), value(), true},
        {value(1), value(1.0), false},
        {value(1), value(1), true},
        {value(0.0), value(-0.0), true},
        {value(nan), value(nan), false},
        {value(true), value(true), true},
        {value(true), value(false), false},
        {value("a"), value("a"), true},
        {value(std::string("a\0b", 3)), value(std::string("a\0c", 3)), false},
        {arr({1, 2}), arr({1, 2}), true},
        {arr({1, 2}), arr({1}), false},
        {value::make_object(), value::make_object(), true},
        {value(value::object{{"a", 1}}), value(value::object{{"a", 1}}), true},
        {value(value::object{{"a", 1}}), value(value::object{{"b", 1}}), false},
        {value(value::object{{"a", 1}}), value(value::object{{"a", 2}}), false},
    };
    int i = 0;
    for (const row& r : rows) {
        EXPECT_EQ(r.a.equals(r.b), r.equal) << "row " << i;
        // The same pair the other way round, since equality has to be symmetric.
        EXPECT_EQ(r.b.equals(r.a), r.equal) << "row " << i;
        ++i;
    }
}

TEST(json_value, ordering_goes_by_kind_then_payload) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        value a, b;
        // Both false means that neither sorts first. That is not the same as equal: 1.0 and NaN
        // tie here, yet equals tells them apart.
        bool a_less, b_less;
    };
    // Kind outranks magnitude, so integer 5 sorts before 1.0. Within arrays the first differing
    // element decides, and length counts only when one is a prefix of the other: [2] comes after
    // [1, 0], but [1] comes before [1, 0]. Objects compare a key before its value, so {a: 1}
    // precedes {b: 0}.
    const row rows[] = {
        {value(), value(), false, false},
        {value(), value(0), true, false},
        {value(5), value(1.0), true, false}, // integer kind before floating point
        {value(false), value(true), true, false},
        {value(true), value(0.5), true, false},
        {value(1.0), value(nan), false, false},
        {value("ab"), value("abc"), true, false},
        {value("b"), value("\xc3"), true, false},
        {value("z"), arr({}), true, false},
        {arr({1, 2}), arr({1, 3}), true, false},
        {arr({1}), arr({1, 0}), true, false},
        {arr({2}), arr({1, 0}), false, true},
        {value(value::object{{"a", 1}}), value(value::object{{"b", 0}}), true, false},
        {value(value::object{{"a", 1}}), value(value::object{{"a", 0}}), false, true},
        {value(value::object{{"a", 1}}), value(value::object{{"a", 1}, {"b", 1}}), true, false},
        {arr({}), value::make_object(), true, false},
    };
    int i = 0;
    for (const row& r : rows) {
        EXPECT_EQ(r.a.less(r.b), r.a_less) << "row " << i;
        EXPECT_EQ(r.b.less(r.a), r.b_less) << "row " << i;
        ++i;
    }
}

TEST(json_value, numeric_getters_convert_numbers_only) {
    std::int32_t i = 42;
    std::int64_t i64 = 42;
    double d = 42;
    float f = 42;
    EXPECT_TRUE(value(std::int64_t(0x1'0000'0005)).get_int(i));
    EXPECT_EQ(i, 5); // low 32 bits
    EXPECT_TRUE(value(-2.9).get_int(i));
    // The fraction is cut off towards zero; rounding down would give -3.
    EXPECT_EQ(i, -2);
    EXPECT_TRUE(value(-2.9).get_int64(i64));
    EXPECT_EQ(i64, -2);
    EXPECT_TRUE(value(3).get_double(d));
    EXPECT_EQ(d, 3.0);
    EXPECT_TRUE(value(0.1).get_float(f));
    EXPECT_EQ(f, 0.1f);
    EXPECT_TRUE(value(7).get_float(f));
    EXPECT_EQ(f, 7.0f);

    // Marks the outputs with a number the refused calls could not produce by converting, so the
    // checks after the loop show that a getter returning false leaves its output alone. A boolean
    // does not count as a number, and the string 1 is not parsed.
    i = 11, i64 = 11, d = 11, f = 11;
    for (const value& v : {value(), value(true), value("1"), arr({1}), value::make_object()}) {
        EXPECT_FALSE(v.get_int(i));
        EXPECT_FALSE(v.get_int64(i64));
        EXPECT_FALSE(v.get_double(d));
        EXPECT_FALSE(v.get_float(f));
    }
    EXPECT_EQ(i, 11);
    EXPECT_EQ(i64, 11);
    EXPECT_EQ(d, 11);
    EXPECT_EQ(f, 11);

    // Out-of-range doubles stay defined instead of overflowing the conversion.
    EXPECT_TRUE(value(1e300).get_int(i));
    EXPECT_TRUE(value(std::nan("")).get_int64(i64));
    EXPECT_TRUE(value(1e300).get_float(f));
    // 1e300 is beyond what a float can hold, so it turns into infinity and the getter still
    // reports success.
    EXPECT_TRUE(std::isinf(f));
}

TEST(json_value, interpolation_distance_and_near_equality) {
    // Two integers give an integer, cut towards zero: a quarter of the way to 10 is 2.5, stored as
    // 2, and towards -10 it is -2. Two doubles keep the fraction. Pairs that cannot be blended
    // switch over: the first value below 0.5, the second from 0.5 on.
    EXPECT_TRUE(value_interpolate(value(0), value(10), 0.25).equals(value(2)));
    EXPECT_TRUE(value_interpolate(value(0), value(-10), 0.25).equals(value(-2)));
    EXPECT_TRUE(value_interpolate(value(1.0), value(3.0), 0.25).equals(value(1.5)));
    EXPECT_TRUE(value_interpolate(value("s"), value(4), 0.5).equals(value(4)));
    EXPECT_TRUE(value_interpolate(value("s"), value(4), 0.49).equals(value("s")));
    EXPECT_TRUE(value_interpolate(value(1), value(2.0), std::nan("")).equals(value(2.0)));
    // The span between these ends does not fit in 64 signed bits, so the step must not be worked
    // out as a plain integer difference. Only the kind is checked.
    EXPECT_TRUE(value_interpolate(value(INT64_MIN), value(INT64_MAX), 0.0).is_integer());

    EXPECT_EQ(value_distance(value(1.5), value(-1.0)), 2.5);
    EXPECT_EQ(value_distance(value(3), value(10)), 7.0);
    EXPECT_EQ(value_distance(value("x"), value("x")), 0.0);
    // Arrays are not measured element by element: the distance is 0 when equal and otherwise 1.
    // The same goes for numbers of different kinds, so 1 and 1.0 on the next line are 1 apart.
    EXPECT_EQ(value_distance(arr({1}), arr({2})), 1.0);
    EXPECT_EQ(value_distance(value(1), value(1.0)), 1.0);

    // The tolerance grows with the size of the numbers: 50 in 1e9 is a relative gap of 5e-8 and
    // passes. Near zero a small absolute allowance applies instead, which admits 1e-8 but not
    // 1e-6.
    EXPECT_TRUE(value_nearly_equal(value(1e9), value(1e9 + 50)));
    EXPECT_FALSE(value_nearly_equal(value(0.0), value(1e-6)));
    EXPECT_TRUE(value_nearly_equal(value(0.0), value(1e-8)));
    EXPECT_FALSE(value_nearly_equal(value(std::nan("")), value(std::nan(""))));
    EXPECT_TRUE(value_nearly_equal(value(2), value(2)));
    EXPECT_FALSE(value_nearly_equal(value(2), value(2.0)));
}

TEST(json_value, geometry_conversions) {
    value p = pair_to_value(1.5, -2);
    ASSERT_EQ(p.elements().size(), 2u);
    EXPECT_TRUE(p.elements()[0].is_floating());
    EXPECT_EQ(p.elements()[0].position(), -1);
    double x = 0, y = 0;
    EXPECT_TRUE(value_to_pair(p, x, y));
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, -2);
    // A single number stands for both halves of the pair.
    EXPECT_TRUE(value_to_pair(value(3), x, y));
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 3);
    x = y = 9;
    // The first element is a valid number, but x must not be written until the second has been
    // accepted too.
    EXPECT_FALSE(value_to_pair(arr({1, "2"}), x, y));
    EXPECT_FALSE(value_to_pair(arr({1, 2, 3}), x, y));
    EXPECT_FALSE(value_to_pair(value("1"), x, y));
    EXPECT_EQ(x, 9);

    value r = rect_to_value(1, 2, 3, 4);
    ASSERT_EQ(r.elements().size(), 4u);
    // The expected elements are doubles on purpose: integers would not be equal, so this also
    // fixes the kind that rect_to_value produces.
    EXPECT_TRUE(r.equals(arr({1.0, 2.0, 3.0, 4.0})));

    double insets[4] = {9, 9, 9, 9};
    // Two numbers are repeated as a pair, so [1, 2] becomes 1, 2, 1, 2. A single number fills the
    // four slots, four are taken in order, and three are refused without touching the array.
    EXPECT_TRUE(value_to_insets(arr({1, 2}), insets));
    EXPECT_EQ(std::vector<double>(insets, insets + 4), (std::vector<double>{1, 2, 1, 2}));
    EXPECT_TRUE(value_to_insets(value(0.5), insets));
    EXPECT_EQ(std::vector<double>(insets, insets + 4), (std::vector<double>{0.5, 0.5, 0.5, 0.5}));
    EXPECT_TRUE(value_to_insets(arr({1, 2, 3, 4.5}), insets));
    EXPECT_EQ(std::vector<double>(insets, insets + 4), (std::vector<double>{1, 2, 3, 4.5}));
    EXPECT_FALSE(value_to_insets(arr({1, 2, 3}), insets));
    EXPECT_FALSE(value_to_insets(arr({1, 2, 3, true}), insets));
    EXPECT_FALSE(value_to_insets(value(), insets));
    EXPECT_EQ(std::vector<double>(insets, insets + 4), (std::vector<double>{1, 2, 3, 4.5}));
}

TEST(json_value, colour_conversions_read_numeric_and_hsl_arrays) {
    struct row {
        value in;
        bool ok;
        rgba8 want;
    };
    // The kind of the fourth element decides how alpha is read: integer 1 is the byte 1, while 1.0
    // is a fraction meaning full, and 0.5 becomes 127.5, rounded to 128. Numeric channels keep
    // their low 8 bits, so 256 is 0, -1 is 255 and 300 is 44. The hsl form is stricter: a hue
    // above 360 or a fractional alpha above 1 is refused, not wrapped.
    const row rows[] = {
        {arr({255, 128, 0}), true, pack(255, 128, 0, 255)},
        {arr({255, 128, 0, 0.5}), true, pack(255, 128, 0, 128)},
        {arr({255, 128, 0, 1}), true, pack(255, 128, 0, 1)},
        {arr({255, 128, 0, 1.0}), true, pack(255, 128, 0, 255)},
        {arr({255, 128, 0, 1.5}), true, pack(255, 128, 0, 1)}, // out-of-range fraction read as a byte
        {arr({256, -1, 2.9, 300}), true, pack(0, 255, 2, 44)}, // low 8 bits, doubles truncated
        {arr({"hsl", 0, 100, 50}), true, pack(255, 0, 0, 255)},
        {arr({"hsl", 120, 100, 25, 0.5}), true, pack(0, 128, 0, 128)},
        {arr({"hsl", 360, 0, 100, 0}), true, pack(255, 255, 255, 0)},
        {arr({"hsl", 400, 100, 50}), false, 0},
        {arr({"HSL", 0, 100, 50}), false, 0},
        {arr({"hsl", 0, 100, 50, 2.0}), false, 0},
        {arr({"hsl", 0, 101, 50}), false, 0},
        {arr({"hsl", -1, 100, 50}), false, 0},
        {arr({"hsl", 0, 100, true}), false, 0},
        {arr({"hsl", 0, 100}), false, 0}, // three elements: numeric form, string fails
        {arr({1, 2}), false, 0},
        {arr({1, 2, 3, 4, 5}), false, 0}, // five numbers are no colour
        {arr({1, 2, "3"}), false, 0},
        {arr({1, 2, 3, "4"}), false, 0},
        {value(0xff0000ff), false, 0},
        {value::make_object(), false, 0},
    };
    int i = 0;
    for (const row& r : rows) {
        // A recognisable starting colour, so that the check below can tell when a refused value
        // has altered the output.
        rgba8 out{0xdeadbeef};
        EXPECT_EQ(value_to_color(r.in, out), r.ok) << "row " << i;
        EXPECT_EQ(out, r.ok ? r.want : rgba8{0xdeadbeef}) << "row " << i;
        ++i;
    }

    value back = color_to_value(pack(1, 2, 3, 255));
    // Alpha is written as an integer, which keeps the round trip exact: a byte of 1 written as 1.0
    // would be read back as 255.
    EXPECT_TRUE(back.equals(arr({1, 2, 3, 255})));
    rgba8 round{0};
    EXPECT_TRUE(value_to_color(back, round));
    EXPECT_EQ(round, pack(1, 2, 3, 255));
}

} // namespace
