// Symbol settings gathered from meta info, and indexed symbols cut from lexed text.
#include "text/syntax/symbols/symbol_index.h"

#include "core/base/log.h"
#include "core/text/unicode.h"
#include "text/scopes/names/scope_name_table.h"
#include "text/snippets/regex/utf32_regex.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/symbols/symbol_kinds.h"
#include "text/syntax/values/plist_value.h"

#include <exception>
#include <string_view>

namespace {

// Gathers symbol settings into selector sets and cuts indexed symbols out of lexed runs. Each
// transformation or syntax selector shares its index with an entry in a parallel vector, so the
// number best_match returns leads straight to the text or name. index_symbols first joins accepted
// runs into spans, then transforms, trims and classifies each span. Scope matching goes through a
// rule_cache per selector set, and transformations are compiled on first use and kept in the
// settings object, which is why it is passed as mutable.
const plist_value* find_setting(const plist_dict& settings, std::string_view key) {
    const plist_value* found = nullptr;
    settings.for_each([&](const interned_name* name, const plist_value& v) {
        // The walk does not stop at a hit, so of several equal keys the last one counts.
        if (name->text().view() == key)
            found = &v;
    });
    return found;
}

void gather_flag(const std::vector<meta_info_file>& files, std::string_view key, scope_selector_list& set,
                 scope_selector_list& exclusions) {
    for (const meta_info_file& file : files) {
        // There are three outcomes: a missing setting adds nothing, a true one adds the scope to
        // the set, and a value of any other sort adds it to the exclusions.
        if (const plist_value* v = file.settings ? find_setting(*file.settings, key) : nullptr)
            (symbol_setting_is_true(*v) ? set : exclusions).add(substring(file.scope));
    }
}

void gather_texts(const std::vector<meta_info_file>& files, std::string_view key, scope_selector_list& set,
                  std::vector<std::u32string>& texts) {
    for (const meta_info_file& file : files) {
        const plist_value* v = file.settings ? find_setting(*file.settings, key) : nullptr;
        // Values that are not strings are skipped for both containers; adding to just one would
        // shift every later rule index.
        if (v && v->kind() == plist_kind::string) {
            set.add(substring(file.scope));
            texts.push_back(utf8_to_utf32(std::get<substring>(v->payload)));
        }
    }
}

// Best-rule results of one selector set by scope-path id: -2 unknown, -1 none.
class rule_cache {
public:
    // Keeps a reference and never forgets a result, so the set must outlive the cache and stay
    // unchanged meanwhile.
    explicit rule_cache(const scope_selector_list& set) : set_(set), results_(64, -2) {}

    int32_t best(const scope_name& scope) {
        if (scope.id >= results_.size()) {
            size_t size = results_.size();
            // Doubling keeps growth rare: id 200 takes the size from 64 through 128 to 256.
            while (size <= scope.id)
                size *= 2;
            results_.resize(size, -2);
        }
        // Taken only after the resize, which may move the elements.
        int32_t& slot = results_[scope.id];
        if (slot == -2)
            slot = int32_t(set_.best_match(scope.text()));
        return slot;
    }

private:
    const scope_selector_list& set_;
    std::vector<int32_t> results_;
};

// A half-open range of positions in the UTF-32 text, with the scope of the first run that went
// into it.
struct symbol_span {
    int64_t start;
    int64_t end;
    const scope_name* scope;
};

// Strips spaces and tabs only, so line breaks stay; for text of nothing but blanks, first reaches
// last and the result is empty.
std::u32string trimmed_blanks(const std::u32string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == U' ' || text[first] == U'\t'))
        ++first;
    while (last > first && (text[last - 1] == U' ' || text[last - 1] == U'\t'))
        --last;
    return text.substr(first, last - first);
}

} // namespace

bool symbol_setting_is_true(const plist_value& v) {
    if (v.kind() == plist_kind::boolean)
        return std::get<bool>(v.payload);
    // Of the strings only "1" is true; "true" is not.
    return v.kind() == plist_kind::string && std::get<substring>(v.payload) == substring("1");
}

symbol_index_settings::symbol_index_settings(const std::vector<meta_info_file>& files,
                                             const std::map<std::string, std::string>& scope_symbol_names) {
    gather_flag(files, "showInSymbolList", symbol_list, symbol_list_exclusions);
    gather_flag(files, "showInIndexedSymbolList", indexed, indexed_exclusions);
    gather_flag(files, "showInIndexedReferenceList", references, reference_exclusions);
    gather_texts(files, "symbolTransformation", symbol_transformation_rules, symbol_transformations);
    gather_texts(files, "symbolIndexTransformation", index_transformation_rules, index_transformations);
    // One empty slot per text; a null slot means that the text has not been parsed yet.
    compiled_symbol_transformations_.resize(symbol_transformations.size());
    compiled_index_transformations_.resize(index_transformations.size());
    for (const auto& [scope, symbol_name] : scope_symbol_names) {
        syntax_rules.add(substring(scope));
        syntax_symbol_names.push_back(symbol_name);
    }
}

