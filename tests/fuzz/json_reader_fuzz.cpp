// Fuzz target: any bytes as JSON text. A document that reads must write back (compact and pretty)
// into text that reads again and writes the same; the settings-text scanners must stay inside the
// text. Errors must carry a message and a position inside the text.
#include "core/json/json_layout.h"
#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"

#include <cstdlib>
#include <string>

namespace {

std::string write(const value& v, bool pretty) {
    inline_buffer out;
    if (pretty)
        v.write_json_document(out);
    else
        v.write_json(out);
    return out.str();
}

void check_round_trip(const value& v, bool pretty) {
    const std::string first = write(v, pretty);
    const json_parse_result again = parse_json(first);
    if (!again)
        std::abort();
    if (write(again.document, pretty) != first)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const substring text(reinterpret_cast<const char*>(data), size);

    std::uint8_t irregular = 0;
    const char* stop = json_text_skip_value(text, irregular);
    if (stop < text.begin || stop > text.end)
        std::abort();
    stop = json_text_skip_space(text, irregular);
    if (stop < text.begin || stop > text.end)
        std::abort();

    const json_parse_result read = parse_json(text);
    if (!read) {
        const json_parse_error& failure = *read.error;
        if (!failure.message || failure.line < 0 || failure.column < 0 ||
            static_cast<std::size_t>(failure.column) > size || !read.document.is_null())
            std::abort();
        return 0;
    }
    check_round_trip(read.document, false);
    check_round_trip(read.document, true);
    return 0;
}
