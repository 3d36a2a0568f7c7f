// Fuzz target: any bytes as property-list XML. Reading either converts to a value or throws a
// ParseException; nothing may crash or run out of stack, however deep the nesting.
#include "core/json/json_value.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/values/plist_reader.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    plist_document document;
    plist_value out;
    try {
        parse_plist_xml("fuzz.tmLanguage", text.data(), out, document);
    } catch (const ParseException& error) {
        if (error.what()[0] == '\0')
            std::abort();
        return 0;
    }
    const value converted = plist_to_value(out);
    (void)converted;
    return 0;
}
