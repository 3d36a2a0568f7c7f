// SpellChecker: one loaded dictionary, a Hunspell instance behind an adapter that converts words
// into the dictionary's encoding and answers the user's ignored words itself. Main thread only.
#pragma once

#include "core/text/character_encoding.h"
#include "text/storage/spelling/spelling_words.h"

#include <memory>
#include <string>
#include <vector>

class Hunspell;
class resource_loader;

// The character_encoding of a dictionary's "SET" name; 0 when the name is not one we know.
character_encoding dictionary_encoding_id(const std::string& name);

class SpellChecker final : public spelling_dictionary {
public:
    // ignored is the manager's sorted list; it outlives the checker's use.
    SpellChecker(resource_loader* resources, const std::vector<std::u32string>* ignored);
    ~SpellChecker() override;

    // (Re)loads the dictionary file at path (its affix file is the same path ending in "aff")
    // through the resource loader and adds the added words that its encoding can hold.
    void load(const std::string& path, const std::vector<std::u32string>& added);
    bool loaded() const { return hunspell_ != nullptr; }
    character_encoding encoding() const { return encoding_; }

    // A dictionary whose files went accepts every word: marking a whole document as misspelt
    // because a file disappeared would help nobody.
    bool check(u32_range word) override;
    std::vector<std::u32string> suggest(u32_range word) override;

private:
    // False when the encoding cannot hold every code point.
    bool encode(u32_range word, std::string& out) const;
    std::u32string decode(const std::string& bytes) const;

    resource_loader* resources_;
    std::unique_ptr<Hunspell> hunspell_;
    character_encoding encoding_ = encoding_utf8;
    const std::vector<std::u32string>* ignored_;
};

// Whether the sorted ignored list holds the word (code point order, then length).
bool ignored_word(const std::vector<std::u32string>& sorted, u32_range word);
void sort_ignored_words(std::vector<std::u32string>& words);
