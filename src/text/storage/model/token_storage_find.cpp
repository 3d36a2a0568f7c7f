// Regex search over the chunks in place, through the storage's iterator.
#include "core/text/unicode.h"
#include "text/snippets/regex/utf32_regex_traits.h"
#include "text/storage/model/regex_error.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using storage_regex = boost::basic_regex<char32_t, utf32_regex_traits>;
using storage_regex_iterator = boost::regex_iterator<TokenStorage::iterator, char32_t, utf32_regex_traits>;

// Called from the catch block of find, so a failure to compile the pattern and a failure during
// the search both reach the caller as this one type, with the pattern appended as UTF-8.
RegexError regex_error(const std::exception& caught, const std::u32string& pattern) {
    std::string message = caught.what();
    message += " in regular expression ";
    message += utf32_to_utf8(u32_range(pattern));
    return RegexError(message);
}

} // namespace

void TokenStorage::find(const std::u32string& pattern, uint32_t flags,
                        const std::vector<text_region>& regions, std::vector<text_region>& out_regions,
                        const std::u32string* format, std::vector<std::u32string>* out_texts) {
    namespace rc = boost::regex_constants;
    // Replacement texts are built only when the caller passes both a format and a list; the list
    // then gains one entry for each region added below.
    const bool formatting = format && out_texts;
    try {
        rc::syntax_option_type options = rc::perl;
        if (flags & find_literal)
            options |= rc::literal;
        if (flags & find_icase)
            options |= rc::icase;
        const storage_regex regex(pattern.data(), pattern.data() + pattern.size(), options);
        const int64_t text_size = size();
        for (const text_region& region : regions) {
            // A region may be reversed or reach past the text: in a text of 10 characters, a 12
            // and b 3 give start 3 and end 10.
            const int64_t start = std::clamp<int64_t>(std::min(region.a, region.b), 0, text_size);
            const int64_t end = std::clamp<int64_t>(std::max(region.a, region.b), 0, text_size);
            if (start == end)
                continue;
            rc::match_flag_type match = rc::match_default | rc::match_not_dot_newline;
            // The regex sees only the region, so without this flag ^ would match at a start that
            // lies in the middle of a line. The end gets the same treatment for $.
            if (start > 0 && char_at(start - 1) != U'\n')
                match |= rc::match_not_bol;
            if (end < text_size && char_at(end) != U'\n')
                match |= rc::match_not_eol;
            const storage_regex_iterator last;
            for (storage_regex_iterator it(iterator_at(start), iterator_at(end), regex, match); it != last;
                 ++it) {
                const auto& found = (*it)[0];
                // The check that follows looks at the last entry of out_regions, which may also
                // come from an earlier region or from the caller, since the list is not cleared
                // here.
                const text_region r{found.first.position, found.second.position, -1.0};
                // An empty match where the previous one ended adds nothing.
                if (r.a == r.b && !out_regions.empty() && out_regions.back().b == r.a)
                    continue;
                out_regions.push_back(r);
                if (!formatting)
                    continue;
                // A literal search takes the format as it stands, so a $1 in it is inserted as
                // those two characters.
                if (flags & find_literal) {
                    out_texts->push_back(*format);
                    continue;
                }
                std::u32string text;
                it->format(std::back_inserter(text), *format, rc::format_default, regex);
                out_texts->push_back(std::move(text));
            }
        }
    } catch (const std::exception& caught) {
        // Regions and texts appended before the failure stay in the output lists.
        throw regex_error(caught, pattern);
    }
}
