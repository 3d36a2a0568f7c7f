// The parts of typed completion text and which of them to match against an entry.
#include "text/view/completions/completion_parts.h"

#include "core/text/unicode_properties.h"

#include <type_traits>

namespace {

// Cuts typed text into parts, which are suffixes given by their lengths, and chooses the one to
// compare with an entry. completion_query_variants pairs the text and its versions with two
// neighbours swapped with their parts, and choose_part walks one variant against an entry from
// right to left. It relies on completion_parts listing lengths in rising order, since each part is
// handled as an extension of the one before. Entries may be UTF-32 or bytes; for bytes only ASCII
// letters are folded.
template <class Char>
char32_t fold_entry_char(Char c) {
    if constexpr (sizeof(Char) == 1) {
        const unsigned char b = static_cast<unsigned char>(c);
        return (b >= 'A' && b <= 'Z') ? char32_t(b - 'A' + 'a') : char32_t(b);
    } else {
        return to_lower_codepoint(c);
    }
}

template <class Char>
int32_t choose_part_in(const completion_variant& variant, std::basic_string_view<Char> entry) {
    if (variant.parts.empty())
        return -1;
    const std::u32string& text = variant.text;
    int32_t result = 0;
    size_t end = entry.size();
    size_t previous = 0;
    for (size_t i = 0; i < variant.parts.size(); ++i) {
        const size_t length = variant.parts[i];
        // The characters this part adds in front of the previous one, from the last to the first.
        for (size_t k = text.size() - previous; k-- > text.size() - length;) {
            const char32_t c = text[k];
            // A typed character outside ASCII cannot be compared with a single byte, so the walk
            // ends with the best part so far.
            if (sizeof(Char) == 1 && c > 127)
                return result;
            const char32_t folded = sizeof(Char) == 1 ? fold_entry_char(char(c)) : to_lower_codepoint(c);
            // Remembers the part that contains the entry's first character, compared with case, as
            // the answer if a character further left is not found.
            if (!entry.empty() && c == char32_t(static_cast<std::make_unsigned_t<Char>>(entry[0])))
                result = int32_t(i);
            size_t found = std::basic_string_view<Char>::npos;
            // Takes the last occurrence before the previous match, which leaves the most room for
            // the characters still to come.
            for (size_t j = end; j-- > 0;)
                if (fold_entry_char(entry[j]) == folded) {
                    found = j;
                    break;
                }
            if (found == std::basic_string_view<Char>::npos)
                return result;
            end = found;
            // The entry is used up to its start, so longer parts cannot match more. For "a.b" with
            // parts 1, 2 and 3, the entry "b" gives index 0 and the entry "a.b" gives index 2.
            if (found == 0)
                return int32_t(i);
        }
        previous = length;
    }
    return int32_t(variant.parts.size() - 1);
}

} // namespace

bool is_completion_separator(char32_t c) {
    // Characters outside ASCII count as word characters.
    if (c >= 128)
        return false;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    return !letter && !digit && c != '-' && c != '_';
}

std::vector<size_t> completion_parts(const std::u32string& typed, size_t minimum_length) {
    constexpr size_t max_parts = 32;
    std::vector<size_t> parts;
    const size_t n = typed.size();
    // Scanning from the end yields rising lengths. Each separator gives a part starting after it,
    // if no other separator follows directly, and one starting at it: "a.foo" gives 3 and 4, and
    // the whole text adds 5.
    for (size_t d = n; d-- > 0 && parts.size() < max_parts;) {
        if (!is_completion_separator(typed[d]))
            continue;
        const bool last = d + 1 == n;
        if (last || !is_completion_separator(typed[d + 1])) {
            const size_t after = n - (d + 1);
            if (after >= minimum_length)
                parts.push_back(after);
        }
        if (parts.size() < max_parts && n - d >= minimum_length)
            parts.push_back(n - d);
    }
    // The whole text is added even when it is shorter than the minimum, but not twice when it
    // starts with a separator.
    if (parts.size() < max_parts && (parts.empty() || parts.back() != n))
        parts.push_back(n);
    return parts;
}

std::vector<completion_variant> completion_query_variants(const std::u32string& typed, size_t minimum_length,
                                                          bool allow_transpositions) {
    std::vector<completion_variant> out;
    out.push_back({typed, completion_parts(typed, minimum_length)});
    if (!allow_transpositions || typed.size() < 3)
        return out;
    // The first character never moves: "pritn" gives "pirtn", "prtin" and "print". Equal
    // neighbours would repeat the text, and moving a separator would shift the part boundaries.
    for (size_t i = 1; i + 2 <= typed.size(); ++i) {
        const char32_t a = typed[i];
        const char32_t b = typed[i + 1];
        if (a == b || is_completion_separator(a) || is_completion_separator(b))
            continue;
        std::u32string swapped = typed;
        std::swap(swapped[i], swapped[i + 1]);
        std::vector<size_t> parts = completion_parts(swapped, minimum_length);
        out.push_back({std::move(swapped), std::move(parts)});
    }
    return out;
}

int32_t choose_part(const completion_variant& variant, std::u32string_view entry) {
    return choose_part_in<char32_t>(variant, entry);
}

int32_t choose_part(const completion_variant& variant, std::string_view entry) {
    return choose_part_in<char>(variant, entry);
}

std::u32string matched_suffix(const std::u32string& typed, const std::u32string& trigger) {
    for (const completion_variant& variant : completion_query_variants(typed, 0, true)) {
        const int32_t k = choose_part(variant, std::u32string_view(trigger));
        // A swap keeps the length, so a part's length can be cut from the typed text itself:
        // "a.foo" against "foo" gives "foo".
        if (k >= 0)
            return typed.substr(typed.size() - variant.parts[size_t(k)]);
    }
    return {};
}
