// Reading snippet files (XML and property lists) into the index, and the index's lookups.
#include "text/view/snippets/snippet_manager.h"

#include "core/fs/file_pattern.h"
#include "core/fs/path.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode_properties.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/completions/scope_match.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_lines.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/values/plist_reader.h"
#include "text/view/snippets/insert_snippet.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <unordered_map>

namespace {

// Keeps an index of snippet records by resource path and answers which snippet fits a caret or a
// typed prefix. The constructor loads the files the loader finds, and later change callbacks go
// through the same load function, which drops the old record, reads the file by its format and
// stores a new one only when reading succeeds. Lookups walk the path-ordered map, passing over
// ignored records and scoring scope selectors last. Insertion by name checks the content first so
// that a parse failure can be reported.
constexpr uint64_t read_limit = uint64_t(1) << 30;
constexpr std::string_view packages_prefix = "Packages/";

// Folds ASCII letters only, on both sides, so ".TMSNIPPET" matches ".tmSnippet". The length test
// must come first, since tail would otherwise point before the text.
bool ends_with_nocase(substring text, std::string_view suffix) {
    if (text.length() < suffix.size())
        return false;
    const char* tail = text.end - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        char s = suffix[i];
        if (s >= 'A' && s <= 'Z')
            s = char(s - 'A' + 'a');
        if (c != s)
            return false;
    }
    return true;
}

bool is_property_list(substring path) {
    return ends_with_nocase(path, ".tmSnippet");
}

// A snippet without a description is shown by its file name, without directory or extension.
std::string description_or_stem(std::string description, const std::string& path) {
    if (description.empty())
        description = path_stem(substring(path.data(), path.size())).to_string();
    return description;
}

// The element's own text, else its first child's (such as a CDATA section), else empty.
std::string xml_child_text(const rapidxml::xml_node<char>* root, const char* name) {
    const rapidxml::xml_node<char>* child = root->first_node(name);
    if (!child)
        return {};
    if (child->value_size() > 0)
        return std::string(child->value(), child->value_size());
    if (const rapidxml::xml_node<char>* inner = child->first_node())
        return std::string(inner->value(), inner->value_size());
    return {};
}

// Line endings normalised, one line feed trimmed at each end.
std::string trimmed_content(const std::string& content) {
    std::u32string text = utf8_to_utf32(substring(content.data(), content.size()));
    std::u32string normal;
    normal.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A carriage return becomes a line feed and swallows a line feed right after it, so
        // "a\r\nb" and "a\rb" both give "a\nb".
        if (text[i] == U'\r') {
            normal.push_back(U'\n');
            if (i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        } else {
            normal.push_back(text[i]);
        }
    }
    if (!normal.empty() && normal.front() == U'\n')
        normal.erase(0, 1);
    // Tested for emptiness again because content of a single line feed is already used up by the
    // trim at the front.
    if (!normal.empty() && normal.back() == U'\n')
        normal.pop_back();
    return utf32_to_utf8(u32_range(normal));
}

// Scores of selector texts against one scope path, each computed once.
class selector_scores {
public:
    explicit selector_scores(substring path) : path_(path) {}
    bool matches(const std::string& selector) {
        // An empty selector matches everywhere and never reaches the scorer.
        if (selector.empty())
            return true;
        // The placeholder 0 is overwritten only when the selector is new. A stored 0 is thus a
        // real result, meaning no match, and is not computed again.
        auto [at, added] = scores_.try_emplace(selector, 0);
        if (added)
            at->second = score_selector_text(substring(selector.data(), selector.size()), path_);
        return at->second > 0;
    }

private:
    substring path_;
    std::unordered_map<std::string, uint64_t> scores_;
};

char32_t fold(char32_t c) {
    return to_lower_codepoint(c);
}

} // namespace

bool is_snippet_file(substring path) {
    return ends_with_nocase(path, ".velvane-snippet") || is_property_list(path);
}

bool is_word_separator(const std::u32string& separators, char32_t c) {
    return c == U'\t' || c == U' ' || separators.find(c) != std::u32string::npos;
}

SnippetManager::SnippetManager(resource_loader& loader, notification_target* notices)
    : loader_(loader), notices_(notices) {
    loader_.add_change_listener(this, *this);
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader_.find_resources("*.velvane-snippet", found, arena);
    loader_.find_resources("*.tmSnippet", found, arena);
    for (const file_info& file : found)
        load_snippet_file(file.path.to_string(), true);
}

SnippetManager::~SnippetManager() {
    // The loader must not call back into a destroyed manager.
    loader_.remove_change_listener(this);
}

