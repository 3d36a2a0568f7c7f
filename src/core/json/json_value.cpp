// Lifetime, comparison, numeric operations and conversions of the JSON value.
#include "core/json/json_value.h"

#include <cassert>
#include <cfloat>
#include <cmath>
#include <utility>

namespace {

// Implements a tagged value: kind_ says which payload member is valid, numbers and booleans are
// held in place, and strings, arrays and objects are heap blocks owned by the value. For those
// three a null pointer stands for an empty payload, which is what a move leaves behind; const
// accessors then return these shared empties, while the mutable ones allocate. Comparison goes
// through the accessors, so both forms of empty are equal. The remaining functions convert pairs,
// insets and colors to and from values, and the readers write their outputs only once the whole
// input has been accepted.
const std::string empty_string;
const value::array empty_array;
const value::object empty_object;

// Truncation toward zero that stays defined for doubles outside the target's range and for NaN:
// those give the type's minimum, as the processor's own conversion does.
std::int64_t truncate_to_int64(double d) {
    // Written as a negated range test so that NaN, for which both comparisons are false, also
    // takes the early return. The upper bound is 2^63, the first double too large for the type.
    if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return static_cast<std::int64_t>(d);
}

std::int32_t truncate_to_int32(double d) {
    // The lower bound is one below INT32_MIN because the fraction is cut off: -2147483648.5 still
    // truncates to a valid -2147483648.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(d);
}

float narrow_to_float(double d) {
    // Casting a double beyond the float range is undefined, so such values are turned into
    // infinities first. NaN fails both tests and passes through the cast.
    if (d > FLT_MAX)
        return INFINITY;
    if (d < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(d);
}

} // namespace

value::value(const char* text) : value(std::string(text)) {}

value::value(std::string text) : kind_(value_kind::string) {
    payload_.string = new std::string(std::move(text));
}

value::value(array elements) : kind_(value_kind::array) {
    payload_.elements = new array(std::move(elements));
}

value::value(object members) : kind_(value_kind::object) {
    payload_.members = new object(std::move(members));
}

// The kind has to be in place before the body runs, since copy_payload_from switches on it. The
// recorded position is copied too.
value::value(const value& other) : kind_(other.kind_), position_(other.position_) {
    copy_payload_from(other);
}

value::value(value&& other) noexcept
    : kind_(other.kind_), position_(other.position_), payload_(other.payload_) {
    // The source keeps its kind; a null pointer is its empty payload.
    if (kind_ == value_kind::string || kind_ == value_kind::array || kind_ == value_kind::object)
        other.payload_.string = nullptr;
}

value& value::operator=(const value& other) {
    if (this == &other)
        return *this;
    // Copy before freeing: `other` may live inside this value's own payload (an element or member
    // assigned to its container).
    value copy(other);
    return *this = std::move(copy);
}

value& value::operator=(value&& other) noexcept {
    if (this == &other)
        return *this;
    // Take the source's payload before freeing ours, which may own the source.
    const payload taken = other.payload_;
    const value_kind kind = other.kind_;
    const std::int32_t position = other.position_;
    // Both values would otherwise own the same block and delete it twice.
    if (kind == value_kind::string || kind == value_kind::array || kind == value_kind::object)
        other.payload_.string = nullptr;
    // Relies on the old kind_ to choose what to delete, so it must run before the new kind is
    // stored. From here on the source may no longer exist.
    free_payload();
    kind_ = kind;
    position_ = position;
    payload_ = taken;
    return *this;
}

void value::free_payload() {
    switch (kind_) {
    case value_kind::string:
        delete payload_.string;
        break;
    case value_kind::array:
        delete payload_.elements;
        break;
    case value_kind::object:
        delete payload_.members;
        break;
    case value_kind::null:
    case value_kind::integer:
    case value_kind::boolean:
    case value_kind::floating:
        break; // held in place, nothing to free
    }
    // Leaves no pointer to the freed block behind.
    payload_.integer = 0;
}

// Expects kind_ to match the source already and overwrites the payload without freeing it, so it
// suits only a value that owns nothing yet. Arrays and objects are copied in depth through the
// copy constructors of their elements; a null pointer stays null.
void value::copy_payload_from(const value& other) {
    switch (kind_) {
    case value_kind::string:
        payload_.string = other.payload_.string ? new std::string(*other.payload_.string) : nullptr;
        break;
    case value_kind::array:
        payload_.elements = other.payload_.elements ? new array(*other.payload_.elements) : nullptr;
        break;
    case value_kind::object:
        payload_.members = other.payload_.members ? new object(*other.payload_.members) : nullptr;
        break;
    case value_kind::null:
    case value_kind::integer:
    case value_kind::boolean:
    case value_kind::floating:
        payload_ = other.payload_;
        break;
    }
}

std::int64_t value::integer_value() const {
    // The kind is checked only in builds with assertions, so callers test it first, as the get_
    // functions do; otherwise the payload would be read as the wrong type. The other direct
    // accessors work the same way.
    assert(is_integer());
    return payload_.integer;
}

bool value::boolean_value() const {
    assert(is_boolean());
    return payload_.boolean;
}

double value::floating_value() const {
    assert(is_floating());
    return payload_.floating;
}

const std::string& value::string_value() const {
    assert(is_string());
    // A const value cannot allocate its missing payload, so a shared empty string is returned
    // instead.
    return payload_.string ? *payload_.string : empty_string;
}

std::string& value::string_value() {
    assert(is_string());
    // A moved-from string has no storage; creating it here lets callers write through the
    // reference.
    if (!payload_.string)
        payload_.string = new std::string;
    return *payload_.string;
}

const value::array& value::elements() const {
    assert(is_array());
    return payload_.elements ? *payload_.elements : empty_array;
}

value::array& value::elements() {
    assert(is_array());
    // The caller may add elements through the reference, so the shared empty array cannot be
    // returned here.
    if (!payload_.elements)
        payload_.elements = new array;
    return *payload_.elements;
}

const value::object& value::members() const {
    assert(is_object());
    return payload_.members ? *payload_.members : empty_object;
}

value::object& value::members() {
    assert(is_object());
    if (!payload_.members)
        payload_.members = new object;
    return *payload_.members;
}

// Accepts both number kinds and leaves out untouched for the others. Integers keep their low 32
// bits, so 4294967297 becomes 1, while floating values are truncated and give INT32_MIN when out
// of range.
bool value::get_int(std::int32_t& out) const {
    if (is_integer()) {
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload_.integer));
        return true;
    }
    if (is_floating()) {
        out = truncate_to_int32(payload_.floating);
        return true;
    }
    return false;
}

