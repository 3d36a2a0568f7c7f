// The rewrite walks the old text and the new value together: containers are merged element by
// element and member by member, so that only the values themselves are written anew.
#include "ui/resources/settings/update_json_text.h"

#include "core/json/json_layout.h"
#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"
#include "ui/controls/text/indentation.h"

#include <map>
#include <string>
#include <string_view>

namespace {

bool is_line_break(char c) {
    return c == '\r' || c == '\n';
}

// Blanks and tabs dropped from the end.
substring trimmed(const char* begin, const char* end) {
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
    return substring(begin, end);
}

// The space before a closing bracket, trimmed, except that blanks after its last line break are the
// user's indentation of the bracket and stay: re-indenting it from the guessed layout would move the
// bracket on every save as the guess shifts.
substring before_closing_bracket(const char* begin, const char* end) {
    const substring cut = trimmed(begin, end);
    if (cut.end != end && cut.end > begin && is_line_break(cut.end[-1]))
        return substring(begin, end);
    return cut;
}

// The most frequent kind of line break: lone LF, CR LF, lone CR, LF CR, ties in that order. A text
// without any takes the platform's own.
substring choose_line_break(substring text) {
    std::int64_t lf = 0, cr = 0, cr_lf = 0, lf_cr = 0;
    for (const char* p = text.begin; p < text.end; ++p) {
        if (!is_line_break(*p))
            continue;
        if (*p == '\n')
            ++lf;
        else
            ++cr;
        if (p + 1 < text.end && is_line_break(p[1]) && p[1] != *p) {
            (*p == '\r' ? cr_lf : lf_cr) += 1;
            (p[1] == '\n' ? lf : cr) += 1;
            ++p; // the byte that completes a pair starts no other
        }
    }
    const std::int64_t lone_lf = lf - cr_lf - lf_cr;
    const std::int64_t lone_cr = cr - cr_lf - lf_cr;
    if (lone_lf + cr_lf + lone_cr + lf_cr == 0)
        return substring("\n");
    substring best("\n");
    std::int64_t best_count = lone_lf;
    const std::pair<std::int64_t, const char*> others[] = {{cr_lf, "\r\n"}, {lone_cr, "\r"}, {lf_cr, "\n\r"}};
    for (const auto& [count, text_form] : others)
        if (count > best_count) {
            best_count = count;
            best = substring(text_form);
        }
    return best;
}

json_layout choose_layout(substring text) {
    json_layout layout;
    bool use_tabs = true;
    std::uint32_t width = 4;
    // Tabs win ties: the editor's own preference.
    if (guess_indentation(text, use_tabs, width, true, std::nullopt)) {
        layout.use_tabs = use_tabs;
        layout.indent_width = static_cast<std::int32_t>(width);
    }
    layout.line_break = choose_line_break(text);
    return layout;
}

json_layout deeper(json_layout layout) {
    ++layout.level;
    return layout;
}

class json_text_merge {
public:
    json_text_merge(substring text, inline_buffer& out) : text_(text), out_(out) {}

    // Writes v over the old value at a; returns the position just after the old value.
    const char* merge(const value& v, const char* a, const json_layout& layout) {
        const char* f = copy_trivia(a, layout);
        if (f == end()) {
            write(v, layout);
            return end();
        }
        if (*f == '[' && v.is_array())
            return merge_array(v, f, layout);
        if (*f == '{' && v.is_object())
            return merge_object(v, f, layout);
        if (*f == '[' || *f == '{') {
            std::uint8_t commented = 0;
            const char* e = json_text_skip_value(rest(f), commented);
            // Comments in the old container are kept, with the container, as one comment.
            if (commented) {
                json_text_comment_block(substring(f, e), out_, layout);
                out_.append(layout.line_break);
            }
            write(v, layout);
            return e;
        }
        write(v, layout);
        return *f == '"' ? json_text_skip_string(rest(f)) : json_text_skip_scalar(rest(f));
    }

    const char* end() const { return text_.end; }
    substring rest(const char* p) const { return substring(p, text_.end); }

