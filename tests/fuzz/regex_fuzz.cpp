// Fuzz target: the bytes before the first NUL are a pattern, the rest a text. The pattern compiles
// both ways and in a set beside a fixed pattern; every search must stay inside the text.
#include "text/regex/api/fast_regex_set.h"
#include "text/regex/match/match_scratch.h"
#include "text/regex/program/fast_regex.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void search_single(const fast_regex& regex, const std::string& text, match_scratch& scratch) {
    regex_span span{};
    std::vector<regex_span> groups;
    if (regex.match_captures_in(text, text, &span, &groups, scratch)) {
        check(text.data() <= span.first && span.first <= span.second &&
              span.second <= text.data() + text.size());
        check(groups.size() == regex.slot_count / 2);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const char* split = static_cast<const char*>(std::memchr(bytes, 0, size));
    const std::string pattern(bytes, split != nullptr ? split : bytes + size);
    const std::string text = split != nullptr ? std::string(split + 1, bytes + size) : std::string();
    match_scratch scratch;
    for (uint32_t flags : {regex_compile_direct, 0u}) {
        fast_regex regex;
        if (!regex.compile(pattern, flags)) {
            check(regex.program.code.empty());
        }
        search_single(regex, text, scratch);
    }
    fast_regex_set set;
    set.compile(nullptr, {{pattern, 1}, {"\\w+"}});
    std::u32string line;
    for (unsigned char c : text) {
        line += static_cast<char32_t>(c);
    }
    regex_span32 span{};
    std::vector<regex_span32> groups;
    const int32_t winner = set.search(line.data(), line.data() + line.size(), line.data(),
                                      line.data() + line.size(), 0, &span, &groups, scratch, {0});
    check(winner < 2);
    return 0;
}
