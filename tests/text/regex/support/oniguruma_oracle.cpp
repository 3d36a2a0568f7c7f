// The Oniguruma oracle for regex tests.
#include "text/regex/support/oniguruma_oracle.h"

#include "core/text/unicode.h"

#include <oniguruma.h>

#include <mutex>
#include <vector>

bool oniguruma_compiles(const std::string& pattern, std::string* error) {
    static std::once_flag initialised;
    std::call_once(initialised, [] {
        OnigEncoding encodings[] = {ONIG_ENCODING_UTF32_LE};
        onig_initialize(encodings, 1);
    });
    const std::u32string code_points = utf8_to_utf32(substring(pattern));
    std::vector<OnigUChar> bytes;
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
