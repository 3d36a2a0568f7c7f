// A text and its modification tracker fed the way the buffer feeds it, for tracker tests.
#pragma once

#include "text/buffer/tracker/modification_tracker.h"

#include <string>

struct tracked_text {
    std::u32string text;
    modification_tracker tracker;

    explicit tracked_text(std::u32string reference) : text(std::move(reference)) {
        tracker.reset(static_cast<int64_t>(text.size()));
    }

    char32_t at(int64_t p) const { return p >= 0 && p < int64_t(text.size()) ? text[size_t(p)] : 0; }

    void insert(int64_t p, const std::u32string& chars) {
        char32_t before = at(p - 1), after = at(p);
        text.insert(size_t(p), chars);
        tracker.on_insert(p, chars, before, after);
    }
    void erase(int64_t p, int64_t n) {
        if (n == 0)
            return;
        tracker.on_erase(p, n, text.substr(size_t(p), size_t(n)));
        text.erase(size_t(p), size_t(n));
    }
    void replace(int64_t p, int64_t n, const std::u32string& chars) {
        erase(p, n);
        insert(p, chars);
    }

    // The line regions of the text, each without its line feed.
    std::vector<text_region> lines() const {
        std::vector<text_region> out;
        int64_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == U'\n') {
                out.push_back(text_region{start, int64_t(i), -1.0});
                start = int64_t(i) + 1;
            }
        }
        return out;
    }
};