// With neither a target of its own nor one for the process, the message is dropped.
void SnippetManager::report_error(const std::string& text) const {
    notification_target* target = notices_ ? notices_ : process_notification_target();
    if (target)
        target->errorMessage(substring(text.data(), text.size()));
}

void SnippetManager::file_modified(substring path) {
    if (is_snippet_file(path))
        load_snippet_file(path.to_string(), true);
}

void SnippetManager::file_removed(substring path) {
    if (is_snippet_file(path))
        load_snippet_file(path.to_string(), false);
}

void SnippetManager::load_snippet_file(const std::string& path, bool load) {
    // Erased before reading, so a file that has become unreadable or malformed leaves no stale
    // record behind. This also destroys the old record, so pointers handed out earlier for this
    // path end here.
    records_.erase(path);
    if (!load)
        return;
    inline_buffer bytes;
    if (!loader_.read_file(substring(path.data(), path.size()), bytes, read_limit))
        return;
    // Both readers parse in place and need a terminating NUL.
    std::vector<char> text(bytes.data(), bytes.data() + bytes.size());
    text.push_back('\0');

    auto record = std::make_unique<snippet_record>();
    record->path = path;
    std::string trigger;
    if (is_property_list(substring(path.data(), path.size()))) {
        try {
            plist_document document;
            plist_value top;
            parse_plist_xml(substring(path.data(), path.size()), text.data(), top, document);
            const plist_dict& dict = plist_as_dict(top);
            // A missing key reads as an empty string, so a property list without a name falls back
            // to the file stem below.
            auto string_of = [&](const interned_name* key) -> std::string {
                const plist_value* v = dict.find(key);
                return v ? plist_as_string(*v).to_string() : std::string();
            };
            record->description = string_of(plist_keys::name);
            record->content = string_of(plist_keys::content);
            trigger = string_of(plist_keys::tabTrigger);
            record->scope = string_of(plist_keys::scope);
        } catch (const ParseException& error) {
            report_error(std::string("Error parsing snippet: ") + error.what() + " in file " + path);
            return;
        }
    } else {
        rapidxml::xml_document<char> xml;
        try {
            xml.parse<rapidxml::parse_default>(text.data());
        } catch (const rapidxml::parse_error& error) {
            std::string message =
                std::string("Error parsing snippet xml: ") + error.what() + " in file " + path;
            if (const char* where = error.where<char>())
                message += " on line: " + std::to_string(1 + count_byte(text.data(), where, '\n'));
            report_error(message);
            return;
        }
        const rapidxml::xml_node<char>* root = xml.first_node();
        // Takes the first element at the top level, whatever its name, stepping over other kinds
        // of node.
        while (root && root->type() != rapidxml::node_element)
            root = root->next_sibling();
        if (!root)
            return;
        record->description = xml_child_text(root, "description");
        trigger = xml_child_text(root, "tabTrigger");
        record->scope = xml_child_text(root, "scope");
        // Only the XML format is normalised and trimmed; property list content is stored as it was
        // read.
        record->content = trimmed_content(xml_child_text(root, "content"));
        if (record->content.empty()) {
            report_error("No content for snippet " + path);
            return;
        }
    }
    record->description = description_or_stem(std::move(record->description), path);
    record->tab_trigger = utf8_to_utf32(substring(trigger.data(), trigger.size()));
    // Worked out at load time too, so a file that arrives after set_ignored still obeys the
    // current patterns.
    record->ignored = is_ignored(path);
    records_[path] = std::move(record);
}

void SnippetManager::set_ignored(const std::vector<std::string>& patterns) {
    ignored_patterns_.clear();
    for (const std::string& pattern : patterns)
        ignored_patterns_.push_back(
            pattern.starts_with(packages_prefix) ? pattern.substr(packages_prefix.size()) : pattern);
    // Records already loaded carry a cached flag, which has to follow the new patterns.
    for (auto& [path, record] : records_)
        record->ignored = is_ignored(path);
}

bool SnippetManager::is_ignored(const std::string& path) const {
    // The prefix is cut by its length of nine, so "Packages/User/a.tmSnippet" is matched as
    // "User/a.tmSnippet"; a path no longer than the prefix is matched as empty text.
    const std::string rest = path.size() > packages_prefix.size() ? path.substr(packages_prefix.size()) : "";
    for (const std::string& pattern : ignored_patterns_)
        if (wildcard_match(substring(pattern.data(), pattern.size()), substring(rest.data(), rest.size()),
                           false))
            return true;
    return false;
}

