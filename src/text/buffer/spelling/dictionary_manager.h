// DictionaryManager: the program's one spelling service. It loads each dictionary once, keeps the
// user's added and ignored words (read from and saved into the Preferences), and tells every
// listening buffer when a word list changed. Main thread only.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/spelling/spell_checker.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class resource_loader;
class settings;

class SpellingListener {
public:
    virtual ~SpellingListener() = default;
    // The words changed: misspellings must be marked again.
    virtual void spelling_changed() = 0;
    // The manager is going first (buffers a window still holds can outlive the environment that
    // made them): forget it.
    virtual void dictionary_manager_gone() = 0;
};

class DictionaryManager {
public:
    explicit DictionaryManager(resource_loader* resources);
    ~DictionaryManager();
    DictionaryManager(const DictionaryManager&) = delete;
    DictionaryManager& operator=(const DictionaryManager&) = delete;

    // Follows the settings object's "added_words" and "ignored_words" from now on.
    void set_settings(SP<settings> values);
    void apply_settings();

    // Loaded on first use and shared; null for a dictionary that could not be loaded (tried again
    // after the next settings change).
    SP<SpellChecker> get_dictionary(const std::string& path);

    void add_word(const std::u32string& word);
    void ignore_word(const std::u32string& word);
    const std::vector<std::u32string>& added_words() const { return added_; }
    const std::vector<std::u32string>& ignored_words() const { return ignored_; }

    void add_listener(SpellingListener* listener);
    void remove_listener(SpellingListener* listener);

    // Run after the word lists were written into the settings object (the environment saves the
    // Preferences file there).
    std::function<void()> words_saved;

private:
    void reload_all();
    void notify();
    void save_words();

    resource_loader* resources_;
    SP<settings> settings_;
    std::map<std::string, SP<SpellChecker>> dictionaries_;
    std::vector<std::u32string> added_;
    std::vector<std::u32string> ignored_;
    std::vector<SpellingListener*> listeners_;
};
