// Completion words and parts, and gathering completions from their sources.
#include "text/view/completions/completion_items.h"

#include "core/memory/hash.h"
#include "core/memory/open_hash_table.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/completions/completion_loader.h"
#include "text/view/snippets/snippet_manager.h"

#include <algorithm>
#include <string_view>

namespace {

// Collects completions from several sources into one completion_data and finds where the text
// being completed starts. gather_completions asks the owner, the snippets, the completion files
// and the buffer's words in that order, and an item_collector copies what they give into the
// output's arena. The collector holds a map from trigger to the first plain item, which drops or
// fills in duplicates, and a set of seen words, which only the buffer word step consults. Earlier
// sources therefore take precedence, and the owner's flags can switch later ones off.
std::u32string to_u32(substring text) {
    return utf8_to_utf32(text);
}

// Into a reused buffer: one conversion per buffer word without a new string each time.
void assign_utf8(std::u32string_view text, std::string& out) {
    // A code point takes at most four bytes in UTF-8, so the buffer is sized for the worst case
    // and then cut to what was written: "abc" reserves 12 bytes and keeps 3.
    out.resize(text.size() * 4);
    bool invalid = false;
    char* end = utf32_encode_utf8(u32_range(text.data(), text.data() + text.size()), out.data(), invalid);
    out.resize(size_t(end - out.data()));
}

bool holds_dollar(substring text) {
    return std::string_view(text.begin, text.length()).find('$') != std::string_view::npos;
}

// Texts of UTF-32 code points, hashed as their bytes.
struct u32_key_traits {
    static uint64_t hash(std::u32string_view key) {
        return mx3_hash(key.data(), key.size() * sizeof(char32_t), text_hash_seed);
    }
    static bool equal(std::u32string_view stored, std::u32string_view key) { return stored == key; }
    // A null pointer marks a free slot, so a stored key needs a real pointer even when its text is
    // empty.
    static bool is_empty(std::u32string_view key) { return key.data() == nullptr; }
};

// The trigger map and seen set of one gathering, and adding with de-duplication.
class item_collector {
public:
    // Indexes what the output already holds, so that new items are also checked against
    // completions gathered before this call.
    explicit item_collector(completion_data& out) : out_(out) {
        for (size_t i = 0; i < out_.items.size(); ++i)
            if (is_plain_completion(out_.items[i]))
                remember_trigger(out_.items[i].trigger, i);
    }

    void see(std::u32string_view text) {
        if (seen(text))
            return;
        // The set views its own copies: the texts seen may be temporaries.
        const auto copy = seen_texts_.copy_u32(text.data(), text.data() + text.size());
        // The fallback to U"" keeps an empty text from being stored with a null pointer, which the
        // table would read as a free slot.
        seen_.insert(std::u32string_view(copy.first ? copy.first : U"", text.size()), true);
    }
    bool seen(std::u32string_view text) const { return seen_.find(text) != nullptr; }

    // Adds without looking for duplicates and without entering the trigger in the map. Snippets
    // come this way, so several with the same trigger are all listed.
    void append(const completion_item& item) { out_.items.push_back(copied(item)); }

    // Items that are not plain are appended as they are, since equal triggers may insert different
    // texts. For plain ones the trigger decides. If the owner gave a bare "print" and a file gives
    // "print" with an annotation, the first item receives the annotation and keeps its place; a
    // later "print" with another annotation becomes a second item.
    void add(completion_item item) {
        if (!is_plain_completion(item)) {
            append(item);
            return;
        }
        // A plain item's completion is empty or equal to its trigger, and an empty one already
        // means that the trigger is inserted.
        item.completion = substring();
        const size_t* at = item.trigger.begin ? triggers_.find(item.trigger) : nullptr;
        if (!at) {
            // The key views the trigger's copy in the output arena, which stays put.
            append(item);
            if (item.trigger.begin)
                triggers_.insert(out_.items.back().trigger, out_.items.size() - 1);
            return;
        }
        // A bare duplicate has nothing to add to the item already listed.
        if (is_bare_completion(item))
            return;
        completion_item& existing = out_.items[*at];
        if (is_bare_completion(existing)) {
            // Only the annotation, the details and the kind are taken over; the source, flags and
            // priority of the first item stay.
            existing.annotation = out_.arena.copy(item.annotation);
            existing.details = out_.arena.copy(item.details);
            existing.kind_name = out_.arena.copy(item.kind_name);
            existing.kind_id = item.kind_id;
            existing.kind_letter = item.kind_letter;
            return;
        }
        append(item);
    }

private:
    // The first plain item of a trigger; a trigger without text has no key.
    void remember_trigger(substring trigger, size_t index) {
        if (trigger.begin && !triggers_.find(trigger))
            triggers_.insert(trigger, index);
    }

