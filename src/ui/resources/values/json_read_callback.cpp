/*
 * Parses the bytes in the data phase and leaves either the document in the slot, or a null value
 * there with the error's position and message, for the finished phase to use.
 */
#include "ui/resources/values/json_read_callback.h"

#include "core/json/json_reader.h"

void json_read_callback::file_read(substring, const char* data, uint64_t size) {
    json_parse_result result = parse_json(substring(data, static_cast<std::size_t>(size)));
    if (result.ok()) {
        *slot_ = std::move(result.document);
        parsed_ = true;
        return;
    }
    *slot_ = value();
    line_ = result.error->line;
    column_ = result.error->column;
    message_ = result.error->message;
}
