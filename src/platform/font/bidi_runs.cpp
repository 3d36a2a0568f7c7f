#include "platform/font/bidi_runs.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

namespace {

// Embedding levels of one paragraph, with the trailing whitespace of the line put back at the
// paragraph level (the part of rule L1 that belongs to line reordering).
void paragraph_levels(const char32_t* text, std::size_t count, std::vector<FriBidiLevel>& levels) {
    std::vector<FriBidiCharType> types(count);
    std::vector<FriBidiBracketType> brackets(count);
    const auto* chars = reinterpret_cast<const FriBidiChar*>(text);
    const auto length = static_cast<FriBidiStrIndex>(count);
    fribidi_get_bidi_types(chars, length, types.data());
    fribidi_get_bracket_types(chars, length, types.data(), brackets.data());
    levels.assign(count, 0);
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0) {
        // Out of memory inside FriBidi: everything left to right, as before there was reordering.
        levels.assign(count, 0);
        return;
    }
    for (std::size_t i = count; i > 0; --i) {
        const FriBidiCharType type = types[i - 1];
        if (!(FRIBIDI_IS_EXPLICIT_OR_SEPARATOR_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type)))
            break;
        levels[i - 1] = 0;
    }
}

bool is_paragraph_end(char32_t c) {
    return c == U'\n' || c == U'\r' || c == 0x1C || c == 0x1D || c == 0x1E || c == 0x85 || c == 0x2029;
}

// Each code point's script; common and inherited characters (spaces, digits, punctuation, marks)
// take the script of what comes before them, or of the first scripted character when none does.
std::vector<std::uint32_t> resolved_scripts(const char32_t* text, std::size_t count) {
    hb_unicode_funcs_t* funcs = hb_unicode_funcs_get_default();
    std::vector<std::uint32_t> scripts(count, 0);
    std::uint32_t last = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const hb_script_t script = hb_unicode_script(funcs, text[i]);
        if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN)
            last = script;
        scripts[i] = last;
    }
    // Only a leading stretch can still lack a script.
    const auto first = std::find_if(scripts.begin(), scripts.end(), [](std::uint32_t s) { return s != 0; });
    if (first != scripts.end())
        std::fill(scripts.begin(), first, *first);
    return scripts;
}

// Rule L2 over whole runs: from the highest level down to the lowest odd one, every maximal
// sequence of runs at that level or above is reversed.
void reorder(std::vector<text_run>& runs, const std::vector<FriBidiLevel>& run_levels) {
    if (runs.empty())
        return;
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const FriBidiLevel highest = *std::max_element(run_levels.begin(), run_levels.end());
    FriBidiLevel lowest_odd = highest + 1;
    for (FriBidiLevel level : run_levels)
        if (level % 2 == 1)
            lowest_odd = std::min(lowest_odd, level);
    for (int level = highest; level >= lowest_odd; --level) {
        for (std::size_t i = 0; i < order.size();) {
            if (run_levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < order.size() && run_levels[order[j]] >= level)
                ++j;
            std::reverse(order.begin() + static_cast<std::ptrdiff_t>(i),
                         order.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
    std::vector<text_run> visual;
    visual.reserve(runs.size());
    for (std::size_t index : order)
        visual.push_back(runs[index]);
    runs = std::move(visual);
}

} // namespace

std::vector<text_run> visual_runs(const char32_t* text, std::size_t count, const std::vector<int>& faces) {
    std::vector<text_run> result;
    const std::vector<std::uint32_t> scripts = resolved_scripts(text, count);
    std::vector<FriBidiLevel> levels;
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start;
        while (end < count && !is_paragraph_end(text[end]))
            ++end;
        if (end < count)
            ++end; // the separator ends its own paragraph, at the paragraph level
        paragraph_levels(text + start, end - start, levels);
        std::vector<text_run> runs;
        std::vector<FriBidiLevel> run_levels;
        for (std::size_t i = start; i < end;) {
            std::size_t j = i + 1;
            while (j < end && faces[j] == faces[i] && levels[j - start] == levels[i - start] &&
                   scripts[j] == scripts[i])
                ++j;
            const FriBidiLevel level = levels[i - start];
            runs.push_back({i, j, faces[i], level % 2 == 1, scripts[i]});
            run_levels.push_back(level);
            i = j;
        }
        reorder(runs, run_levels);
        result.insert(result.end(), runs.begin(), runs.end());
        start = end;
    }
    return result;
}
