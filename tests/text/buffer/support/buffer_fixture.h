// A text buffer whose storage runs under the test lexer, with a listener that records what the
// buffer fires and in which order.
#pragma once

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/storage/support/test_lexer.h"

#include <random>
#include <string>
#include <vector>

struct buffer_fixture {
    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    SP<TextBuffer> buffer = make_sp<TextBuffer>(syntax);

    explicit buffer_fixture(const std::u32string& text = {}) {
        if (!text.empty())
            insert(0, text);
    }
    int64_t insert(int64_t pos, const std::u32string& text, bool literal = true, bool carets_follow = true) {
        return buffer->insertCharacters(pos, u32_range(text), literal, carets_follow);
    }
    void erase(int64_t a, int64_t b) {
        text_region r{a, b, -1.0};
        buffer->eraseCharacters(r);
    }
    int64_t replace(int64_t a, int64_t b, const std::u32string& text, bool literal = true) {
        text_region r{a, b, -1.0};
        return buffer->replaceCharacters(r, u32_range(text), literal);
    }
    std::u32string text() { return buffer->all_characters(); }
};

// Appends one word per notification: "modified", "modified(view)", "history", "selection".
struct recording_listener {
    std::vector<std::string> events;

    void listen(TextBuffer& buffer, TextBufferView* view = nullptr) {
        buffer.addModifiedCallback(this, [this] { events.push_back("modified"); });
        buffer.add_history_callback(this, [this] { events.push_back("history"); });
        buffer.add_selection_callback(this, view, [this] { events.push_back("selection"); });
    }
};

// Up to max characters drawn from alphabet.
inline std::u32string random_text(std::mt19937& rng, const std::u32string& alphabet, int max) {
    std::u32string out;
    const int n = std::uniform_int_distribution<int>(0, max)(rng);
    for (int i = 0; i < n; ++i)
        out.push_back(alphabet[rng() % alphabet.size()]);
    return out;
}

// n lines, each "line" and a line feed.
inline std::u32string repeated_lines(int n) {
    std::u32string text;
    for (int i = 0; i < n; ++i)
        text += U"line\n";
    return text;
}
