// Chunks made by hand for feeding the line accumulator, and a sink that records what it places.
#pragma once

#include "text/storage/model/line_layout.h"
#include "text/storage/phantoms/phantom_record.h"
#include "text/storage/support/test_lexer.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// Owns the chunks it makes; widths are measured with the given font as the storage does.
class chunk_maker {
public:
    explicit chunk_maker(layout_font& font) : font_(font) {}

    chunk& make(const std::u32string& text, const char* scope = "source.test") {
        // Header and characters share one block. Counting it in uint64_t keeps the chunk aligned
        // to 8 bytes, and the byte size is rounded up to whole words plus one.
        auto& memory = blocks_.emplace_back((sizeof(chunk) + text.size() * sizeof(char32_t) + 7) / 8 + 1);
        auto* c = reinterpret_cast<chunk*>(memory.data());
        c->scope = test_scope(scope);
        // The count is a single byte, so a text may have at most 255 characters; 256 would wrap to
        // 0.
        c->count = uint8_t(text.size());
        c->misspellings = 0;
        // all_of holds for an empty range, so an empty text is flagged blank as well.
        c->flags =
            std::all_of(text.begin(), text.end(), [](char32_t ch) { return ch == U' ' || ch == U'\t'; })
                ? chunk_flag::blank
                : 0;
        std::memcpy(c->characters(), text.data(), text.size() * sizeof(char32_t));
        // Only the first character decides: a run of tabs gets width 0, while a tab after other
        // characters would go through the font.
        c->width =
            text.empty() || text[0] == U'\t' ? 0.0f : font_.measure(text.data(), text.data() + text.size());
        return *c;
    }

    chunk& phantom(uint8_t kind, std::unique_ptr<PhantomObject> object) {
        // Each phantom has its own allocation, so the returned reference stays valid when the
        // vector grows.
        auto& p = phantoms_.emplace_back(std::make_unique<phantom_chunk>());
        p->header.flags = chunk_flag::phantom;
        p->kind = kind;
        p->object = std::move(object);
        return p->header;
    }

private:
    layout_font& font_;
    std::deque<std::vector<uint64_t>> blocks_;
    std::vector<std::unique_ptr<phantom_chunk>> phantoms_;
};

// Folded regions given directly.
struct folds_list : layout_fold_data {
    const std::vector<text_region>& folded_regions() const override { return regions; }
    std::vector<text_region> regions;
};

// A phantom of fixed size that remembers the width it was offered.
struct sized_phantom : PhantomObject {
    sized_phantom(double w, double h) : width(w), height(h) {}
    phantom_size measure(double available) override {
        offered = available;
        return {width, height};
    }
    bool refresh() override { return false; }
    double width;
    double height;
    // Stays at -1 until measure is called, which tells "not measured" from an offered width of 0.
    double offered = -1;
};

// Holds what one sink call reported. Fields the call has no value for are 0: the count for folds
// and objects, the bottom for everything but objects.
struct placed {
    char kind; // 't' text, 'n' line feed, 'f' fold marker, 'o' object
    int64_t position;
    uint32_t count;
    double x;
    double y;
    double right;
    double bottom;
};

// Records are appended in call order, so a test can compare the sequence as well as the places.
// Indent levels go to a list of their own.
struct recording_sink : layout_sink {
    void text(const line_layout& l, const char32_t*, uint32_t count, int64_t position, double x,
              double right) override {
        out.push_back({'t', position, count, x, l.y, right, 0});
    }
    void line_feed(const line_layout& l, int64_t position, double x, double advance) override {
        out.push_back({'n', position, 1, x, l.y, x + advance, 0});
    }
    void fold_marker(const line_layout& l, const text_region& fold, double x, double right) override {
        // The ends of a fold may come in either order; the smaller one is its position.
        out.push_back({'f', std::min(fold.a, fold.b), 0, x, l.y, right, 0});
    }
    void object(const line_layout&, const phantom_chunk&, int64_t position, double x0, double y0, double x1,
                double y1, double) override {
        out.push_back({'o', position, 0, x0, y0, x1, y1});
    }
    void indent_measured(const line_layout&, uint16_t level) override { levels.push_back(level); }

    std::vector<placed> out;
    std::vector<uint16_t> levels;
};