    // Copies white space and comments from p. Trivia that runs to the end of the text may leave the
    // output inside a comment, which would swallow everything written after it: it is closed.
    const char* copy_trivia(const char* p, const json_layout& layout) {
        const char* r = json_text_copy_layout(rest(p), out_, layout);
        if (r == end())
            close_open_comment(rest(p), layout);
        return r;
    }

    // Closes a block comment that the copied trivia left open, and ends the line of a comment made
    // from a lone '/' at the very end.
    void close_open_comment(substring trivia, const json_layout& layout) {
        const char* q = trivia.begin;
        while (q < trivia.end) {
            if (*q != '/') {
                ++q;
                continue;
            }
            if (q + 1 == trivia.end) {
                out_.append(layout.line_break);
                return;
            }
            if (q[1] == '*') {
                const char* close = substring(q + 2, trivia.end).find(substring("*/"));
                if (!close) {
                    out_.append(substring("*/"));
                    return;
                }
                q = close + 2;
                continue;
            }
            while (q < trivia.end && !is_line_break(*q))
                ++q;
        }
    }

private:
    void write(const value& v, const json_layout& layout) {
        v.write_json_pretty(out_, layout.level, layout.line_break, true);
    }

    const char* merge_array(const value& v, const char* f, const json_layout& layout) {
        const value::array& elements = v.elements();
        const json_layout inner = deeper(layout);
        out_.push_back('[');
        ++f;
        std::size_t i = 0;
        bool closed = false;
        while (f != end()) {
            std::uint8_t commented = 0;
            const char* r = json_text_skip_space(rest(f), commented);
            if (r == end()) {
                // No closing bracket: keep the trailing comments.
                json_text_copy_lines(trimmed(f, end()), out_, layout);
                close_open_comment(substring(f, end()), layout);
                if (!is_line_break(end()[-1]))
                    out_.append(layout.line_break);
                f = end();
                break;
            }
            if (*r == ']') {
                out_.append(before_closing_bracket(f, r));
                f = r;
                closed = true;
                break;
            }
            if (i < elements.size()) {
                out_.append(substring(f, r));
                const char* after = merge(elements[i], r, inner);
                const char* p = json_text_skip_space(rest(after), commented);
                ++i;
                const bool last = i == elements.size();
                if (last && p == end()) {
                    json_text_copy_lines(trimmed(after, end()), out_, layout);
                    close_open_comment(substring(after, end()), layout);
                    out_.append(layout.line_break);
                    f = end();
                } else if (last && *p == ']') {
                    json_text_copy_lines(before_closing_bracket(after, p), out_, layout);
                    f = p;
                } else {
                    out_.push_back(',');
                    json_text_copy_lines(trimmed(after, p), out_, layout);
                    if (p == end()) {
                        close_open_comment(substring(after, end()), layout);
                        out_.append(layout.line_break);
                        f = end();
                    } else {
                        f = *p == ',' ? p + 1 : p;
                    }
                }
                continue;
            }
            // An old element the new array no longer has: dropped, unless comments would go with it.
            const char* p = json_text_skip_value(rest(r), commented);
            const char* q = json_text_skip_space(rest(p), commented);
            if (q != end() && *q == ',')
                p = q + 1;
            if (commented) {
                out_.append(trimmed(f, r));
                json_text_comment_block(substring(r, p), out_, inner);
            }
            f = p;
        }
        for (; i < elements.size(); ++i) {
            inner.write_indent(out_);
            write(elements[i], inner);
            out_.push_back(',');
            out_.append(layout.line_break);
        }
        if (out_.size() > 0 && is_line_break(out_.data()[out_.size() - 1]))
            layout.write_indent(out_);
        out_.push_back(']');
        return closed ? f + 1 : end();
    }

