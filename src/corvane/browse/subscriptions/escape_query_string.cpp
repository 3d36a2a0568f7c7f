// Quoting texts into search queries.
#include "corvane/browse/subscriptions/escape_query_string.h"

// Copies the text byte by byte, so the three characters a"b come out as the four a\"b.
std::string escape_query_string(substring text) {
    std::string escaped;
    escaped.reserve(text.length());
    for (char c : text.view()) {
        if (c == '\\' || c == '"')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}
