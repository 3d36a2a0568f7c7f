// A dictionary over a fixed list of words, for the spelling marks without a spelling engine.
#pragma once

#include "text/storage/spelling/spelling_words.h"

#include <set>
#include <string>
#include <vector>

class word_list_dictionary : public spelling_dictionary {
public:
    explicit word_list_dictionary(std::set<std::u32string> words) : words(std::move(words)) {}
    bool check(u32_range word) override {
        ++checks;
        return words.count(std::u32string(word.begin, word.end)) != 0;
    }
    std::vector<std::u32string> suggest(u32_range word) override {
        asked.emplace_back(word.begin, word.end);
        return {U"(" + std::u32string(word.begin, word.end) + U")"};
    }

    std::set<std::u32string> words;
    std::vector<std::u32string> asked;
    int checks = 0;
};
