// Searching a single compiled pattern over UTF-8.
#include "text/regex/match/capture_groups.h"
#include "text/regex/match/run_program.h"
#include "text/regex/program/fast_regex.h"

#include <cstring>
#include <string_view>

// Tries the cheap answers first, a plain byte search and then a required-text check, and runs the
// program only when neither settles it. On failure out_match is left as it was, while out_groups
// may already have been cleared.
bool fast_regex::match_captures_in(substring scan, substring context, regex_span* out_match,
                                   std::vector<regex_span>* out_groups, match_scratch& scratch) const {
    // The scratch may come from an earlier search, and match reads failure() afterwards to tell a
    // search that gave up from a plain miss, so an old failure must not survive.
    scratch.set_failure(nullptr);
    // compile clears the code when it fails, so such a pattern matches nothing here.
    if (program.code.empty()) {
        return false;
    }
    if (out_groups != nullptr) {
        out_groups->clear();
    }
    if (!literal.empty()) {
        // A fixed text has no groups; a byte search finds it where the threads would, since it
        // is valid UTF-8 and an invalid byte of the text never starts or joins a character.
        const std::string_view in(scan.begin, static_cast<size_t>(scan.end - scan.begin));
        // With the literal "ab" and the scan "xxabab", at is 2 and the span covers bytes 2 up to
        // 4; the groups stay empty.
        const size_t at = in.find(literal);
        if (at == std::string_view::npos) {
            return false;
        }
        if (out_match != nullptr) {
            *out_match = regex_span{scan.begin + at, scan.begin + at + literal.size()};
        }
        return true;
    }
    if (!required.inner.empty() && required.inner != required.prefix &&
        memmem(scan.begin, static_cast<size_t>(scan.end - scan.begin), required.inner.data(),
               required.inner.size()) == nullptr) {
        // Every match consumes this text inside the scan.
        return false;
    }
    capture_log log = scratch.take_log(slot_count != 0);
    run_program_args args;
    args.program = &program.code;
    args.sets = &sets;
    args.slot_count = slot_count;
    args.filter = &start;
    args.prefix = required.prefix.data();
    args.prefix_length = static_cast<uint32_t>(required.prefix.size());
    const auto bytes = [](const char* p) { return reinterpret_cast<const uint8_t*>(p); };
    const run_range<uint8_t> range{bytes(scan.begin), bytes(scan.end), bytes(context.begin),
                                   bytes(context.end)};
    raw_match found;
    const bool matched = run_program_utf8(scratch, args, log, range, found);
    // The groups are read out of the log, so this has to come before keep_log hands it back to the
    // scratch.
    if (matched && out_groups != nullptr) {
        fill_capture_groups<regex_span, char>(log, found.capture_head, slot_count, *out_groups);
    }
    scratch.keep_log(log);
    if (!matched) {
        return false;
    }
    if (out_match != nullptr) {
        *out_match = regex_span{static_cast<const char*>(found.start), static_cast<const char*>(found.end)};
    }
    return true;
}

bool fast_regex::match_captures(substring text, regex_span* out_match,
                                std::vector<regex_span>* out_groups) const {
    match_scratch scratch;
    return match_captures_in(text, text, out_match, out_groups, scratch);
}

// Returns the byte offset of the match from the start of text, so "ab" in "xxab" gives 2. A miss
// gives -1 and a search that gave up gives regex_search_gave_up; out_match is written only on a
// match.
int32_t fast_regex::match(substring text, regex_span* out_match) const {
    match_scratch scratch;
    regex_span found{nullptr, nullptr};
    if (!match_captures_in(text, text, &found, nullptr, scratch)) {
        return scratch.failure() != nullptr ? regex_search_gave_up : -1;
    }
    if (out_match != nullptr) {
        *out_match = found;
    }
    return static_cast<int32_t>(found.first - text.begin);
}
