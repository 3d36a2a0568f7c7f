// The seam through which the build context stores compiled lexers in their cache form and
// reads them back.
#pragma once

#include <string>

class binary_output_stream;
class CompiledLexer;

struct lexer_cache_form {
    // Appends the lexer's own contexts in cache form.
    void (*write)(binary_output_stream& out, const CompiledLexer& lexer) = nullptr;
    // Reads a cache form into lexer: fills an empty one (empty prefix) or merges into it with
    // every name under prefix. May throw what compiling a kept pattern throws.
    void (*read)(const char* first, const char* last, CompiledLexer& lexer,
                 const std::string& prefix) = nullptr;

    bool available() const { return write != nullptr && read != nullptr; }
};

// The form every build context starts with: the lexer's own cache encoding. A form without
// functions (tests set one) means lexers are always built from source and no compiled-lexer cache
// is read or written.
lexer_cache_form installed_lexer_cache_form();