bool value::get_int64(std::int64_t& out) const {
    if (is_integer()) {
        out = payload_.integer;
        return true;
    }
    if (is_floating()) {
        out = truncate_to_int64(payload_.floating);
        return true;
    }
    return false;
}

bool value::get_double(double& out) const {
    if (is_floating()) {
        out = payload_.floating;
        return true;
    }
    if (is_integer()) {
        // Integers beyond 2^53 in magnitude may be rounded here, as a double cannot hold them all
        // exactly.
        out = static_cast<double>(payload_.integer);
        return true;
    }
    return false;
}

bool value::get_float(float& out) const {
    if (is_floating()) {
        out = narrow_to_float(payload_.floating);
        return true;
    }
    if (is_integer()) {
        out = static_cast<float>(payload_.integer);
        return true;
    }
    return false;
}

// Kinds must match, so the integer 1 and the floating 1.0 differ. Recorded positions are ignored,
// so the same content read from different places is equal.
bool value::equals(const value& other) const {
    if (kind_ != other.kind_)
        return false;
    switch (kind_) {
    case value_kind::null:
        return true;
    case value_kind::integer:
        return payload_.integer == other.payload_.integer;
    case value_kind::boolean:
        return payload_.boolean == other.payload_.boolean;
    case value_kind::floating:
        return payload_.floating == other.payload_.floating;
    case value_kind::string:
        return string_value() == other.string_value();
    case value_kind::array: {
        const array& a = elements();
        const array& b = other.elements();
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!a[i].equals(b[i]))
                return false;
        return true;
    }
    case value_kind::object: {
        const object& a = members();
        const object& b = other.members();
        if (a.size() != b.size())
            return false;
        // Walks both objects in step, which needs equal key sets to iterate in the same order. The
        // sizes are known to be equal, so testing one iterator is enough.
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i->first != j->first || !i->second.equals(j->second))
                return false;
        return true;
    }
    }
    return false;
}