    // Every text is copied because callers pass views of strings that may last for only one step
    // of their loop. A new text field in completion_item has to be copied here too.
    completion_item copied(completion_item item) {
        item.trigger = out_.arena.copy(item.trigger);
        item.annotation = out_.arena.copy(item.annotation);
        item.details = out_.arena.copy(item.details);
        item.completion = out_.arena.copy(item.completion);
        item.kind_name = out_.arena.copy(item.kind_name);
        return item;
    }

    completion_data& out_;
    open_hash_table<substring, size_t, text_key_traits> triggers_;
    memory_arena seen_texts_{4096, 65536};
    open_hash_table<std::u32string_view, bool, u32_key_traits> seen_;
};

} // namespace

bool is_plain_completion(const completion_item& item) {
    // For the trigger "foo", a snippet "foo" is plain, but "foo($1)" is not: it differs from the
    // trigger. Commands are never plain.
    const bool inserts_trigger =
        item.completion.empty() || std::string_view(item.completion.begin, item.completion.length()) ==
                                       std::string_view(item.trigger.begin, item.trigger.length());
    return inserts_trigger && (item.format == completion_format::text ||
                               (item.format == completion_format::snippet && !holds_dollar(item.completion)));
}

// Source, flags and priority do not count, so an item that differs from a listed plain one only in
// these is dropped as a duplicate.
bool is_bare_completion(const completion_item& item) {
    return is_plain_completion(item) && item.annotation.empty() && item.details.empty() &&
           item.kind_name.empty() && item.kind_id == 0 && item.kind_letter == 0;
}

bool is_completion_delimiter(char32_t c) {
    switch (c) {
    case 0:
    case U'\t':
    case U'\n':
    case U' ':
    case U'(':
    case U')':
    case U'[':
    case U']':
    case U'{':
    case U'}':
        return true;
    default:
        return false;
    }
}

text_region completion_word_region(TextBuffer& buffer, int64_t p) {
    int64_t s = p;
    // Tells whether a word goes on after p. This matters only for an apostrophe directly before p,
    // which belongs to the word when a word character follows it.
    const bool at_word = !is_completion_separator(buffer.char_at(p)) && p < buffer.size();
    for (bool first = true; s > 0; first = false) {
        const char32_t c = buffer.char_at(s - 1);
        if (!is_completion_separator(c)) {
            --s;
            continue;
        }
        // "don't" is one word; in "don'" before a blank the word ends after the apostrophe.
        const bool apostrophe_inside =
            c == U'\'' && s >= 2 && !is_completion_separator(buffer.char_at(s - 2)) && (!first || at_word);
        if (!apostrophe_inside)
            break;
        --s;
    }
    return {s, p, -1.0};
}

// Reaches further back than the word region, because dots and quotes are not delimiters: at the
// end of "f(foo.bar" the prefix is "foo.bar" while the word is "bar".
text_region completion_prefix_region(TextBuffer& buffer, int64_t p) {
    int64_t s = p;
    while (s > 0 && !is_completion_delimiter(buffer.char_at(s - 1)))
        --s;
    return {s, p, -1.0};
}

