// Scanning and copying operations over settings text.
#include "core/json/json_layout.h"

#include "core/text/inline_buffer.h"

#include <vector>

namespace {

// Scans and copies JSON text as raw bytes, without building values: a function takes a range, and
// the position it returns is where the caller starts the next one. json_text_skip_value drives the
// space, string and scalar scanners from an explicit state machine. The irregular flag is set here
// but not cleared, so a caller sets it to 0 first and can gather the result of several calls. The
// copying functions append to the output, putting the layout's line break in place of the
// source's, and indent_line inspects the tail of that output to decide what to add.
bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

// Length of the line break at p: a pair of two different break bytes counts as one break.
std::size_t line_break_length(const char* p, const char* end) {
    // The two bytes must differ, so "\n\n" stays two breaks while "\r\n" is one; "\r\n\n" measures
    // 2, then 1.
    if (p + 1 < end && is_line_break(p[1]) && p[1] != p[0])
        return 2;
    return 1;
}

// Stops on the break without consuming it, so the caller decides whether to skip, convert or keep
// it; without a break the result is end.
const char* find_line_end(const char* p, const char* end) {
    while (p < end && !is_line_break(*p))
        ++p;
    return p;
}

// The first "*/" at or after p, or null.
const char* find_block_close(const char* p, const char* end) {
    // The marker takes two bytes, so the last position is not tried and p[1] stays inside the
    // range.
    for (; p + 1 < end; ++p)
        if (p[0] == '*' && p[1] == '/')
            return p;
    return nullptr;
}

bool is_delimiter(char c) {
    switch (c) {
    case '/':
    case '"':
    case '[':
    case ']':
    case '{':
    case '}':
    case ',':
    case ':':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

} // namespace

const char* json_text_skip_space(substring range, std::uint8_t& irregular) {
    const char* p = range.begin;
    const char* end = range.end;
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++p;
            continue;
        }
        if (c != '/')
            return p;
        // A slash outside a string is treated as a comment whatever follows it, so a lone one sets
        // the flag too.
        irregular = 1;
        if (p + 1 == end)
            return end;
        if (p[1] == '*') {
            const char* close = find_block_close(p + 2, end);
            if (!close)
                return end;
            p = close + 2;
        } else {
            // The break itself is left for the next round, which passes it as white space.
            p = find_line_end(p + 1, end);
        }
    }
    return end;
}

// Expects range.begin on the opening quote and steps over it unchecked. A literal that is not
// closed takes the rest of the range.
const char* json_text_skip_string(substring range) {
    const char* p = range.begin + 1;
    while (p < range.end) {
        if (*p == '\\') {
            // The byte after a backslash is skipped unseen, so in "a\"b" the inner quote does not
            // end the string, and "\\" ends at its last quote.
            p += 2;
            continue;
        }
        if (*p == '"')
            return p + 1;
        ++p;
    }
    return range.end;
}

const char* json_text_skip_scalar(substring range) {
    if (range.begin >= range.end)
        return range.end;
    // The first byte is taken even when it is a delimiter. json_text_skip_value relies on this to
    // move forward on text such as [,].
    const char* p = range.begin + 1;
    while (p < range.end && !is_delimiter(*p))
        ++p;
    return p;
}

// Iterative so that deeply nested text cannot exhaust the stack; it follows the nesting rules of
// the recursive description exactly.
const char* json_text_skip_value(substring range, std::uint8_t& irregular) {
    const char* p = range.begin;
    const char* end = range.end;
    auto space = [&](const char* from) { return json_text_skip_space(substring(from, end), irregular); };
    // The last entry tells after_value which loop to resume; an empty stack means the outermost
    // value is complete.
    std::vector<char> open; // '[' or '{' of each container entered
    enum { at_value, after_value, array_loop, object_loop } state = at_value;
    for (;;) {
        switch (state) {
        // The value must begin exactly at p. The container loops skip space before coming here,
        // but for the outermost value that is up to the caller.
        case at_value:
            if (p < end && (*p == '[' || *p == '{')) {
                open.push_back(*p);
                state = *p == '[' ? array_loop : object_loop;
                ++p;
                continue;
            }
            p = (p < end && *p == '"') ? json_text_skip_string(substring(p, end))
                                       : json_text_skip_scalar(substring(p, end));
            state = after_value;
            continue;
        case after_value:
            // Returns directly behind the value, so space or comments after it are neither skipped
            // nor flagged.
            if (open.empty())
                return p;
            p = space(p);
            if (p >= end) {
                // Text ends inside a container: every enclosing level stops at the end too.
                irregular = 1;
                return end;
            }
            if (*p == ',')
                ++p;
            // The closing bracket is not examined here: the loop state sees it next, which also
            // lets a trailing comma as in [1,] pass.
            state = open.back() == '[' ? array_loop : object_loop;
            continue;
        case array_loop:
            if (p < end)
                p = space(p);
            if (p >= end || *p == ']') {
                open.pop_back();
                // The bracket is consumed only if there is one; at the end of the text p must not
                // move further.
                p = p < end ? p + 1 : end;
                state = after_value;
                continue;
            }
            state = at_value;
            continue;
        case object_loop:
            if (p < end)
                p = space(p);
            if (p >= end) {
                open.pop_back();
                state = after_value;
                continue;
            }
            if (*p == '}') {
                open.pop_back();
                ++p;
                state = after_value;
                continue;
            }
            // Anything but a key or a closing brace is dropped byte by byte until one turns up, so
            // {x"a":1} still finds the key.
            if (*p != '"') {
                irregular = 1;
                ++p;
                continue;
            }
            p = space(json_text_skip_string(substring(p, end)));
            if (p < end) {
                // A missing colon is flagged but not fatal: in {"a" 1} the 1 is still scanned as
                // the value of the key.
                if (*p == ':')
                    ++p;
                else
                    irregular = 1;
                p = space(p);
            }
            if (p >= end) {
                irregular = 1;
                open.pop_back();
                state = after_value;
                continue;
            }
            state = at_value;
            continue;
        }
    }
}

