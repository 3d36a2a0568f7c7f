// Fuzz target: any bytes as a YAML syntax definition. A read either gives a tree whose depth stays
// within the reader's limit or fails with a message, leaving the output untouched.
#include "core/json/json_value.h"
#include "text/syntax/values/yaml_reader.h"

#include <cstdlib>
#include <string>

namespace {

int depth_of(const value& v) {
    int deepest = 0;
    if (v.is_array()) {
        for (const value& element : v.elements())
            deepest = std::max(deepest, depth_of(element));
        return deepest + 1;
    }
    if (v.is_object()) {
        for (const auto& [key, member] : v.members())
            deepest = std::max(deepest, depth_of(member));
        return deepest + 1;
    }
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Most inputs should get past the directive check.
    std::string text = "%YAML 1.2\n---\n";
    text.append(reinterpret_cast<const char*>(data), size);
    value out("untouched");
    int line = -1;
    int column = -1;
    std::string message;
    if (!parse_yaml(text, out, &line, &column, &message)) {
        if (message.empty() || line < 0 || column < 0 || !out.is_string())
            std::abort();
        return 0;
    }
    if (depth_of(out) > 64)
        std::abort();
    return 0;
}
