// A text as the diff, merge and blame views show it: decoded into code points, split into lines
// and cut into tokens by a syntax, with the diff scopes added where the views colour it.
#pragma once

#include "core/diff/char_diff.h"
#include "core/memory/ref_counted.h"
#include "core/text/character_encoding.h"
#include "corvane/lexed/text/lexed_text.h"
#include "corvane/operations/commands/decoded_line_endings.h"
#include "ostrel/content/text_stats.h"
#include "text/storage/lexing/syntax_lexer.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One token, copied from the lexer's runs: code points [begin, end) of its file's text and a
// scope path.
struct lexed_token {
    const lexed_text* text = nullptr;
    uint32_t begin = 0;
    uint32_t end = 0;
    const scope_name* scope = nullptr;
    // Carried unchanged from the lexer: the state at the start of a line, on its first run.
    const lexer_state* state = nullptr;
    uint16_t flags = 0; // the run's branch flag, and 0x100 on the first run of a lexed line

    size_t size() const { return size_t(end - begin); }
    // The token's last code point is a line feed.
    bool ends_line() const { return end > begin && text->at(end - 1) == U'\n'; }
};

// The tokens as the token storage takes them, already lexed: their code points widened one after
// another into scratch, which the runs point into.
std::vector<token_run> widened_runs(const std::vector<lexed_token>& tokens, std::vector<char32_t>& scratch);

// A file's tokens, kept packed: a text of tens of megabytes has millions of them, and a lexed_token
// takes 40 bytes. The tokens cover the text without gaps, each beginning where the one before
// ends, so a token keeps only its first code point (an offset into the text set with rebase) and
// one word with its scope's number in a table of the distinct scope paths and its flags; the
// line-start states sit in a table of their own, numbered the same way. Each token reads back as a
// lexed_token by value.
class lexed_token_list {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = lexed_token;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = lexed_token;

        iterator() = default;
        iterator(const lexed_token_list* list, size_t at) : list_(list), at_(at) {}
        lexed_token operator*() const { return (*list_)[at_]; }
        lexed_token operator[](difference_type n) const { return (*list_)[size_t(difference_type(at_) + n)]; }
        iterator& operator++() { return ++at_, *this; }
        iterator operator++(int) { return {list_, at_++}; }
        iterator& operator--() { return --at_, *this; }
        iterator operator--(int) { return {list_, at_--}; }
        iterator& operator+=(difference_type n) { return at_ = size_t(difference_type(at_) + n), *this; }
        iterator& operator-=(difference_type n) { return *this += -n; }
        iterator operator+(difference_type n) const { return iterator(*this) += n; }
        friend iterator operator+(difference_type n, iterator it) { return it += n; }
        iterator operator-(difference_type n) const { return iterator(*this) -= n; }
        difference_type operator-(const iterator& other) const {
            return difference_type(at_) - difference_type(other.at_);
        }
        bool operator==(const iterator& other) const { return at_ == other.at_; }
        auto operator<=>(const iterator& other) const { return at_ <=> other.at_; }

    private:
        const lexed_token_list* list_ = nullptr;
        size_t at_ = 0;
    };

    // The text every token's code points lie in; its size must stay below 2^32 code points.
    void rebase(const lexed_text* text) { text_ = text; }

    size_t size() const { return tokens_.size(); }
    bool empty() const { return tokens_.empty(); }
    lexed_token operator[](size_t at) const;
    lexed_token back() const { return (*this)[tokens_.size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, tokens_.size()}; }

    // The token's code points must lie in the text and begin where the last token ends.
    // std::bad_alloc when the list would hold more distinct scope paths than a token can name.
    void push_back(const lexed_token& token);
    // Replaces token `at`'s scope, state and flags; its code points stay.
    void set(size_t at, const lexed_token& token);
    // Keeps the first `count` tokens (never grows the list).
    void truncate(size_t count);
    void clear();
    void reserve(size_t count) { tokens_.reserve(count); }
    void shrink_to_fit();

private:
    struct packed_token {
        uint32_t begin = 0;
        uint32_t word = 0; // scope slot << flag_bits | lexed_token::flags | has_state
    };
    static constexpr uint32_t flag_bits = 10;
    static constexpr uint32_t flag_mask = (1u << flag_bits) - 1;
    static constexpr uint32_t has_state = 0x200; // above the flags' 0x1FF
    static constexpr uint32_t scope_slot_limit = 1u << (32 - flag_bits);
    // A token that carries a line-start state: its index, and the state's slot in states_.
    struct state_entry {
        uint32_t token = 0;
        uint32_t slot = 0;
    };

    uint32_t scope_slot(const scope_name* scope);
    uint32_t state_slot(const lexer_state* state);
    uint32_t packed_word(const lexed_token& token);
    const lexer_state* state_of(size_t at) const;

    const lexed_text* text_ = nullptr;
    std::vector<packed_token> tokens_;
    uint32_t end_ = 0; // where the last token ends
    // The distinct scope paths; slot 0 is none.
    std::vector<const scope_name*> scopes_{nullptr};
    std::unordered_map<const scope_name*, uint32_t> scope_slots_{{nullptr, 0}};
    // The tokens that carry a line-start state, ascending, and the distinct states.
    std::vector<state_entry> state_entries_;
    std::vector<const lexer_state*> states_;
    std::unordered_map<const lexer_state*, uint32_t> state_slots_;
};

// A line's tokens: [first_token, end_token) of the file's token list. A text of tens of megabytes
// has a million lines, and token numbers fit 32 bits as the list's own state entries keep them.
struct lexed_line {
    uint32_t first_token = 0;
    uint32_t end_token = 0;
};

struct lexed_file {
    // The code points; always ends with a line feed and then a 0 that belongs to no line.
    std::shared_ptr<lexed_text> text;
    lexed_token_list tokens;
    // One per line; a line ends after its line feed.
    std::vector<lexed_line> lines;
    // The text was empty or did not end with a line feed, so one was appended.
    bool newline_added = false;
    decoded_line_endings newline_mode = decoded_line_endings::kept;
    uint64_t byte_size = 0; // as read, before any CR removal or conversion
    character_encoding encoding = encoding_undefined;
    ostrel::text_stats text_stats;
    SP<Syntax> syntax;
    // Why the bytes could not be had (the text is then empty): the read's own message, which a
    // view shows instead of an empty file. Empty when the read succeeded.
    std::string read_failure;
    bool over_size_limit = false; // the read refused the file for its size

    // Code points of lines [first, end) (clamped to the file), as offsets into text; equal when
    // there are none.
    std::pair<uint64_t, uint64_t> line_range_text(uint64_t first, uint64_t end) const;
    // Lines [start, start + count) as the character comparison reads them: without a line feed
    // that lexing appended. The range lies in text, or in scratch when text is narrow.
    code_point_range compared_text(uint64_t start, uint64_t count, std::vector<char32_t>& scratch) const;
};
