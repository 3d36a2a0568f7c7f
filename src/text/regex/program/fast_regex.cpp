// The program's set list.
#include "text/regex/program/fast_regex.h"

#include "text/regex/sets/char_set_table.h"

fast_regex::fast_regex() {
    char_set word;
    word.add_categories(category_mask_word);
    sets.push_back(std::move(word));
}

uint32_t fast_regex::set_index(const char_set_table& table, uint64_t hash, std::vector<char_set>& sets) {
    const char_set& set = table.find(hash);
    for (size_t i = 0; i < sets.size(); ++i) {
        if (char_set::equals(sets[i], set)) {
            return static_cast<uint32_t>(i);
        }
    }
    sets.push_back(set);
    return static_cast<uint32_t>(sets.size() - 1);
}