void gather_completions(TextBuffer& buffer, const gather_request& request, const SnippetManager* snippets,
                        const completion_loader* files, completion_data* owner, completion_data& out) {
    item_collector collect(out);
    // Marks the typed text as seen, so that the buffer's words do not offer the user what is
    // already there. The other sources do not look at the seen set.
    if (request.commit_on_tab) {
        collect.see(request.full_word);
        collect.see(request.prefix);
    }
    const bool owner_given = owner && !owner->items.empty();
    if (request.owner_required && !owner_given)
        return;
    if (owner_given && !request.snippets_only) {
        for (const completion_item& item : owner->items)
            collect.add(item);
        out.arena.merge(owner->arena);
        // These flags replace the output's own and have to be set before the tests below, which
        // use them to skip snippets, files and words.
        out.flags = owner->flags;
    }
    const substring scope(request.scope.data(), request.scope.size());
    const bool other_sources =
        !request.owner_only && !(out.flags & completion_data_flag::no_snippets_or_files);
    if (request.include_snippets && other_sources) {
        std::vector<const snippet_record*> found;
        if (snippets)
            snippets->find_completion_snippets(request.prefix, scope, found);
        // Equal lengths keep their path order.
        std::stable_sort(found.begin(), found.end(), [](const snippet_record* x, const snippet_record* y) {
            return x->tab_trigger.size() < y->tab_trigger.size();
        });
        for (const snippet_record* record : found) {
            if (record->tab_trigger.empty())
                continue;
            const std::string trigger = utf32_to_utf8(u32_range(record->tab_trigger));
            const std::string& annotation = record->description.empty() ? record->path : record->description;
            completion_item item;
            item.trigger = substring(trigger);
            item.annotation = substring(annotation);
            item.completion = substring(record->content);
            item.kind_name = substring("Snippet");
            item.kind_letter = U's';
            item.kind_id = 8;
            item.format = completion_format::snippet;
            item.source = completion_source::snippet;
            item.flags = completion_item_flag::exact_first;
            // The trigger is also marked as seen, so the same word from the buffer is not listed
            // beside the snippet.
            collect.append(item);
            collect.see(record->tab_trigger);
        }
        if (request.snippets_only)
            return;
    }
    if (other_sources && files) {
        std::vector<completion_entry> entries;
        const std::string prefix = utf32_to_utf8(u32_range(request.prefix));
        files->query(prefix, scope, entries);
        for (const completion_entry& entry : entries) {
            collect.see(to_u32(entry.trigger));
            std::string_view trigger(entry.trigger.begin, entry.trigger.length());
            std::string_view annotation(entry.annotation.begin, entry.annotation.length());
            // A tab in the trigger separates a hint: "foo\tbar" is listed as "foo" with the
            // annotation "bar", unless the entry has an annotation of its own.
            if (const size_t tab = trigger.find('\t'); tab != std::string_view::npos) {
                if (annotation.empty())
                    annotation = trigger.substr(tab + 1);
                trigger = trigger.substr(0, tab);
            }
            size_t dropped = 0;
            // Leading dashes and word separators are taken off the trigger, and the full form
            // becomes the annotation, replacing any other. "--color" is matched as "color" and
            // shows "--color"; the text to insert still comes from the entry's contents.
            while (dropped < trigger.size()) {
                const unsigned char b = static_cast<unsigned char>(trigger[dropped]);
                if (b != '-' && buffer.word_separators.find(char32_t(b)) == std::u32string::npos)
                    break;
                ++dropped;
            }
            if (dropped > 0) {
                annotation = trigger;
                trigger = trigger.substr(dropped);
            }
            completion_item item;
            item.trigger = substring(trigger.data(), trigger.size());
            item.annotation = substring(annotation.data(), annotation.size());
            item.details = entry.details;
            item.completion = entry.contents;
            item.kind_name = entry.kind_text;
            item.kind_letter = entry.letter;
            item.kind_id = entry.kind_id;
            item.format = completion_format::snippet;
            item.source = completion_source::completion_file;
            collect.add(item);
        }
    }
    if (request.include_words && !request.owner_only && !(out.flags & completion_data_flag::no_words)) {
        memory_arena words_arena(16384, 65536);
        std::vector<std::u32string_view> words;
        const int64_t caret = request.carets.empty() ? -1 : request.carets.back();
        buffer.collect_words(request.commit_on_tab ? 4 : 0, caret, words, words_arena);
        std::string trigger;
        for (std::u32string_view word : words) {
            // Skips known words before the cost of converting them. A word that passes has nothing
            // but a trigger, so add still drops it when a plain item has that trigger.
            if (collect.seen(word))
                continue;
            // The buffer is overwritten by the next word, which works because add copies the
            // trigger before it returns.
            assign_utf8(word, trigger);
            completion_item item;
            item.trigger = substring(trigger);
            item.source = completion_source::buffer_word;
            collect.add(item);
        }
    }
}
