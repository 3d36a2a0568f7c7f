// The Oniguruma oracle for regex tests.
#include "text/regex/support/oniguruma_oracle.h"

#include "core/text/unicode.h"

#include <oniguruma.h>

#include <mutex>
#include <vector>

namespace {

// Gives tests a reference result from Oniguruma, either whether a pattern compiles or where it
// first matches. Both entry points run the guarded library initialisation before any other
// Oniguruma call, then create a regex with Ruby syntax and free it once done. The compile check
// passes the pattern as UTF-32LE, whereas the search works on the UTF-8 bytes directly, so its
// offsets are byte offsets.
void initialise_once() {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF32_LE, ONIG_ENCODING_UTF8};
        onig_initialize(encodings, 2);
    });
}

} // namespace

bool oniguruma_compiles(const std::string& pattern, std::string* error) {
    initialise_once();
    const std::u32string code_points = utf8_to_utf32(substring(pattern));
    std::vector<OnigUChar> bytes;
    // Writes each code point low byte first, as UTF-32LE requires on a host of either byte order:
    // U+20AC becomes AC 20 00 00.
    for (char32_t c : code_points) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(static_cast<OnigUChar>(static_cast<uint32_t>(c) >> (8 * i)));
        }
    }
    regex_t* regex = nullptr;
    OnigErrorInfo info{};
    const OnigUChar* begin = bytes.data();
    const int status = onig_new(&regex, begin, begin + bytes.size(), ONIG_OPTION_CAPTURE_GROUP,
                                ONIG_ENCODING_UTF32_LE, ONIG_SYNTAX_RUBY, &info);
    if (status != ONIG_NORMAL) {
        if (error != nullptr) {
            OnigUChar text[ONIG_MAX_ERROR_MESSAGE_LEN];
            onig_error_code_to_str(text, status, &info);
            *error = reinterpret_cast<const char*>(text);
        }
        return false;
    }
    onig_free(regex);
    return true;
}

std::string oniguruma_search(const std::string& pattern, const std::string& text) {
    initialise_once();
    regex_t* regex = nullptr;
    OnigErrorInfo info{};
    const auto* p = reinterpret_cast<const OnigUChar*>(pattern.data());
    if (onig_new(&regex, p, p + pattern.size(), ONIG_OPTION_CAPTURE_GROUP, ONIG_ENCODING_UTF8,
                 ONIG_SYNTAX_RUBY, &info) != ONIG_NORMAL) {
        return "error";
    }
    OnigRegion* region = onig_region_new();
    const auto* t = reinterpret_cast<const OnigUChar*>(text.data());
    const OnigUChar* end = t + text.size();
    const int at = onig_search(regex, t, end, t, end, region, ONIG_OPTION_NONE);
    std::string out = "none";
    // A match at the start of the text returns 0, so only negative results leave "none".
    if (at >= 0) {
        out = std::to_string(region->beg[0]) + "-" + std::to_string(region->end[0]);
        // Register 0 is the whole match, so groups start at 1. A group that took no part has a
        // negative start: (a)|(b) on "b" gives "0-1|-|0-1".
        for (int i = 1; i < region->num_regs; ++i) {
            out += region->beg[i] < 0
                       ? "|-"
                       : "|" + std::to_string(region->beg[i]) + "-" + std::to_string(region->end[i]);
        }
    }
    onig_region_free(region, 1);
    onig_free(regex);
    return out;
}
