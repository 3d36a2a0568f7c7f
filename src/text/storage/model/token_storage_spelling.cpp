// Spelling marks: the per-token masks of misspelt words, kept up to date when the dictionaries,
// the selector or a word list change, and the counts and regions read from the tree's sums.
#include "text/storage/model/token_storage.h"

#include <bit>

// Cheap tests come first, and the dictionaries are asked only for tokens whose scope the selector
// picks. That decision is remembered per scope pointer, so the selector is scored once for each
// scope.
uint16_t TokenStorage::spelling_mask(const chunk& c) {
    if (dictionaries_.empty() || c.count == 0 || c.is_phantom())
        return 0;
    if (!spelling_selector_)
        spelling_selector_ = cached_selector(spelling_selector_text_);
    auto [entry, added] = spelling_scopes_.try_emplace(c.scope, false);
    // The false inserted above is only a placeholder until the real answer is stored here.
    if (added)
        entry->second = scope_matches(spelling_selector_, c.scope);
    if (!entry->second)
        return 0;
    return misspelt_word_mask(dictionaries_, u32_range(c.characters(), c.characters() + c.count));
}

void TokenStorage::set_spell_checking(const spelling_dictionaries& dictionaries,
                                      const std::string& selector) {
    bool changed = false;
    if (dictionaries != dictionaries_) {
        dictionaries_ = dictionaries;
        changed = true;
    }
    if (selector != spelling_selector_text_) {
        spelling_selector_text_ = selector;
        spelling_selector_ = cached_selector(spelling_selector_text_);
        // The remembered decisions belong to the old selector and would be wrong for the new one.
        // A change of dictionaries alone leaves them valid.
        spelling_scopes_.clear();
        changed = true;
    }
    if (changed)
        recheck_spelling();
}

void TokenStorage::recheck_spelling() {
    // Chunks are shared, so each distinct token is checked once.
    table_.for_each([this](chunk& c) { c.misspellings = spelling_mask(c); });
    // This pass must follow the one over the table, since it counts the bits of the new masks.
    for (chunk_node* node = tree_.first(); node; node = node->next) {
        int32_t own = 0;
        for (uint32_t i = 0; i < node->count; ++i)
            own += std::popcount(node->chunks[i]->misspellings);
        // Only the difference travels up the tree: a node going from 3 to 1 adds -2 to the subtree
        // sum of each ancestor, and an unchanged node costs no climb.
        const int32_t delta = own - node->own.misspellings;
        if (delta == 0)
            continue;
        node->own.misspellings = own;
        for (chunk_node* up = node->parent; up; up = up->parent)
            up->subtree.misspellings += delta;
    }
}

uint32_t TokenStorage::misspelling_count() {
    return uint32_t(tree_.totals().misspellings);
}

// Appends to out in text order, keeping what is already there. Nodes without misspellings are
// stepped over by their cached character count.
void TokenStorage::misspelled_regions(std::vector<text_region>& out) {
    out.reserve(out.size() + misspelling_count());
    int64_t position = 0;
    for (chunk_node* node = tree_.first(); node; node = node->next) {
        if (node->own.misspellings == 0) {
            position += node->own.characters;
            continue;
        }
        for (uint32_t i = 0; i < node->count; ++i) {
            const chunk& c = *node->chunks[i];
            if (c.misspellings != 0) {
                const word_breaks breaks =
                    collect_word_breaks(u32_range(c.characters(), c.characters() + c.count), c.misspellings);
                // An entry packs the word's start in the low 8 bits and its end above them, both
                // relative to the chunk. In a chunk at 100, entry 0x0703 gives 103 to 107.
                for (size_t k = 0; k < breaks.count; ++k)
                    out.push_back(text_region{position + (breaks.entries[k] & 0xFF),
                                              position + (breaks.entries[k] >> 8), -1.0});
            }
            if (!c.is_phantom())
                position += c.count;
        }
    }
}

// Tokenises up to the position before looking, as the mask belongs to the token there. Returns
// true once a misspelt word is found, even if no dictionary has a suggestion; on false, region and
// suggestions are left as they were.
bool TokenStorage::misspelled_word_at(int64_t position, std::vector<std::u32string>& suggestions,
                                      text_region& region) {
    tokenise_to(position);
    if (position < 0 || position >= size())
        return false;
    const chunk_cursor at = locate(position);
    const chunk* c = tree_.chunk_at(at);
    if (!c || c->misspellings == 0)
        return false;
    const u32_range text(c->characters(), c->characters() + c->count);
    const word_breaks breaks = collect_word_breaks(text, c->misspellings);
    for (size_t k = 0; k < breaks.count; ++k) {
        const uint32_t start = breaks.entries[k] & 0xFF;
        const uint32_t end = breaks.entries[k] >> 8;
        // The end is exclusive, so a position just after the word doesn't hit it.
        if (start <= at.offset && at.offset < end) {
            // At position 105 with offset 5 the chunk starts at 100, and a word from 3 to 7
            // becomes 103 to 107.
            const int64_t chunk_start = position - at.offset;
            region = text_region{chunk_start + start, chunk_start + end, -1.0};
            const u32_range word(text.begin + start, text.begin + end);
            for (const SP<spelling_dictionary>& dictionary : dictionaries_) {
                if (!dictionary)
                    continue;
                std::vector<std::u32string> more = dictionary->suggest(word);
                // Suggestions are appended in dictionary order, and the same word from two
                // dictionaries appears twice.
                suggestions.insert(suggestions.end(), std::make_move_iterator(more.begin()),
                                   std::make_move_iterator(more.end()));
            }
            return true;
        }
    }
    return false;
}
