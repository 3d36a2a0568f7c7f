// The query parser: "or" binds loosest, "and" (written or implied) tighter, "not" takes one term.
#include "corvane/operations/query/commit_query.h"

#include "core/fs/path.h"
#include "corvane/operations/dates/query_date.h"
#include "corvane/operations/query/query_token.h"

#include <algorithm>
#include <utility>

namespace {

using kind = query_token_kind;

// The empty check is needed because all_of is true for an empty range. Any length passes, so
// abbreviated hashes are accepted.
bool is_hex_digits(const std::string& text) {
    if (text.empty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// An optional minus sign and decimal digits that fit a signed 32-bit integer.
bool parse_query_int(substring text, int32_t& out) {
    const char* c = text.begin;
    const bool negative = c != text.end && *c == '-';
    if (negative)
        ++c;
    // Refuses an empty text and a lone "-".
    if (c == text.end)
        return false;
    int64_t value = 0;
    for (; c != text.end; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + (*c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        // The extra 1 lets 2147483648 through, since "-2147483648" is a valid int32_t.
        if (value > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    // Catches 2147483648 without a minus sign, the one value the loop lets through that does not
    // fit. out is written only on success.
    if (value > INT32_MAX)
        return false;
    out = int32_t(value);
    return true;
}

// Brackets and "not" nest the parser and every operand deepens an and/or chain, and the walks over a
// tree recurse as deep; a bound on the terms keeps a pasted text from exhausting the stack.
constexpr uint32_t max_query_terms = 1000;

// Tells whether a token can be the value of a text, path, file or date key. Hashes, parent counts
// and line ranges are stricter and take only a bare word.
bool is_string(const query_token& token) {
    return token.kind == kind::quoted || token.kind == kind::word;
}

// Recursive descent parser over one query. parse_expression handles "or", parse_and_chain handles
// "and", and parse_term reads a single term, calling parse_expression again for brackets. Errors
// are not thrown: fail records the message and moves the position to the end, so each level sees
// an end token and unwinds. A caller must therefore check error_text() before using the tree. One
// object serves one query, since the flags and the term count are not reset.
class query_parser {
public:
    explicit query_parser(substring text) : begin_(text.begin), current_(text.begin), end_(text.end) {}

    const char* error_text() const { return error_text_; }
    uint64_t error_offset() const { return error_offset_; }

    // Builds the tree from the left: "a or b or c" becomes or(or(a, b), c). With "a b or c", the
    // second word sends left into parse_and_chain, which stops at "or", giving or(and(a, b), c).
    query_node parse_expression(bool inside_brackets) {
        query_node left = parse_term();
        for (;;) {
            const query_token token = peek_token();
            switch (token.kind) {
            case kind::end:
                return left;
            case kind::or_keyword: {
                next_token();
                // The right side takes its whole and-chain before the "or" node is made, so "a or
                // b and c" becomes or(a, and(b, c)).
                query_node right = parse_and_chain(parse_term());
                left = query_node::binary_term(query_node_kind::or_, std::move(left), std::move(right));
                break;
            }
            case kind::line_key:
                // The loop needs no return after a fail: the next peek reads the end token and
                // returns left, which parse_commit_query then discards.
                fail("line: is only valid after file:", token);
                break;
            case kind::from_key:
                fail("from: is only valid after file:", token);
                break;
            case kind::close_bracket:
                // The bracket is only peeked at here; the open_bracket case in parse_term consumes
                // it.
                if (inside_brackets)
                    return left;
                fail("Unexpected close bracket", token);
                break;
            // A term, or "and" before one: an and-chain continues the left side.
            case kind::and_keyword:
            case kind::not_keyword:
            case kind::author_key:
            case kind::commit_key:
            case kind::tree_key:
            case kind::max_parents_key:
            case kind::min_parents_key:
            case kind::path_key:
            case kind::file_key:
            case kind::branch_key:
            case kind::contents_key:
            case kind::before_key:
            case kind::after_key:
            case kind::open_bracket:
            case kind::quoted:
            case kind::word:
                // Nothing is consumed before the call: parse_and_chain itself skips a written
                // "and" or starts on the term.
                left = parse_and_chain(std::move(left));
                break;
            }
        }
    }

private:
    // Reads the token afresh from current_ and moves nothing, so peeking repeatedly is harmless;
    // only next_token and fail change the position.
    query_token peek_token() const { return read_query_token(current_, end_); }

    query_token next_token() {
        query_token token = peek_token();
        current_ = token.end;
        return token;
    }

    // Keeps the first error only, and ends the parse: every later token reads as the end.
    query_node fail(const char* message, const query_token& at) {
        // Keeping the first error matters because callers further up may fail again on the end
        // token, and that message would hide the real cause.
        if (!error_text_) {
            error_text_ = message;
            error_offset_ = uint64_t(at.start - begin_);
        }
        current_ = end_;
        return query_node::invalid();
    }

    // Joins terms from the left, so "a b c" becomes and(and(a, b), c). It returns on a token it
    // cannot use without consuming it, leaving parse_expression to handle or report it.
    query_node parse_and_chain(query_node left) {
        for (;;) {
            const query_token token = peek_token();
            switch (token.kind) {
            case kind::end:
            case kind::or_keyword:
            case kind::line_key:
            case kind::from_key:
            case kind::close_bracket:
                return left;
            case kind::and_keyword:
                // Only the keyword is skipped, so "a and b" and "a b" give the same tree. In "a
                // and and b" the second "and" reaches parse_term and is reported there.
                next_token();
                break;
            // A term right after another: "and" is implied.
            case kind::not_keyword:
            case kind::author_key:
            case kind::commit_key:
            case kind::tree_key:
            case kind::max_parents_key:
            case kind::min_parents_key:
            case kind::path_key:
            case kind::file_key:
            case kind::branch_key:
            case kind::contents_key:
            case kind::before_key:
            case kind::after_key:
            case kind::open_bracket:
            case kind::quoted:
            case kind::word:
                break;
            }
            query_node right = parse_term();
            left = query_node::binary_term(query_node_kind::and_, std::move(left), std::move(right));
        }
    }

    query_node string_term(query_node_kind node_kind) {
        const query_token value = next_token();
        if (!is_string(value))
            return fail("Expected string", value);
        return query_node::text_term(node_kind, value.text);
    }

    query_node hash_term(query_node_kind node_kind, const char* message) {
        const query_token value = next_token();
        if (value.kind != kind::word || !is_hex_digits(value.text))
            return fail(message, value);
        return query_node::text_term(node_kind, value.text);
    }

    query_node parent_count_term(query_node_kind node_kind) {
        const query_token value = next_token();
        int32_t count = 0;
        if (value.kind != kind::word || !parse_query_int(value.text, count))
            return fail("Expected integer", value);
        return query_node::parent_count_term(node_kind, count);
    }

    query_node path_term() {
        const query_token value = next_token();
        if (!is_string(value))
            return fail("Expected string", value);
        std::string text = value.text;
        if (!text.empty() && text.back() == '/')
            text.push_back('*');
        auto pattern = ostrel::path_pattern::parse(from_native_path(text), substring(), false, true);
        if (!pattern)
            return fail("Invalid path pattern", value);
        return query_node::path_term(std::move(pattern));
    }

    query_node date_term(query_node_kind node_kind) {
        const query_token value = next_token();
        if (!is_string(value))
            return fail("Expected string", value);
        ostrel::packed_time time = 0;
        if (!parse_query_date(value.text, time))
            return fail("Bad date format", value);
        return query_node::time_term(node_kind, time);
    }

    query_node branch_term(const query_token& key) {
        // The flags cover the whole query, brackets included. A from: already read is caught here;
        // a from: that follows branch: is caught in file_term, so the pair is refused in either
        // order.
        if (branch_seen_)
            return fail("branch: may only be used once in a query", key);
        if (from_seen_)
            return fail("Can't combine branch: and from: keywords", key);
        branch_seen_ = true;
        return string_term(query_node_kind::branch);
    }

    // file: with its optional "line:a-b" and "from:<commit>" suffixes, in that order.
    query_node file_term(const query_token& key) {
        if (file_seen_)
            return fail("file: may only be used once in a query", key);
        file_seen_ = true;
        const query_token path = next_token();
        if (!is_string(path))
            return fail("Expected string", path);

        bool has_range = false;
        int64_t first_line = 0;
        int64_t end_line = 0;
        if (peek_token().kind == kind::line_key) {
            next_token();
            const query_token range = next_token();
            // The first hyphen splits the range, so the first number cannot be negative: "-5-10"
            // leaves an empty first part and fails. A quoted range is treated as having no hyphen
            // and fails as well.
            const size_t hyphen = range.kind == kind::word ? range.text.find('-') : std::string::npos;
            int32_t first = 0;
            int32_t last = 0;
            if (hyphen == std::string::npos ||
                !parse_query_int(substring(range.text.data(), hyphen), first) ||
                !parse_query_int(
                    substring(range.text.data() + hyphen + 1, range.text.data() + range.text.size()), last))
                return fail("Expected line range", range);
            has_range = true;
            // The first line changes from one-based to zero-based while the last is kept as
            // written: "10-20" is stored as 9 and 20. A start of 0 is stored as 0, the same as a
            // start of 1.
            first_line = first > 0 ? int64_t(first) - 1 : 0;
            end_line = last;
        }

        // Stays at its default value when the query has no from:, and is passed on to the node
        // like that.
        ostrel::object_id from;
        if (peek_token().kind == kind::from_key) {
            from_seen_ = true;
            next_token();
            const query_token commit = next_token();
            if (branch_seen_)
                return fail("Can't combine branch: and from: keywords", commit);
            if (commit.kind != kind::word || !is_hex_digits(commit.text))
                return fail("Expected commit hash", commit);
            // Only a full id names a commit; a shorter prefix means no starting commit.
            from = ostrel::object_id_from_hex(commit.text.data(), commit.text.data() + commit.text.size());
        }

        std::string internal_path = from_native_path(path.text);
        if (has_range)
            return query_node::file_lines_term(std::move(internal_path), first_line, end_line, from);
        return query_node::file_term(std::move(internal_path), from);
    }

    query_node parse_term() {
        const query_token token = next_token();
        // Every term goes through here, nested ones too, so this one count bounds the recursion. A
        // "not" and an open bracket each use one as well: "not (a)" counts three.
        if (++term_count_ > max_query_terms)
            return fail("Query has too many terms", token);
        switch (token.kind) {
        case kind::or_keyword:
        case kind::and_keyword:
            return fail("Unexpected keyword", token);
        case kind::not_keyword: {
            // Takes a single term, so "not a b" means and(not(a), b); brackets are needed to
            // negate more.
            query_node operand = parse_term();
            // A failed or missing operand is passed up bare, so no "not" node is built around an
            // invalid one.
            if (operand.kind == query_node_kind::invalid)
                return operand;
            return query_node::not_term(std::move(operand));
        }
        case kind::author_key:
            return string_term(query_node_kind::author);
        case kind::branch_key:
            return branch_term(token);
        case kind::contents_key:
            return string_term(query_node_kind::contents);
        case kind::commit_key:
            return hash_term(query_node_kind::commit, "Expected commit hash");
        case kind::tree_key:
            return hash_term(query_node_kind::tree, "Expected tree hash");
        case kind::max_parents_key:
            return parent_count_term(query_node_kind::max_parents);
        case kind::min_parents_key:
            return parent_count_term(query_node_kind::min_parents);
        case kind::path_key:
            return path_term();
        case kind::file_key:
            return file_term(token);
        case kind::line_key:
            return fail("line: is only valid after file:", token);
        case kind::from_key:
            return fail("from: is only valid after file:", token);
        case kind::before_key:
            return date_term(query_node_kind::before);
        case kind::after_key:
            return date_term(query_node_kind::after);
        case kind::open_bracket: {
            query_node inner = parse_expression(true);
            // If the inner expression failed, the position is already at the end and this token is
            // the end token. The second fail then changes nothing, as the first message is kept.
            const query_token close = next_token();
            if (close.kind != kind::close_bracket)
                return fail("Expected close bracket", close);
            return inner;
        }
        case kind::close_bracket:
            return fail("Unexpected close bracket", token);
        case kind::quoted:
        case kind::word:
            return query_node::text_term(query_node_kind::text, token.text);
        case kind::end:
            // Records no error, which is how a blank query comes back invalid without a message.
            return query_node::invalid();
        }
        return query_node::invalid();
    }

    // These three point into the caller's text, which must outlive the parser. current_ is the
    // first byte not yet consumed.
    const char* begin_;
    const char* current_;
    const char* end_;
    bool file_seen_ = false;
    bool from_seen_ = false;
    bool branch_seen_ = false;
    uint32_t term_count_ = 0;
    uint64_t error_offset_ = 0;
    // Null means no error so far. It is set from string literals, so the pointer stays valid
    // without a copy.
    const char* error_text_ = nullptr;
};

} // namespace

query_node parse_commit_query(substring text, std::string* error_text_out, uint64_t* error_offset_out) {
    query_parser parser(text);
    query_node tree = parser.parse_expression(false);
    if (!parser.error_text())
        return tree;
    // Either output may be null, and neither is touched when the parse succeeds.
    if (error_text_out)
        *error_text_out = parser.error_text();
    if (error_offset_out)
        *error_offset_out = parser.error_offset();
    // The tree built before the error is dropped, so a caller never gets part of a query.
    return query_node::invalid();
}

int32_t query_term_cost(const query_node& node) {
    switch (node.kind) {
    case query_node_kind::file:
    case query_node_kind::file_lines:
    case query_node_kind::branch:
        return -1;
    case query_node_kind::text:
    case query_node_kind::author:
    case query_node_kind::commit:
    case query_node_kind::tree:
        return 1;
    case query_node_kind::path:
        return 3;
    case query_node_kind::contents:
        return 4;
    case query_node_kind::not_:
        // Reads the operand without a null check: a "not" node must have its left child, and the
        // two-operand kinds below must have both.
        return query_term_cost(*node.left);
    case query_node_kind::and_:
    case query_node_kind::or_:
        // The larger cost hides a cheap operand: a file term (-1) joined with a contents term (4)
        // costs 4 as a whole.
        return std::max(query_term_cost(*node.left), query_term_cost(*node.right));
    case query_node_kind::max_parents:
    case query_node_kind::min_parents:
    case query_node_kind::before:
    case query_node_kind::after:
    case query_node_kind::invalid:
        break; // answered from the commit's record alone
    }
    return 0;
}

// Orders the operands of each node, not a whole chain. For "contents:x author:y path:z" the inner
// pair becomes author, contents with cost 4; the outer node then puts path (3) before that pair,
// giving path, author, contents.
void order_query_terms(query_node& node) {
    if (node.kind == query_node_kind::not_) {
        order_query_terms(*node.left);
        return;
    }
    if (node.kind != query_node_kind::and_ && node.kind != query_node_kind::or_)
        return;
    order_query_terms(*node.left);
    order_query_terms(*node.right);
    // Strictly greater, so operands of equal cost keep the order in which they were written.
    if (query_term_cost(*node.left) > query_term_cost(*node.right))
        std::swap(node.left, node.right);
}
