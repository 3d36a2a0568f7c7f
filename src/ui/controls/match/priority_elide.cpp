/*
 * Shortens a text by scoring its characters and giving up the highest-scored one, again and again,
 * until the measured width fits. The text and its items (width, matched flag, score) are parallel
 * arrays edited in step, with total as their running width. A character given up becomes a "…" or,
 * next to one, vanishes into it. The matched flags travel with the items, and the caller's
 * positions are rebuilt from them at the end.
 */
#include "ui/controls/match/priority_elide.h"

#include "render/text/font_glyph_cache.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr char32_t ellipsis_mark = 0x2026;
// Next to a "…", a character joins the existing run before a new run starts.
constexpr int run_bonus = 100;
constexpr int matched_bonus = -55;
constexpr int slash_bonus = -61;

struct elision_item {
    float width;
    bool matched;
    int score;
};

class glyph_cache_advances final : public elision_advances {
public:
    glyph_cache_advances(font_glyph_cache& regular, font_glyph_cache& bold)
        : regular_(regular), bold_(bold) {}
    float advance(char32_t code_point, bool bold) override {
        return (bold ? bold_ : regular_).advance(code_point);
    }

private:
    font_glyph_cache& regular_;
    font_glyph_cache& bold_;
};

} // namespace

std::u32string priority_elide(u32_range text, const int8_t* costs, elision_advances& advances,
                              float available, match_position_set& matches, bool* elided) {
    std::u32string result(text.begin, text.end);
    std::vector<elision_item> items;
    items.reserve(result.size());
    float total = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        const bool matched = matches.test(i);
        const float width = advances.advance(result[i], matched);
        // Wide characters score higher because losing them frees more room. A matched "/" of cost
        // 0 and width 5 gets 5 - 55 - 61 = -111; a plain letter of cost 10 and width 7 gets 17 and
        // goes first.
        int score = costs[i] + int(std::ceil(width));
        if (matched)
            score += matched_bonus;
        if (result[i] == '/' && i > 0)
            score += slash_bonus;
        // Clamped, not wrapped: a wrapped matched word start would be the first to go.
        items.push_back({width, matched, std::clamp(score, -128, 127)});
        total += width;
    }
    const float ellipsis_width = std::ceil(advances.advance(ellipsis_mark, false));
    if (elided)
        *elided = total > available;

    while (total > available) {
        const size_t n = result.size();
        if (n < 2)
            break;
        size_t chosen = 0;
        int best = 0;
        // Starting at 1 keeps the first character and lets chosen == 0 mean that nothing is picked
        // yet. Ties go to the leftmost.
        for (size_t j = 1; j < n; ++j) {
            const bool beside_run =
                result[j - 1] == ellipsis_mark || (j + 1 < n && result[j + 1] == ellipsis_mark);
            const int candidate = items[j].score + (beside_run ? run_bonus : 0);
            if (chosen == 0 || candidate > best) {
                chosen = j;
                best = candidate;
            }
        }
        // In "a…" only the mark is left to choose, so the loop ends even if the result is still
        // too wide.
        if (result[chosen] == ellipsis_mark)
            break;
        const bool run_before = result[chosen - 1] == ellipsis_mark;
        const bool run_after = chosen + 1 < n && result[chosen + 1] == ellipsis_mark;
        total -= items[chosen].width;
        if (!run_before && !run_after) {
            result[chosen] = ellipsis_mark;
            // -128 is the lowest clamped score, while a neighbour of the mark has at least -128 +
            // 100 = -28, so neighbours go before the mark does. total may grow here if the
            // character was narrower than the mark; the next pass goes on from there.
            items[chosen] = {ellipsis_width, false, -128};
            total += ellipsis_width;
            continue;
        }
        result.erase(chosen, 1);
        items.erase(items.begin() + std::ptrdiff_t(chosen));
        if (run_before && run_after) {
            // Two runs meet: keep one "…".
            total -= items[chosen].width;
            result.erase(chosen, 1);
            items.erase(items.begin() + std::ptrdiff_t(chosen));
        }
    }

    matches = match_position_set{};
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].matched)
            matches.set(i);
    return result;
}

std::u32string priority_elide(u32_range text, const int8_t* costs, font_glyph_cache& regular,
                              font_glyph_cache& bold, float available, match_position_set& matches,
                              bool* elided) {
    glyph_cache_advances advances(regular, bold);
    return priority_elide(text, costs, advances, available, matches, elided);
}