bool value::less(const value& other) const {
    // Values of different kinds are ordered by their kind alone, so integers and floating values
    // are not compared by number.
    if (kind_ != other.kind_)
        return kind_ < other.kind_;
    switch (kind_) {
    case value_kind::null:
        return false;
    case value_kind::integer:
        return payload_.integer < other.payload_.integer;
    case value_kind::boolean:
        return !payload_.boolean && other.payload_.boolean;
    case value_kind::floating:
        return payload_.floating < other.payload_.floating;
    case value_kind::string:
        return string_value() < other.string_value();
    case value_kind::array: {
        const array& a = elements();
        const array& b = other.elements();
        // Lexicographic: the first element that differs decides. Both directions are tested
        // because neither being less means a tie, and then the next pair is looked at. When one
        // array is a prefix of the other, the shorter is less: [1] comes before [1, 0].
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i].less(b[i]))
                return true;
            if (b[i].less(a[i]))
                return false;
        }
        return a.size() < b.size();
    }
    case value_kind::object: {
        const object& a = members();
        const object& b = other.members();
        auto i = a.begin();
        auto j = b.begin();
        for (; i != a.end() && j != b.end(); ++i, ++j) {
            // At each place the keys are compared before the values, so a differing key decides
            // whatever the values are.
            if (i->first < j->first)
                return true;
            if (j->first < i->first)
                return false;
            if (i->second.less(j->second))
                return true;
            if (j->second.less(i->second))
                return false;
        }
        return a.size() < b.size();
    }
    }
    return false;
}

// Blends two numbers of the same kind; any other pair, an integer with a floating value included,
// switches from a to b at t = 0.5. t is not clamped, so values outside 0 to 1 extrapolate.
value value_interpolate(const value& a, const value& b, double t) {
    if (a.is_floating() && b.is_floating())
        return value(a.floating_value() + (b.floating_value() - a.floating_value()) * t);
    if (a.is_integer() && b.is_integer()) {
        // The difference wraps in 64 bits rather than overflowing.
        const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(b.integer_value()) -
                                                          static_cast<std::uint64_t>(a.integer_value()));
        // The result is cut toward zero, not rounded: from 10 to 20 at t = 0.25 gives 12.5, stored
        // as 12.
        return value(
            truncate_to_int64(static_cast<double>(a.integer_value()) + static_cast<double>(difference) * t));
    }
    return t < 0.5 ? a : b;
}

double value_distance(const value& a, const value& b) {
    if (a.is_floating() && b.is_floating())
        return std::fabs(b.floating_value() - a.floating_value());
    // Converted before subtracting, because the difference of two 64-bit integers can overflow.
    if (a.is_integer() && b.is_integer())
        return std::fabs(static_cast<double>(b.integer_value()) - static_cast<double>(a.integer_value()));
    // Other pairs have no measure, so they are either the same or one unit apart.
    return a.equals(b) ? 0.0 : 1.0;
}

bool value_nearly_equal(const value& a, const value& b) {
    if (a.is_floating() && b.is_floating()) {
        const double x = a.floating_value(), y = b.floating_value();
        // The tolerance grows with the larger magnitude but not below that of 1: near zero it is
        // 1e-7, around 1000 it is 1e-4.
        const double scale = std::fmax(std::fmax(std::fabs(x), std::fabs(y)), 1.0);
        return std::fabs(x - y) <= 1e-7 * scale;
    }
    // Integers and mixed kinds get no tolerance.
    return a.equals(b);
}

value pair_to_value(double x, double y) {
    return value(value::array{value(x), value(y)});
}

bool value_to_pair(const value& v, double& x, double& y) {
    double number;
    if (v.get_double(number)) {
        // A single number stands for both coordinates, so 3 reads as (3, 3).
        x = y = number;
        return true;
    }
    if (!v.is_array() || v.elements().size() != 2)
        return false;
    // Read into locals first, so a second element that is not a number leaves x and y as they
    // were.
    double first, second;
    if (!v.elements()[0].get_double(first) || !v.elements()[1].get_double(second))
        return false;
    x = first;
    y = second;
    return true;
}

