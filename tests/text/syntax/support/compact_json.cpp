// One-line JSON for test expectations.
#include "text/syntax/support/compact_json.h"

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"

namespace syntax_test {

// Writes the value as JSON, then copies the text while dropping one blank after each comma or
// colon outside strings, so {"a": 1} becomes {"a":1}.
std::string compact_json(const value& v) {
    inline_buffer out;
    v.write_json(out);
    const std::string written = out.str();
    std::string compact;
    bool in_string = false;
    for (size_t i = 0; i < written.size(); ++i) {
        const char c = written[i];
        compact += c;
        if (in_string) {
            // Copying the escaped character here keeps \" from ending the string early.
            if (c == '\\' && i + 1 < written.size())
                compact += written[++i];
            else if (c == '"')
                in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if ((c == ',' || c == ':') && i + 1 < written.size() && written[i + 1] == ' ') {
            ++i;
        }
    }
    return compact;
}

} // namespace syntax_test
