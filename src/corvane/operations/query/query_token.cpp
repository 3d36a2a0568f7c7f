// Splitting a query into tokens: keys end in a colon, quotes group blanks, brackets stand alone.
#include "corvane/operations/query/query_token.h"

#include "core/text/substring.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An opening bracket or a quote inside a word does not end it: "a(b)" reads as the word "a(b" and
// then a closing bracket.
bool ends_word(char c) {
    return is_blank(c) || c == ')';
}

struct keyword {
    const char* spelling;
    query_token_kind kind;
};

constexpr keyword keys[] = {
    {"author:", query_token_kind::author_key},
    {"commit:", query_token_kind::commit_key},
    {"tree:", query_token_kind::tree_key},
    {"max-parents:", query_token_kind::max_parents_key},
    {"min-parents:", query_token_kind::min_parents_key},
    {"path:", query_token_kind::path_key},
    {"file:", query_token_kind::file_key},
    {"branch:", query_token_kind::branch_key},
    {"line:", query_token_kind::line_key},
    {"from:", query_token_kind::from_key},
    {"contents:", query_token_kind::contents_key},
    {"content:", query_token_kind::contents_key},
    {"before:", query_token_kind::before_key},
    {"after:", query_token_kind::after_key},
};

constexpr keyword operators[] = {
    {"or", query_token_kind::or_keyword},
    {"and", query_token_kind::and_keyword},
    {"not", query_token_kind::not_keyword},
};

// The kind word doubles as "not found", so no table entry may map to it.
template <size_t count>
query_token_kind find_keyword(const keyword (&table)[count], substring text) {
    for (const keyword& candidate : table)
        if (text == substring(candidate.spelling))
            return candidate.kind;
    return query_token_kind::word;
}

query_token quoted_token(const char* start, const char* end) {
    query_token token{query_token_kind::quoted, start, end, {}};
    const char* c = start + 1;
    while (c != end && *c != '"') {
        // A backslash makes the next character literal and is never kept itself.
        if (*c == '\\') {
            // The escaped character skips the loop's quote test, so "a\"b" in quotes yields a"b. A
            // backslash that ends the text is dropped.
            ++c;
            if (c == end)
                break;
        }
        token.text.push_back(*c++);
    }
    // An unclosed quote runs to the end of the text and is still a quoted token.
    token.end = c == end ? end : c + 1;
    return token;
}

query_token word_token(const char* start, const char* end) {
    const char* c = start;
    while (c != end && !ends_word(*c) && *c != ':')
        ++c;
    // Only the first colon can end a key.
    if (c != end && *c == ':') {
        const char* after_colon = c + 1;
        const char* rest = after_colon;
        // This only looks ahead. The key token still ends at its colon, so "author: bob" gives a
        // 7-byte key and the next read skips the blank. A closing bracket counts as something
        // after the key.
        while (rest != end && is_blank(*rest))
            ++rest;
        // A key with nothing after it is an ordinary word, so "author:" alone searches for itself.
        if (rest != end) {
            const query_token_kind kind = find_keyword(keys, substring(start, after_colon));
            if (kind != query_token_kind::word)
                return {kind, start, after_colon, {}};
        }
        // An unknown key stays joined to what follows, later colons included: "fix:a:b" is one
        // word.
        c = after_colon;
        while (c != end && !ends_word(*c))
            ++c;
        return {query_token_kind::word, start, c, std::string(start, c)};
    }
    // The whole word must match, so "order" is not read as "or".
    const query_token_kind kind = find_keyword(operators, substring(start, c));
    if (kind != query_token_kind::word)
        return {kind, start, c, {}};
    return {query_token_kind::word, start, c, std::string(start, c)};
}

} // namespace

// Passing a token's end back in as position reads the next one. At the end of the text, every
// further call returns the end token again.
query_token read_query_token(const char* position, const char* end) {
    while (position != end && is_blank(*position))
        ++position;
    if (position == end)
        return {query_token_kind::end, end, end, {}};
    if (*position == '"')
        return quoted_token(position, end);
    if (*position == '(')
        return {query_token_kind::open_bracket, position, position + 1, {}};
    if (*position == ')')
        return {query_token_kind::close_bracket, position, position + 1, {}};
    // Neither a blank nor a closing bracket can be first here, so the word takes at least one byte
    // and a loop over tokens advances.
    return word_token(position, end);
}