const char* json_text_copy_layout(substring range, inline_buffer& out, const json_layout& layout) {
    const char* p = range.begin;
    const char* end = range.end;
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t') {
            out.push_back(c);
            ++p;
        } else if (is_line_break(c)) {
            // A two-byte break must be passed as a whole, or a CR LF would come out as two line
            // breaks.
            out.append(layout.line_break);
            p += line_break_length(p, end);
        } else if (c != '/') {
            return p;
        } else if (p + 1 == end) {
            out.append(substring("//"));
            return end;
        } else if (p[1] == '*') {
            // Block comments are copied byte for byte, so breaks inside them keep their form; one
            // that is not closed is copied up to the end.
            const char* close = find_block_close(p + 2, end);
            const char* stop = close ? close + 2 : end;
            out.append(substring(p, stop));
            p = stop;
        } else {
            // Any other slash starts a line comment; a lone one is made into a proper "//".
            out.append(substring("//"));
            // Leaves out the one or two slashes already written as "//", so "/ note" becomes "//
            // note".
            const char* text = p[1] == '/' ? p + 2 : p + 1;
            const char* line_end = find_line_end(text, end);
            out.append(substring(text, line_end));
            // A comment cut off by the end of the text still needs a break, or whatever is
            // appended next would become part of it.
            if (line_end == end) {
                out.append(layout.line_break);
                return end;
            }
            p = line_end;
        }
    }
    return end;
}

// The returned break is not written to the output, so the caller still has to copy it. If the
// range ends first, a break is added to keep later output out of the comment.
const char* json_text_comment_line(substring range, inline_buffer& out, const json_layout& layout) {
    const char* line_end = find_line_end(range.begin, range.end);
    out.append(substring("//"));
    out.append(substring(range.begin, line_end));
    if (line_end == range.end)
        out.append(layout.line_break);
    return line_end;
}

void json_text_copy_lines(substring text, inline_buffer& out, const json_layout& layout) {
    // This is an estimate: turning one-byte breaks into two-byte ones makes the result longer than
    // the text.
    out.reserve(out.size() + text.length());
    const char* p = text.begin;
    while (p < text.end) {
        if (is_line_break(*p)) {
            out.append(layout.line_break);
            p += line_break_length(p, text.end);
        } else {
            out.push_back(*p++);
        }
    }
}

void json_text_comment_block(substring text, inline_buffer& out, const json_layout& layout) {
    out.append(substring("/*"));
    const char* p = text.begin;
    const char* run = p;
    // Copy runs between the "*/" markers, breaking each marker apart so the comment cannot close early.
    while (const char* close = find_block_close(p, text.end)) {
        json_text_copy_lines(substring(run, close + 1), out, layout);
        out.push_back(' ');
        p = run = close + 1;
    }
    json_text_copy_lines(substring(run, text.end), out, layout);
    out.append(substring("*/"));
}

void json_layout::write_indent(inline_buffer& out) const {
    if (use_tabs) {
        for (std::int32_t i = 0; i < level; ++i)
            out.push_back('\t');
        return;
    }
    // The product is formed in 64 bits because level times indent_width can exceed 32; a level of
    // zero or less writes nothing.
    for (std::int64_t i = 0; i < std::int64_t(level) * indent_width; ++i)
        out.push_back(' ');
}

void json_layout::indent_line(inline_buffer& out) const {
    const char indent_byte = use_tabs ? '\t' : ' ';
    const std::int64_t target = use_tabs ? level : std::int64_t(level) * indent_width;
    const char* begin = out.data();
    const char* line = begin + out.size();
    // Finds the start of the last line. With no break in the output that is its first byte, so an
    // empty output is padded without a leading line break.
    while (line > begin && !is_line_break(line[-1]))
        --line;
    const std::int64_t line_length = begin + out.size() - line;
    // With level 2 and width 4 the target is 8: a last line of 4 spaces gets 4 more, while 12
    // spaces, or a tab among them, lead to a new line.
    bool only_indent = line_length <= target;
    for (const char* q = line; only_indent && q < begin + out.size(); ++q)
        only_indent = *q == indent_byte;
    if (only_indent) {
        // Counts from the saved length rather than from the pointers, which appending may
        // invalidate if the buffer moves.
        for (std::int64_t i = line_length; i < target; ++i)
            out.push_back(indent_byte);
        return;
    }
    out.append(line_break);
    write_indent(out);
}