    const char* merge_object(const value& v, const char* f, const json_layout& layout) {
        const json_layout inner = deeper(layout);
        std::map<std::string_view, const value*> pending;
        for (const auto& [key, member] : v.members())
            pending.emplace(key, &member);
        out_.push_back('{');
        ++f;
        bool closed = false;
        while (f != end()) {
            const char* s = copy_trivia(f, layout);
            if (s == end()) {
                f = end();
                break;
            }
            if (*s == '}') {
                f = s;
                closed = true;
                break;
            }
            if (*s != '"') {
                f = json_text_comment_line(rest(s), out_, layout);
                continue;
            }
            json_reader reader(rest(s), "//", "/*", "*/");
            std::string key;
            if (!reader.read_string(key)) {
                f = json_text_comment_line(rest(s), out_, layout);
                continue;
            }
            const char* key_end = reader.cursor;
            const auto found = pending.find(key);
            if (found == pending.end()) {
                f = member_end(key_end);
                json_text_comment_block(substring(s, f), out_, inner);
                continue;
            }
            const value& member = *found->second;
            pending.erase(found);
            out_.append(substring(s, key_end));
            const char* q = copy_trivia(key_end, layout);
            if (q != end() && *q == ':')
                ++q;
            out_.push_back(':');
            const char* x = merge(member, q, inner);
            out_.push_back(',');
            const char* y = copy_trivia(x, layout);
            f = y != end() && *y == ',' ? y + 1 : y;
        }
        for (const auto& [key, member] : pending) {
            inner.indent_line(out_);
            write_json_string(key, out_);
            if (member->is_array() || member->is_object()) {
                out_.push_back(':');
                out_.append(layout.line_break);
                inner.write_indent(out_);
            } else {
                out_.append(substring(": "));
            }
            write(*member, inner);
            out_.push_back(',');
            out_.append(layout.line_break);
        }
        if (!pending.empty())
            layout.indent_line(out_);
        out_.push_back('}');
        return closed ? f + 1 : end();
    }

    // The end of a member whose key ends at key_end: past its value and a comma right after it.
    const char* member_end(const char* key_end) const {
        std::uint8_t ignored = 0;
        const char* q = json_text_skip_space(rest(key_end), ignored);
        if (q != end() && *q == ':')
            ++q;
        const char* x = json_text_skip_space(rest(q), ignored);
        if (x == end())
            return end();
        const char* e = json_text_skip_value(rest(x), ignored);
        return e != end() && *e == ',' ? e + 1 : e;
    }

    substring text_;
    inline_buffer& out_;
};

} // namespace

namespace {

void merge_into(const value& new_value, substring old_text, const json_layout& layout, inline_buffer& out) {
    json_text_merge merge(old_text, out);
    const char* e = merge.merge(new_value, old_text.begin, layout);

    // What follows the top-level value is kept: comments as they are, anything else commented out.
    const substring body = trim_right(old_text, " \t\r\n");
    while (e < body.end) {
        const char* x = json_text_copy_layout(substring(e, body.end), out, layout);
        if (x == body.end) {
            merge.close_open_comment(substring(e, body.end), layout);
            break;
        }
        e = json_text_comment_line(substring(x, body.end), out, layout);
    }
}

// Whether the text reads back as the new value, or, for a value the text cannot hold exactly (NaN
// is written as null), as whatever a fresh document of it reads back as.
bool reads_back_as(substring text, const value& expected, substring line_break) {
    const json_parse_result reread = parse_json(text);
    if (!reread.ok())
        return false;
    if (reread.document.equals(expected))
        return true;
    inline_buffer fresh;
    expected.write_json_pretty(fresh, 0, line_break, true);
    const json_parse_result fresh_reread = parse_json(fresh.view());
    return fresh_reread.ok() && reread.document.equals(fresh_reread.document);
}

} // namespace

substring update_json_text(const value& new_value, substring old_text, inline_buffer& out) {
    const std::size_t start = out.size();
    const json_layout layout = choose_layout(old_text);
    merge_into(new_value, old_text, layout, out);
    auto written = [&] { return substring(out.data() + start, out.size() - start); };
    // Text damaged beyond what the merge can keep apart from the values must not cost the user the
    // values: the old text is kept whole as a comment above a freshly written document.
    if (!reads_back_as(written(), new_value, layout.line_break)) {
        out.resize(start);
        json_text_comment_block(old_text, out, layout);
        out.append(layout.line_break);
        new_value.write_json_pretty(out, 0, layout.line_break, true);
    }
    if (out.size() == start || !is_line_break(out.data()[out.size() - 1]))
        out.append(layout.line_break);
    return written();
}
