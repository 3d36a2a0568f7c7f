// Compiling and searching through Oniguruma, and the texts of its errors.
#include "text/syntax/oniguruma/oniguruma_regex.h"

#include "core/text/unicode.h"

#include <oniguruma.h>

#include <cstring>
#include <new>

namespace oniguruma {

std::mutex oniguruma_compile_lock;

// Defined here so that the header can offer the code without including oniguruma.h.
const int regex_error::retry_limit_code = ONIGERR_RETRY_LIMIT_IN_MATCH_OVER;

namespace {

// Oniguruma's global settings are made once, before any compile or search can run. Oniguruma is
// not ended at exit: expressions held by other static objects may still be freed after this.
struct oniguruma_setup {
    oniguruma_setup() {
        // Subjects and patterns are char32_t arrays handed over as raw bytes, so the encoding must
        // match their little-endian layout in memory.
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF32_LE};
        onig_initialize(encodings, 1);
        onig_set_retry_limit_in_match(retry_limit_in_match);
    }
};
const oniguruma_setup setup;

// Some compile errors quote part of the pattern, which Oniguruma takes from info; search errors
// come with none.
std::string error_text(int code, OnigErrorInfo* info) {
    OnigUChar buffer[ONIG_MAX_ERROR_MESSAGE_LEN];
    if (info)
        onig_error_code_to_str(buffer, code, info);
    else
        onig_error_code_to_str(buffer, code);
    return reinterpret_cast<const char*>(buffer);
}

} // namespace

// The text is cut to fit the fixed array, so copying the exception never allocates. A 300-byte
// text keeps 255 bytes and the terminator.
regex_error::regex_error(const std::string& text, int code) : code_(code) {
    const size_t n = text.size() < sizeof message_ ? text.size() : sizeof message_ - 1;
    std::memcpy(message_, text.data(), n);
    message_[n] = '\0';
}

// Takes ownership of the compiled expression. The count leaves out group 0, unlike
// match_data::group_count: "(a)(b)" gives 2 here and 3 there.
regex_handle::regex_handle(re_pattern_buffer* compiled)
    : compiled_(compiled), group_count_(onig_number_of_captures(compiled)) {}

// Whoever fills capture_ranges must allocate it with new[], since it is freed here; null is fine.
regex_handle::~regex_handle() {
    onig_free(compiled_);
    delete[] capture_ranges;
}

match_data::match_data() : region_(onig_region_new()) {
    if (!region_)
        throw std::bad_alloc();
}

match_data::~match_data() {
    // The 1 frees the region itself along with its offset arrays.
    onig_region_free(region_, 1);
}

int32_t match_data::group_count() const {
    return region_->num_regs;
}

// Capture numbers come from definition files and may name groups the pattern does not have (or
// ask before any search); such a group took no part rather than being read past the region.
bool match_data::has_group(int32_t group) const {
    return group >= 0 && group < region_->num_regs;
}

int64_t match_data::group_begin(int32_t group) const {
    if (!has_group(group))
        return -1;
    const int64_t offset = region_->beg[group];
    // Oniguruma reports byte offsets, four per code point, so byte 12 is code point 3. The sign is
    // tested first because -1 / 4 is 0, which would read as a group at the subject start.
    return offset < 0 ? -1 : offset / static_cast<int64_t>(sizeof(char32_t));
}

int64_t match_data::group_end(int32_t group) const {
    if (!has_group(group))
        return -1;
    const int64_t offset = region_->end[group];
    return offset < 0 ? -1 : offset / static_cast<int64_t>(sizeof(char32_t));
}

// Clears out first and fills it only after success, so a throw leaves it empty, whatever it held
// before.
void regex::compile(regex& out, substring pattern, uint32_t flags) {
    out.pattern_.clear();
    out.handle_ = nullptr;
    std::lock_guard<std::mutex> hold(oniguruma_compile_lock);
    const std::u32string text = utf8_to_utf32(pattern);
    const auto* begin = reinterpret_cast<const OnigUChar*>(text.data());
    const auto* end = reinterpret_cast<const OnigUChar*>(text.data() + text.size());
    // Without this option, Ruby syntax stops plain groups from capturing once a pattern has a
    // named group, which would shift the capture numbers.
    OnigOptionType options = ONIG_OPTION_CAPTURE_GROUP;
    if (flags & find_not_empty_flag)
        options |= ONIG_OPTION_FIND_NOT_EMPTY;
    OnigRegex compiled = nullptr;
    OnigErrorInfo info{};
    const int code =
        onig_new(&compiled, begin, end, options, ONIG_ENCODING_UTF32_LE, ONIG_SYNTAX_RUBY, &info);
    // The error info can point into the converted pattern, so the message is built while text is
    // still alive.
    if (code != ONIG_NORMAL)
        throw regex_error(error_text(code, &info) + " in regex " + pattern.to_string(), code);
    out.pattern_ = pattern.to_string();
    if (compiled)
        out.handle_ = SP<regex_handle>(new regex_handle(compiled));
}

bool regex::search(const char32_t* search_start, const char32_t* range_end, const char32_t* subject_start,
                   const char32_t* subject_end, match_data& match, const regex& expression) {
    match.subject_ = subject_start;
    if (!expression.handle_)
        throw regex_error("no regex");
    OnigOptionType options = ONIG_OPTION_NONE;
    // Only a search from the very start lets ^ match at the subject start, and only one that may
    // run to the subject end lets $ match there.
    if (search_start != subject_start)
        options |= ONIG_OPTION_NOTBOL;
    if (range_end != subject_end)
        options |= ONIG_OPTION_NOTEOL;
    const auto bytes = [](const char32_t* p) { return reinterpret_cast<const OnigUChar*>(p); };
    const int result = onig_search(expression.handle_->compiled(), bytes(subject_start), bytes(subject_end),
                                   bytes(search_start), bytes(range_end), match.region_, options);
    // The result is the match's byte position, so 0 is a hit at the subject start. Negative values
    // other than a mismatch are errors, and their code is kept so that is_retry_limit works.
    if (result >= 0)
        return true;
    if (result == ONIG_MISMATCH)
        return false;
    throw regex_error(error_text(result, nullptr) + " regex: " + expression.pattern_, result);
}

bool regex::match(const char32_t* at, const char32_t* subject_start, const char32_t* subject_end,
                  const regex& expression) {
    if (!expression.handle_)
        throw regex_error("no regex");
    const OnigOptionType options = ONIG_OPTION_NONE;
    const auto bytes = [](const char32_t* p) { return reinterpret_cast<const OnigUChar*>(p); };
    // No region is passed, so nothing is written that another thread could share. The result is
    // the matched length, and 0 is a valid empty match.
    const int result = onig_match(expression.handle_->compiled(), bytes(subject_start), bytes(subject_end),
                                  bytes(at), nullptr, options);
    if (result >= 0)
        return true;
    if (result == ONIG_MISMATCH)
        return false;
    throw regex_error(error_text(result, nullptr) + " regex: " + expression.pattern_, result);
}

void set_retry_limit_in_match(unsigned long limit) {
    onig_set_retry_limit_in_match(limit);
}

// Read back from the compiled expression, so no copy of the flags is kept; an empty regex gives
// false.
bool regex::find_not_empty() const {
    return handle_ && (onig_get_options(handle_->compiled()) & ONIG_OPTION_FIND_NOT_EMPTY) != 0;
}

} // namespace oniguruma
