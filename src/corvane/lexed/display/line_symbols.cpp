// Naming each diff box after the symbol of the text around it.
#include "corvane/lexed/display/diff_lines.h"

#include "text/syntax/symbols/symbol_index.h"

#include <algorithm>

namespace {

std::vector<indexed_symbol> symbols_of(const lexed_file& file, symbol_index_settings& settings) {
    // Only indexed scopes make symbols; without any, the text is not even copied.
    if (!file.text || file.tokens.empty() || settings.indexed.size() == 0)
        return {};
    std::vector<symbol_token_run> runs;
    runs.reserve(file.tokens.size());
    for (const lexed_token& token : file.tokens)
        runs.push_back({int64_t(token.size()), token.scope});
    std::u32string text(file.text->size() - 1, U'\0');
    file.text->copy(0, text.size(), text.data());
    std::vector<indexed_symbol> symbols = index_symbols(text, runs, settings);
    std::stable_sort(symbols.begin(), symbols.end(), [](const indexed_symbol& a, const indexed_symbol& b) {
        return a.region.a < b.region.a;
    });
    return symbols;
}

// The last symbol that starts before the position; every entry is a real symbol, the first one
// included.
std::string symbol_before(const std::vector<indexed_symbol>& symbols, uint64_t position) {
    auto after =
        std::lower_bound(symbols.begin(), symbols.end(), int64_t(position),
                         [](const indexed_symbol& symbol, int64_t at) { return symbol.region.a < at; });
    return after == symbols.begin() ? std::string() : std::prev(after)->name;
}

} // namespace

void assign_line_symbols(lexed_diff& diff, symbol_index_settings& settings) {
    if (diff.inline_blocks.empty() && diff.side_by_side_blocks.empty())
        return;
    const std::vector<indexed_symbol> old_symbols = symbols_of(diff.old_side, settings);
    const std::vector<indexed_symbol> new_symbols = symbols_of(diff.new_side, settings);
    for (inline_diff_block& block : diff.inline_blocks)
        block.symbol = symbol_before(new_symbols, block.symbol_position);
    for (side_by_side_diff_block& block : diff.side_by_side_blocks) {
        block.old_symbol = symbol_before(old_symbols, block.old_symbol_position);
        block.new_symbol = symbol_before(new_symbols, block.new_symbol_position);
    }
}
