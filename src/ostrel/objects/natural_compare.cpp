// Natural name ordering and sorted path lookup.
#include "ostrel/objects/natural_compare.h"

#include "core/memory/atom_table.h"

#include <algorithm>

namespace {

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int sign(int value) {
    return (value > 0) - (value < 0);
}

} // namespace

// Each round consumes one plain byte from both names, or one whole digit run from each, so both
// pointers always stand at matching places.
int natural_compare(substring a, substring b) {
    // Unsigned bytes make values from 0x80 up sort after ASCII, whatever the signedness of char.
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a.begin);
    const unsigned char* x_end = reinterpret_cast<const unsigned char*>(a.end);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b.begin);
    const unsigned char* y_end = reinterpret_cast<const unsigned char*>(b.end);
    while (x < x_end && y < y_end) {
        // A digit against a non-digit always differs and returns here, so below this block both
        // sides stand on a digit.
        if (!is_digit(*x) || !is_digit(*y)) {
            if (*x != *y)
                return *x < *y ? -1 : 1;
            ++x;
            ++y;
            continue;
        }
        if (*x == '0' || *y == '0') {
            // Leading zeros: the runs compare as text.
            for (;;) {
                const bool x_digit = x < x_end && is_digit(*x);
                const bool y_digit = y < y_end && is_digit(*y);
                if (!x_digit && !y_digit)
                    break;
                if (x_digit && y_digit) {
                    if (*x != *y)
                        return *x < *y ? -1 : 1;
                    ++x;
                    ++y;
                    continue;
                }
                // One run ended: when a name ended inside the runs it is the shorter one.
                if (x == x_end || y == y_end)
                    return x == x_end ? -1 : 1;
                // Both names go on, so the side with digits left is greater: a01b against a0b
                // gives 1.
                return x_digit ? 1 : -1;
            }
            continue;
        }
        // Numbers: the longer run is the greater, equal lengths by their first differing digit.
        const unsigned char* x_run = x;
        const unsigned char* y_run = y;
        while (x_run < x_end && is_digit(*x_run))
            ++x_run;
        while (y_run < y_end && is_digit(*y_run))
            ++y_run;
        // Neither run starts with 0, so its digit count gives its magnitude, and no number is
        // built that could overflow: 9 against 10 is 1 digit against 2, giving -1.
        const auto x_length = x_run - x;
        const auto y_length = y_run - y;
        if (x_length != y_length)
            return x_length < y_length ? -1 : 1;
        for (; x < x_run; ++x, ++y)
            if (*x != *y)
                return *x < *y ? -1 : 1;
    }
    // At least one name is used up; the one with bytes left is greater, and 0 means both ended
    // together.
    const bool x_left = x < x_end;
    const bool y_left = y < y_end;
    return sign(int(x_left) - int(y_left));
}

namespace ostrel {

namespace {

// Git's tree order: each path reads as if followed by one '/'.
bool tree_order_less(substring a, substring b) {
    const size_t a_length = a.length();
    const size_t b_length = b.length();
    // One step past the shorter path brings its implied '/' into the comparison: for lib and
    // lib.c, index 3 compares '/' with '.', so lib.c sorts first.
    const size_t m = std::min(a_length, b_length) + 1;
    for (size_t i = 0; i < m; ++i) {
        const unsigned char x = i < a_length ? static_cast<unsigned char>(a.begin[i]) : '/';
        const unsigned char y = i < b_length ? static_cast<unsigned char>(b.begin[i]) : '/';
        if (x != y)
            return x < y;
    }
    // Reached by equal paths, which must give false for a strict order, and by a folder and its
    // contents: a and a/b match on both steps, then 1 < 3 puts a first.
    return a_length < b_length;
}

} // namespace

bool sorted_paths_contain(const std::vector<const atom*>& sorted_paths, substring path) {
    const auto found =
        std::lower_bound(sorted_paths.begin(), sorted_paths.end(), path,
                         [](const atom* entry, substring p) { return tree_order_less(entry->text(), p); });
    // lower_bound yields the first entry not less than path, which may be a different path or the
    // end.
    return found != sorted_paths.end() && (*found)->text() == path;
}

} // namespace ostrel
