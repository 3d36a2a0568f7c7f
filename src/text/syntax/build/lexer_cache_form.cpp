// The compiled-lexer cache form the build contexts use.
#include "text/syntax/build/lexer_cache_form.h"

#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/lexer/lexer_encoding.h"

namespace {

void write_cached_lexer(binary_output_stream& out, const CompiledLexer& lexer) {
    write_lexer(out, lexer);
}

// The build context treats a throw as a cache to rebuild; read_lexer has left the lexer as it was.
void read_cached_lexer(const char* first, const char* last, CompiledLexer& lexer, const std::string& prefix) {
    const result<void> read = read_lexer(lexer_reader{substring(first, last), prefix}, lexer);
    if (!read)
        throw ParseException(read.error().message);
}

} // namespace

lexer_cache_form installed_lexer_cache_form() {
    return lexer_cache_form{write_cached_lexer, read_cached_lexer};
}
