// The JSON helper of the command tests.
#include "command_fixture.h"

#include "core/json/json_reader.h"
#include "core/text/inline_buffer.h"

#include <gtest/gtest.h>

namespace commands_test {

// Turns a command's caption into an owned string, since the caption may point into the local
// buffer, and JSON text into a value.
std::string caption(command* c, const value& args, const context_variable_map& context) {
    inline_buffer buffer;
    return c->caption_in_context(args, context, &buffer);
}

value json(const std::string& text) {
    json_parse_result parsed = parse_json(substring(text));
    // EXPECT lets the test go on after bad JSON, so a default value is returned below instead of
    // the failed document.
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed.ok() ? std::move(parsed.document) : value();
}

} // namespace commands_test
