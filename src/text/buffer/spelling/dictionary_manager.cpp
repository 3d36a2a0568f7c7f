// The spelling service: dictionaries by path, the user's word lists and their persistence.
#include "text/buffer/spelling/dictionary_manager.h"

#include "core/text/unicode.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <utility>

namespace {

// Every string of the array, in order. Other elements are skipped rather than ending the list:
// the next save writes the list back, and stopping early would lose the user's later words.
std::vector<std::u32string> read_words(const settings& values, const char* key) {
    std::vector<std::u32string> out;
    const value* list = values.get(key);
    if (!list || !list->is_array())
        return out;
    for (const value& item : list->elements())
        if (item.is_string())
            out.push_back(utf8_to_utf32(item.string_value()));
    return out;
}

value words_value(const std::vector<std::u32string>& words) {
    value::array items;
    items.reserve(words.size());
    for (const std::u32string& word : words)
        items.emplace_back(utf32_to_utf8(u32_range(word)));
    return value(std::move(items));
}

} // namespace

DictionaryManager::DictionaryManager(resource_loader* resources) : resources_(resources) {}

DictionaryManager::~DictionaryManager() {
    if (settings_)
        settings_->clear_on_change(this);
    for (SpellingListener* listener : std::exchange(listeners_, {}))
        listener->dictionary_manager_gone();
}

void DictionaryManager::set_settings(SP<settings> values) {
    if (settings_)
        settings_->clear_on_change(this);
    settings_ = std::move(values);
    if (!settings_)
        return;
    settings_->add_on_change(this, [this] { apply_settings(); });
    apply_settings();
}

void DictionaryManager::apply_settings() {
    if (!settings_)
        return;
    std::vector<std::u32string> added = read_words(*settings_, "added_words");
    std::vector<std::u32string> ignored = read_words(*settings_, "ignored_words");
    sort_ignored_words(ignored);
    const bool added_changed = added != added_;
    const bool ignored_changed = ignored != ignored_;
    if (added_changed) {
        added_ = std::move(added);
        reload_all();
    }
    if (ignored_changed)
        ignored_ = std::move(ignored);
    // Dictionaries that failed are tried again on their next use.
    std::erase_if(dictionaries_, [](const auto& entry) { return entry.second == nullptr; });
    if (added_changed || ignored_changed)
        notify();
}

SP<SpellChecker> DictionaryManager::get_dictionary(const std::string& path) {
    auto found = dictionaries_.find(path);
    if (found != dictionaries_.end())
        return found->second;
    SP<SpellChecker> checker = make_sp<SpellChecker>(resources_, &ignored_);
    checker->load(path, added_);
    if (!checker->loaded())
        checker = nullptr;
    dictionaries_.emplace(path, checker);
    return checker;
}

void DictionaryManager::reload_all() {
    for (auto& [path, checker] : dictionaries_)
        if (checker)
            checker->load(path, added_);
}

void DictionaryManager::add_word(const std::u32string& word) {
    if (word.empty())
        return;
    added_.push_back(word);
    reload_all();
    notify();
    save_words();
}

void DictionaryManager::ignore_word(const std::u32string& word) {
    if (word.empty())
        return;
    ignored_.push_back(word);
    sort_ignored_words(ignored_);
    notify();
    save_words();
}

void DictionaryManager::add_listener(SpellingListener* listener) {
    listeners_.push_back(listener);
}

void DictionaryManager::remove_listener(SpellingListener* listener) {
    std::erase(listeners_, listener);
}

void DictionaryManager::notify() {
    // A listener may go while others are told.
    const std::vector<SpellingListener*> snapshot = listeners_;
    for (SpellingListener* listener : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->spelling_changed();
}

void DictionaryManager::save_words() {
    if (!settings_)
        return;
    // Writing the lists announces no change: the lists here are already what the values say.
    if (!added_.empty())
        settings_->set("added_words", words_value(added_));
    if (!ignored_.empty())
        settings_->set("ignored_words", words_value(ignored_));
    if (words_saved)
        words_saved();
}
