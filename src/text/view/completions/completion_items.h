// Completions: what one is, where they come from (the owner, snippets, completion files and the
// buffer's words, in that order), how typed text splits into parts matched against a trigger,
// and what inserting one does to the text.
#pragma once

#include "core/memory/memory_arena.h"
#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "core/text/unicode.h"
#include "text/storage/records/text_region.h"
#include "text/view/completions/completion_parts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class MetaInfoManager;
class SnippetManager;
class TextBuffer;
class TextBufferView;
class completion_loader;
class control;
struct edit_position;

namespace completion_format {
inline constexpr uint8_t text = 0;
inline constexpr uint8_t snippet = 1;
inline constexpr uint8_t command = 2;
} // namespace completion_format

namespace completion_source {
// 0 to 2 come from the control's owner; 1 marks the owner's words, treated as buffer words.
inline constexpr uint8_t owner = 0;
inline constexpr uint8_t owner_word = 1;
inline constexpr uint8_t owner_other = 2;
inline constexpr uint8_t buffer_word = 3;
inline constexpr uint8_t completion_file = 4;
inline constexpr uint8_t snippet = 5;
} // namespace completion_source

namespace completion_item_flag {
inline constexpr uint8_t keep_prefix = 0x01;
inline constexpr uint8_t exact_first = 0x02;
} // namespace completion_item_flag

namespace completion_data_flag {
inline constexpr uint32_t no_words = 0x08;
inline constexpr uint32_t no_snippets_or_files = 0x10;
inline constexpr uint32_t ask_on_change = 0x20;
inline constexpr uint32_t tall = 0x40;
} // namespace completion_data_flag

// The texts are UTF-8 views into the arena of the completion_data that holds the item.
struct completion_item {
    substring trigger;
    substring annotation;
    substring details;
    // Empty: the trigger is inserted.
    substring completion;
    // Empty: the kind id's name.
    substring kind_name;
    uint32_t kind_letter = 0;
    uint8_t kind_id = 0;
    uint8_t format = completion_format::text;
    uint8_t source = completion_source::owner;
    uint8_t flags = 0;
    float priority = 0;
};

struct completion_data {
    std::vector<completion_item> items;
    memory_arena arena{4096, 65536};
    uint32_t flags = 0;
};

// Plain: inserting it puts its trigger in as text. Bare: plain and nothing but a trigger.
bool is_plain_completion(const completion_item& item);
bool is_bare_completion(const completion_item& item);

// 0 (outside the text), tab, line feed, blank and brackets.
bool is_completion_delimiter(char32_t c);
// The word being typed at p, an apostrophe inside it included.
text_region completion_word_region(TextBuffer& buffer, int64_t p);
// The run of non-delimiters that ends at p.
text_region completion_prefix_region(TextBuffer& buffer, int64_t p);

struct gather_request {
    // The carets of every selection; words are weighed around the last.
    std::vector<int64_t> carets;
    std::u32string prefix;
    std::u32string full_word;
    // The scope name at the word start.
    std::string scope;
    bool include_snippets = true;
    bool snippets_only = false;
    bool owner_only = false;
    bool owner_required = false;
    // auto_complete_commit_on_tab and auto_complete_include_words.
    bool commit_on_tab = false;
    bool include_words = true;
};

// Appends to out the completions of the four sources, de-duplicating plain ones.
void gather_completions(TextBuffer& buffer, const gather_request& request, const SnippetManager* snippets,
                        const completion_loader* files, completion_data* owner, completion_data& out);

// Replaces the typed part at every caret with the completion: text, a snippet or a command run
// on the control (or its ancestors).
void apply_completion(const SP<TextBufferView>& view, const MetaInfoManager* meta, control* text_control,
                      const std::u32string& trigger, uint8_t format, const std::u32string& completion,
                      bool must_insert, bool keep_prefix,
                      const std::optional<edit_position>& query_change_id);
