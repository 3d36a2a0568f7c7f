// A token storage on the test lexer, with the scratch every edit takes.
#pragma once

#include "text/storage/model/token_storage.h"
#include "text/storage/support/test_lexer.h"

#include <string>

// Builds loader, syntax and storage in declaration order, each before the one that uses it, and
// hands the same scratch to each insert and replace.
struct storage_fixture {
    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    TokenStorage storage{syntax};
    lexer_scratch scratch;

    explicit storage_fixture(const std::u32string& text = {}) {
        if (!text.empty())
            insert(0, text);
    }
    void insert(int64_t at, const std::u32string& text) { storage.insert(at, u32_range(text), scratch); }
    void replace(int64_t a, int64_t b, const std::u32string& text) {
        storage.replace({a, b}, u32_range(text), scratch);
    }
    // The loader's pointer is null until realiseSyntax has run, so call this only after that.
    test_lexer& lexer() { return *loader.lexer; }
    std::u32string text() { return storage.text(0, storage.size()); }
};