value rect_to_value(double min_x, double min_y, double max_x, double max_y) {
    return value(value::array{value(min_x), value(min_y), value(max_x), value(max_y)});
}

bool value_to_insets(const value& v, double out[4]) {
    double number;
    if (v.get_double(number)) {
        // One number applies to all four sides.
        out[0] = out[1] = out[2] = out[3] = number;
        return true;
    }
    if (!v.is_array())
        return false;
    const value::array& e = v.elements();
    double read[4];
    if (e.size() == 2) {
        if (!e[0].get_double(read[0]) || !e[1].get_double(read[1]))
            return false;
        // Two numbers repeat in order: [3, 5] gives 3, 5, 3, 5.
        read[2] = read[0];
        read[3] = read[1];
    } else if (e.size() == 4) {
        for (int i = 0; i < 4; ++i)
            if (!e[i].get_double(read[i]))
                return false;
    } else {
        return false;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = read[i];
    return true;
}

value color_to_value(rgba8 c) {
    return value(value::array{value(c.red()), value(c.green()), value(c.blue()), value(c.alpha())});
}

namespace {

// The caller has made sure that e holds four or five elements and starts with a string; neither is
// checked here.
bool hsl_array_to_color(const value::array& e, rgba8& out) {
    if (e[0].string_value() != "hsl")
        return false;
    std::int32_t h, s, l;
    if (!e[1].get_int(h) || !e[2].get_int(s) || !e[3].get_int(l))
        return false;
    // Tested after get_int has truncated, so a hue of 360.9 counts as 360 and is accepted.
    if (h < 0 || h > 360 || s < 0 || s > 100 || l < 0 || l > 100)
        return false;
    float alpha = 1;
    // The negated test also refuses NaN. Alpha is a fraction here whatever its number kind, so an
    // integer 1 means opaque, unlike in the RGB form.
    if (e.size() == 5 && (!e[4].get_float(alpha) || !(alpha >= 0 && alpha <= 1)))
        return false;
    // Scales the components to the range 0 to 1: ["hsl", 180, 50, 100] is passed on as 0.5, 0.5, 1
    // with alpha 1.
    out = hsl_to_color(
              {static_cast<float>(h) / 360, static_cast<float>(s) / 100, static_cast<float>(l) / 100, alpha})
              .to_rgba8();
    return true;
}

} // namespace

bool value_to_color(const value& v, rgba8& out) {
    if (!v.is_array())
        return false;
    const value::array& e = v.elements();
    const std::size_t n = e.size();
    if (n < 3 || n > 5)
        return false;
    // A leading string selects the HSL form. With only three elements it falls through and is
    // refused below, as a string is not a number.
    if (e[0].is_string() && (n == 4 || n == 5))
        return hsl_array_to_color(e, out);
    // Five elements are valid only with the leading string.
    if (n != 3 && n != 4)
        return false;
    std::int32_t r, g, b;
    if (!e[0].get_int(r) || !e[1].get_int(g) || !e[2].get_int(b))
        return false;
    std::uint32_t a = 255;
    if (n == 4) {
        // Adding 0.5 before the cast rounds to the nearest byte: 0.5 gives 127.5 and becomes 128,
        // and 1.0 gives 255. A floating 200.0 lies outside the fraction range and is read as byte
        // 200.
        float fraction;
        std::int32_t integer;
        // A floating alpha in [0, 1] is a fraction of 255; anything else is read as a byte, so the
        // integer 1 is alpha 1 while 1.0 is opaque.
        if (e[3].is_floating() && e[3].get_float(fraction) && fraction >= 0 && fraction <= 1)
            a = static_cast<std::uint32_t>(fraction * 255.0f + 0.5f);
        else if (e[3].get_int(integer))
            a = static_cast<std::uint32_t>(integer) & 0xFF;
        else
            return false;
    }
    // Red takes the lowest byte and alpha the highest: [255, 128, 0] packs to 0xFF0080FF. Channels
    // are masked rather than clamped, so 256 becomes 0.
    out = {(static_cast<std::uint32_t>(r) & 0xFF) | (static_cast<std::uint32_t>(g) & 0xFF) << 8 |
           (static_cast<std::uint32_t>(b) & 0xFF) << 16 | a << 24};
    return true;
}
