// The compiled-lexer cache form the build contexts use.
#include "text/syntax/build/lexer_cache_form.h"

lexer_cache_form installed_lexer_cache_form() {
    return lexer_cache_form{};
}
