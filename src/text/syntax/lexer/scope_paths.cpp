// Scope paths are cut at blanks counted from either end and interned again.
#include "text/syntax/lexer/scope_paths.h"

#include <string>

namespace {

// Lets the functions below treat a null path as an empty one.
substring text_of(const scope_name* path) {
    return path == nullptr ? substring("", size_t{0}) : path->text();
}

// The offset just after the n-th blank (n from 1), or npos.
size_t after_blank(substring text, uint32_t n) {
    // For "a b ", n = 1 gives 2 and n = 2 gives 4. Zero finds nothing, so callers handle it
    // themselves.
    uint32_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ' && ++seen == n)
            return i + 1;
    }
    return std::string::npos;
}

} // namespace

// Each scope is followed by a blank, so the blanks count the scopes: "a b " has 2.
uint32_t scope_path_count(const scope_name* path) {
    return path == nullptr ? 0 : static_cast<uint32_t>(path->text().count(' '));
}

const scope_name* scope_path_append(scope_name_table& table, const scope_name* path, substring scope) {
    if (scope.empty())
        return path != nullptr ? path : table.intern(substring("", size_t{0}));
    std::string text = text_of(path).to_string();
    text.append(scope.begin, scope.size());
    text.push_back(' ');
    return table.intern(text);
}

const scope_name* scope_path_concat(scope_name_table& table, const scope_name* a, const scope_name* b) {
    if (a == nullptr || a->length == 0)
        return b != nullptr ? b : a;
    if (b == nullptr || b->length == 0)
        return a;
    // No separator is needed, as a path built by appending already ends in a blank.
    return table.intern(a->text().to_string() + b->text().to_string());
}

// Keeps scopes 0 to k: "a b c " with k = 1 gives "a b ". A k past the last scope gives the empty
// path, not the whole one.
const scope_name* scope_path_prefix(scope_name_table& table, const scope_name* path, int32_t k) {
    const substring text = text_of(path);
    const size_t end = k < 0 ? std::string::npos : after_blank(text, static_cast<uint32_t>(k) + 1);
    if (end == std::string::npos)
        return table.intern(substring("", size_t{0}));
    return table.intern(substring(text.begin, end));
}

// Drops b scopes starting at index a, or all from a on when b is negative: "a b c d " with a = 1
// and b = 2 gives "a d ".
const scope_name* scope_path_remove(scope_name_table& table, const scope_name* path, int32_t a, int32_t b) {
    const substring text = text_of(path);
    const uint32_t count = scope_path_count(path);
    if (a < 0 || static_cast<uint32_t>(a) > count)
        return path;
    const size_t head = a == 0 ? 0 : after_blank(text, static_cast<uint32_t>(a));
    std::string out(text.begin, head);
    if (b >= 0) {
        const uint32_t skip = static_cast<uint32_t>(a) + static_cast<uint32_t>(b);
        const size_t tail = skip == 0 ? 0 : after_blank(text, skip);
        // When the cut reaches past the last scope, only the head remains.
        if (tail != std::string::npos)
            out.append(text.begin + tail, text.end);
    }
    return table.intern(out);
}

// Drops the last k scopes: with 3 scopes and k = 1, the prefix index is 1, which keeps two. A
// negative k clears the path.
const scope_name* scope_path_clear(scope_name_table& table, const scope_name* path, int32_t k) {
    const uint32_t count = scope_path_count(path);
    if (k == 0)
        return path;
    if (k < 0 || static_cast<uint32_t>(k) >= count)
        return table.intern(substring("", size_t{0}));
    return scope_path_prefix(table, path, static_cast<int32_t>(count) - k - 1);
}
