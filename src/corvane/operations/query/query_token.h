// The tokens of a commit search query.
#pragma once

#include <cstdint>
#include <string>

enum class query_token_kind : uint32_t {
    end = 0,
    or_keyword = 1,
    and_keyword = 2,
    not_keyword = 3,
    author_key = 4,
    commit_key = 5,
    tree_key = 6,
    max_parents_key = 7,
    min_parents_key = 8,
    path_key = 9,
    file_key = 10,
    branch_key = 11,
    line_key = 12,
    from_key = 13,
    contents_key = 14, // "contents:" or "content:"
    before_key = 15,
    after_key = 16,
    open_bracket = 17,
    close_bracket = 18,
    quoted = 19,
    word = 20,
};

struct query_token {
    query_token_kind kind = query_token_kind::end;
    // The token's first byte and one past its last; both at the end of the text for the end token.
    const char* start = nullptr;
    const char* end = nullptr;
    // quoted: the content with its escapes resolved; word: the bytes as typed; else empty.
    std::string text;
};

// The token at position (blanks skipped first) in a text that ends at end.
query_token read_query_token(const char* position, const char* end);