// The index keeps ownership; the pointer lasts until that path is loaded again or removed.
const snippet_record* SnippetManager::find(const std::string& path) const {
    auto at = records_.find(path);
    return at == records_.end() ? nullptr : at->second.get();
}

const snippet_record* SnippetManager::find_snippet_at_caret(TextBufferView& view, bool* ambiguous_out) const {
    TextBuffer& buffer = view.buffer();
    const snippet_record* result = nullptr;
    bool ambiguous = false;
    for (const text_region& region : view.selection()->regions().regions) {
        if (region.a != region.b)
            continue;
        const int64_t caret = region.b;
        const scope_name* scope = buffer.scope_at(caret);
        selector_scores scores(scope ? scope->text() : substring());
        // Looks back at most 64 characters and not past the line start. With the caret at 100 and
        // the line starting at 20, the text begins at 36, and a trigger longer than the text
        // before the caret cannot match.
        const int64_t from = std::max(view_line_start(view, caret), caret - 64);
        const std::u32string before = buffer.substr({from, caret, -1.0});

        const snippet_record* best = nullptr;
        size_t best_length = 0;
        for (const auto& [path, record] : records_) {
            const std::u32string& trigger = record->tab_trigger;
            // Shorter triggers than the best so far are skipped, but equal lengths go on, as they
            // are needed to notice ambiguity.
            if (record->ignored || trigger.empty() || trigger.size() < best_length)
                continue;
            if (!before.ends_with(trigger))
                continue;
            // The trigger must start at a word boundary: "for" is refused in "xfor" but taken in
            // "x for". A trigger that itself begins with a separator needs no boundary, and
            // neither does one that fills the whole text.
            if (before.size() > trigger.size()) {
                const char32_t ahead = before[before.size() - trigger.size() - 1];
                if (!is_word_separator(buffer.word_separators, trigger.front()) &&
                    !is_word_separator(buffer.word_separators, ahead))
                    continue;
            }
            if (!scores.matches(record->scope))
                continue;
            // Two scope-matching records with the same trigger set the flag, and a longer trigger
            // clears it. If the period is a separator, "b" twice before the caret in "a.b" is
            // ambiguous until ".b" is found.
            if (best) {
                if (best->tab_trigger == trigger)
                    ambiguous = true;
                else if (trigger.size() > best->tab_trigger.size())
                    ambiguous = false;
            }
            // On equal triggers the later path wins, because the map is walked in path order.
            best = record.get();
            best_length = trigger.size();
        }
        if (!best)
            continue;
        // Carets that follow different snippets cancel the lookup, and the caller's flag is left
        // unwritten.
        if (result && result != best)
            return nullptr;
        result = best;
    }
    // Written only when a snippet is returned, so the caller has to initialise its flag.
    if (ambiguous_out && result)
        *ambiguous_out = ambiguous;
    return result;
}

void SnippetManager::find_completion_snippets(const std::u32string& typed, substring scope_path,
                                              std::vector<const snippet_record*>& out) const {
    selector_scores scores(scope_path);
    for (const auto& [path, record] : records_) {
        const std::u32string& trigger = record->tab_trigger;
        if (record->ignored || trigger.empty())
            continue;
        size_t matched = 0;
        // Greedy scan that uses up typed characters in order: "fr" matches "for" by skipping the
        // "o", while "rf" stops after "r". Empty typed text matches every trigger that is not
        // empty.
        for (size_t i = 0; i < trigger.size() && matched < typed.size(); ++i)
            if (fold(trigger[i]) == fold(typed[matched]))
                ++matched;
        if (matched < typed.size())
            continue;
        // Scored after the cheaper tests, so selectors of records that cannot match cost nothing.
        if (!scores.matches(record->scope))
            continue;
        out.push_back(record.get());
    }
}

void insert_snippet_by_name(const SP<TextBufferView>& view, int32_t erase_before,
                            const SnippetManager& manager, const std::string& name,
                            const snippet_variables& variables, const MetaInfoManager* meta) {
    const snippet_record* record = manager.find(name);
    if (!record)
        return;
    const std::u32string content = utf8_to_utf32(substring(record->content.data(), record->content.size()));
    snippet_node parsed;
    // The parsed tree serves only as a check. insert_snippet takes the text again and changes
    // nothing when it does not parse, so the error message has to come from here.
    if (const snippet_parse_error error = parse_snippet(u32_range(content), parsed);
        error != snippet_parse_ok) {
        manager.report_error("Error parsing content for snippet " + name + ": " +
                             snippet_parse_message(error));
        return;
    }
    insert_snippet(view, erase_before, u32_range(content), variables, meta);
}