symbol_index_settings::symbol_index_settings(const std::vector<meta_info_file>& files,
                                             const SyntaxFinder& finder)
    : symbol_index_settings(files, finder.scope_symbol_names()) {}

namespace {

const std::vector<snippet_transform>&
compiled_transformation(std::vector<std::unique_ptr<std::vector<snippet_transform>>>& slots,
                        const std::vector<std::u32string>& texts, size_t rule) {
    // The rule must be an index that matching returned, as it is not checked here. The vector sits
    // behind a pointer owned by the slot, so the returned reference lasts as long as the settings.
    std::unique_ptr<std::vector<snippet_transform>>& slot = slots[rule];
    if (!slot) {
        // Filled before parsing, so a text that fails is logged once and afterwards yields
        // whatever steps had been read, not a new attempt.
        slot = std::make_unique<std::vector<snippet_transform>>();
        try {
            parse_regex_transforms(u32_range(texts[rule]), *slot);
        } catch (const std::exception& error) {
            log_printf("regex error: %s", error.what());
        }
    }
    return *slot;
}

} // namespace

const std::vector<snippet_transform>& symbol_index_settings::symbol_transformation(size_t rule) {
    return compiled_transformation(compiled_symbol_transformations_, symbol_transformations, rule);
}

const std::vector<snippet_transform>& symbol_index_settings::index_transformation(size_t rule) {
    return compiled_transformation(compiled_index_transformations_, index_transformations, rule);
}

std::vector<indexed_symbol> index_symbols(const std::u32string& text,
                                          const std::vector<symbol_token_run>& runs,
                                          symbol_index_settings& settings) {
    std::vector<indexed_symbol> out;
    if (settings.indexed.size() == 0)
        return out;
    rule_cache indexed(settings.indexed);
    rule_cache excluded(settings.indexed_exclusions);
    std::vector<symbol_span> spans;
    int64_t position = 0;
    for (const symbol_token_run& run : runs) {
        const int64_t start = position;
        // Advances before the filter below, because rejected runs take up text too.
        position += run.length;
        // An exclusion wins whenever one matches at all; its score is not weighed against that of
        // the inclusion.
        if (run.scope == nullptr || indexed.best(*run.scope) < 0 || excluded.best(*run.scope) >= 0)
            continue;
        // Touching runs form one symbol: 0 to 3 and 3 to 7 become 0 to 7. A rejected run of some
        // length in between leaves a gap and starts a new span.
        if (!spans.empty() && spans.back().end == start)
            spans.back().end = position;
        else
            spans.push_back({start, position, run.scope});
    }

    rule_cache transformations(settings.index_transformation_rules);
    rule_cache syntaxes(settings.syntax_rules);
    const int64_t text_size = int64_t(text.size());
    for (const symbol_span& span : spans) {
        // Runs may reach past the text: with 10 characters, a span from 8 to 14 is cut to 8 to 10,
        // and one starting at 12 becomes empty and is skipped.
        const int64_t start = std::min(span.start, text_size);
        const int64_t end = std::min(span.end, text_size);
        if (end <= start)
            continue;
        const std::u32string original = text.substr(size_t(start), size_t(end - start));
        std::u32string symbol = original;
        const int32_t transformation = transformations.best(*span.scope);
        if (transformation >= 0) {
            // Each step works on the output of the one before. If a step throws, the assignment
            // does not happen and the next step goes on with the previous text.
            for (const snippet_transform& step : settings.index_transformation(size_t(transformation))) {
                try {
                    symbol = utf32_regex::replace(u32_range(symbol), step.regex, u32_range(step.format),
                                                  step.flags);
                } catch (const std::exception& error) {
                    log_printf("regex error: %s", error.what());
                }
            }
        }
        // A transformation can remove a symbol by leaving nothing. The test precedes the trimming,
        // so a result made of blanks still yields a record, with an empty name.
        if (symbol.empty())
            continue;
        indexed_symbol record;
        const int32_t syntax = syntaxes.best(*span.scope);
        // Without a matching syntax rule, the record's syntax_name keeps its default.
        if (syntax >= 0)
            record.syntax_name = settings.syntax_symbol_names[size_t(syntax)];
        const std::u32string name = trimmed_blanks(symbol);
        record.region = {start, end, -1.0};
        // The name is looked up in the untransformed text; if a transformation rewrote it so that
        // it no longer occurs there, the region stays the whole span.
        const size_t offset = name.empty() ? std::u32string::npos : original.find(name);
        if (offset != std::u32string::npos) {
            record.region.a += int64_t(offset);
            record.region.b += int64_t(offset);
        }
        const substring scope = span.scope->text();
        const symbol_kind kind = symbol_kind_of_scope(scope);
        record.kind = uint8_t(kind);
        record.letter = symbol_letter_of_scope(scope, kind);
        record.name = utf32_to_utf8(u32_range(name));
        record.definition = 1;
        out.push_back(std::move(record));
    }
    return out;
}
