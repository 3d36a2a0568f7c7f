// Loading a dictionary through the resource loader and asking Hunspell about words.
#include "text/buffer/spelling/spell_checker.h"

#include "core/base/log.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "core/text/utf32_decode.h"
#include "core/text/utf32_encode.h"
#include "text/buffer/spelling/dictionary_files.h"
#include "ui/resources/loader/resource_loader.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <utility>

namespace {

// sort_ignored_words and ignored_word both go through this one comparison: a list sorted by
// another order would make the binary search miss words it holds.
bool word_less(const std::u32string& a, const std::u32string& b) {
    return a < b;
}

std::string affix_path_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: for "v1.2/en" the result is "v1.2/en.aff",
    // not "v1.aff".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + ".aff";
    return path.substr(0, dot + 1) + "aff";
}

} // namespace

// The name has to match a table entry exactly, case included, so "utf-8" gives encoding_undefined
// and load then falls back to UTF-8.
character_encoding dictionary_encoding_id(const std::string& name) {
    static const std::pair<const char*, character_encoding> names[] = {
        {"ISO8859-1", character_encoding(1)},         {"ISO8859-2", character_encoding(2)},
        {"ISO8859-3", character_encoding(3)},         {"ISO8859-4", character_encoding(4)},
        {"ISO8859-5", character_encoding(5)},         {"ISO8859-6", character_encoding(6)},
        {"ISO8859-7", character_encoding(7)},         {"ISO8859-8", character_encoding(8)},
        {"ISO8859-9", character_encoding(9)},         {"ISO8859-10", character_encoding(10)},
        {"ISO8859-13", character_encoding(11)},       {"ISO8859-14", character_encoding(12)},
        {"ISO8859-15", character_encoding(13)},       {"ISO8859-16", character_encoding(14)},
        {"KOI8-R", character_encoding(15)},           {"KOI8-U", character_encoding(16)},
        {"microsoft-cp1251", character_encoding(24)}, {"UTF-8", encoding_utf8},
    };
    if (name.size() < 5)
        return encoding_undefined;
    for (const auto& [text, id] : names)
        if (name == text)
            return id;
    return encoding_undefined;
}

bool ignored_word(const std::vector<std::u32string>& sorted, u32_range word) {
    const std::u32string key(word.begin, word.end);
    return std::binary_search(sorted.begin(), sorted.end(), key, word_less);
}

void sort_ignored_words(std::vector<std::u32string>& words) {
    std::sort(words.begin(), words.end(), word_less);
}

SpellChecker::SpellChecker(resource_loader* resources, const std::vector<std::u32string>* ignored)
    : resources_(resources), ignored_(ignored) {}

SpellChecker::~SpellChecker() = default;

// Can be called again on the same checker. The old dictionary goes first, so each early return
// leaves hunspell_ null, and check then accepts every word.
void SpellChecker::load(const std::string& path, const std::vector<std::u32string>& added) {
    hunspell_.reset();
    const std::string affix = affix_path_of(path);
    file_info info;
    // Gives up here only when both files are missing; with one of them present, dictionary_files
    // decides through ready().
    if (!resources_ || (!resources_->stat(path, info) && !resources_->stat(affix, info))) {
        log_stream() << "dictionary " << path << " not found";
        return;
    }
    log_stream() << "loading dictionary " << path;
    dictionary_files files(*resources_, affix, path);
    if (!files.ready())
        return;
    // files has to outlive this call, since the paths come from it; Hunspell reads both files in
    // its constructor.
    hunspell_ = std::make_unique<Hunspell>(files.affix_path().c_str(), files.dictionary_path().c_str());
    encoding_ = dictionary_encoding_id(hunspell_->get_dict_encoding());
    // Has to be settled before the added words below, because encode works from encoding_.
    if (encoding_ == encoding_undefined) {
        log_stream() << "unknown encoding for dictionary " << path << " assuming UTF-8";
        encoding_ = encoding_utf8;
    }
    // Hunspell's add changes only the dictionary in memory, so a fresh instance needs the words
    // again. One that can't be encoded is logged and skipped, and the rest are still added.
    for (const std::u32string& word : added) {
        std::string bytes;
        if (encode(u32_range(word), bytes))
            hunspell_->add(bytes);
        else
            log_stream() << "added word \"" << utf32_to_utf8(u32_range(word))
                         << "\" can't be encoded for dictionary " << path;
    }
}

bool SpellChecker::encode(u32_range word, std::string& out) const {
    if (encoding_ == encoding_utf8) {
        out = utf32_to_utf8(word);
        return !out.empty() || word.empty();
    }
    // Tests every code point before converting, so a Cyrillic word is turned down for ISO8859-1
    // rather than sent on with characters missing or replaced.
    for (const char32_t* p = word.begin; p != word.end; ++p)
        if (!encoding_can_represent(encoding_, uint32_t(*p)))
            return false;
    // The encodings in the table other than UTF-8 use one byte for a character, so one byte per
    // code point is enough room.
    out.resize(size_t(word.end - word.begin));
    const char32_t* from = word.begin;
    uint64_t unrepresentable = 0;
    const size_t n = encode_utf32_text(encoding_, from, word.end, reinterpret_cast<uint8_t*>(out.data()),
                                       out.size(), unrepresentable);
    out.resize(n);
    return unrepresentable == 0;
}

std::u32string SpellChecker::decode(const std::string& bytes) const {
    if (encoding_ == encoding_utf8)
        return utf8_to_utf32(bytes);
    // Each byte of a one-byte encoding gives one code point, so this size suffices; the decoder
    // moves cursor, and its distance from the start is the final length.
    std::u32string out(bytes.size() + 1, U'\0');
    character_encoding encoding = encoding_;
    const char* in = bytes.data();
    char32_t* cursor = out.data();
    decode_to_utf32(encoding, encoding_utf8, in, bytes.data() + bytes.size(), cursor, out.data() + out.size(),
                    true);
    out.resize(size_t(cursor - out.data()));
    return out;
}

// The ignored words are asked first, so they pass even where the encoding can't hold them or no
// dictionary is loaded.
bool SpellChecker::check(u32_range word) {
    if (ignored_ && ignored_word(*ignored_, word))
        return true;
    if (!hunspell_)
        return true;
    std::string bytes;
    // A word the encoding can't hold can't be in the dictionary either, so it counts as misspelt.
    if (!encode(word, bytes))
        return false;
    return hunspell_->spell(bytes);
}

std::vector<std::u32string> SpellChecker::suggest(u32_range word) {
    std::vector<std::u32string> out;
    std::string bytes;
    if (!hunspell_ || !encode(word, bytes))
        return out;
    for (const std::string& suggestion : hunspell_->suggest(bytes))
        out.push_back(decode(suggestion));
    return out;
}
