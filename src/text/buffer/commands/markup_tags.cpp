// Searching markup tags by their punctuation scopes, and the tag commands.
#include "text/buffer/commands/markup_tags.h"

#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/auto_whitespace.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/scopes/selectors/scope_atoms.h"
#include "text/scopes/selectors/scope_selector.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// Finds tags by asking the token storage for the scopes of their punctuation, then reads the name
// and slashes from the characters between. find_tag does this for one tag; the other searches call
// it again and again, moving their position past each tag found. To pair tags they keep a stack of
// names, closing names on a backward walk and opening names on a forward one, and leave
// self-closing tags out of both. The commands turn the resulting offsets into a selection,
// inserted text or fold regions.
constexpr const char* tag_begin_selector =
    "punctuation.definition.tag.begin - meta.tag.sgml.doctype - meta.tag.preprocessor";
constexpr const char* tag_end_selector = "punctuation.definition.tag.end";

const scope_selector& html_selector() {
    static const scope_selector selector(substring("text.html"), global_scope_atoms());
    return selector;
}

// The comparison is exact, so just these lower-case spellings match.
bool is_void_element(const std::u32string& name) {
    static const std::array<std::u32string, 16> names = {
        U"area",  U"base",   U"br",   U"col",  U"command", U"embed",  U"hr",    U"img",
        U"input", U"keygen", U"link", U"meta", U"param",   U"source", U"track", U"wbr"};
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool tag_blank(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U' ';
}

std::u32string name_of(TextBuffer& buffer, const tag_info& tag) {
    return buffer.substr(tag.name);
}

// Both ends count: a position right after the tag's last character is still within it.
bool within(int64_t p, const text_region& r) {
    return p >= r.a && p <= r.b;
}

// The opening tag against the stack of closing names met on a backward walk: true when some
// closing tag closes it; the names it passes over are discarded.
bool closed_by_stack(std::vector<std::u32string>& stack, const std::u32string& name) {
    // The back of the stack is the name met last. With [ul, li], li matches at once and leaves
    // [ul], while ul first drops li and then matches. A name that matches nothing leaves the stack
    // empty.
    while (!stack.empty()) {
        const bool equal = stack.back() == name;
        stack.pop_back();
        if (equal)
            return true;
    }
    return false;
}

} // namespace

bool find_tag(TextBuffer& buffer, int64_t position, bool forward, int64_t distance, tag_info& out) {
    if (!forward && position <= 0)
        return false;
    TokenStorage& storage = buffer.storage();
    const scope_selector begin(substring(tag_begin_selector), global_scope_atoms());
    const scope_selector end(substring(tag_end_selector), global_scope_atoms());
    const int64_t s = storage.find_selector(forward ? position : position - 1, begin, forward, distance);
    if (s < 0)
        return false;
    // The end is searched from just after the begin punctuation, so e is at least s + 1 and
    // neither region built below can be negative in length.
    const int64_t e = storage.find_selector(s + 1, end, true, distance);
    if (e < 0)
        return false;
    tag_info tag;
    tag.whole = text_region{s, e + 1, -1.0};
    tag.name = text_region{s + 1, e, -1.0};
    const std::u32string text = buffer.substr(make_region(s + 1, e + 1));
    // States: 0 before the name, 1 in it, 2 after it, 3 right after a slash that follows the name.
    // The text includes the first character of the end punctuation. For "</div>" with s = 0 and e
    // = 5, the slash sets closing, d puts name.a at 2, and no blank or slash ends the name, so
    // name.b keeps its initial value e, giving 2 to 5.
    int state = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        const int64_t at = s + 1 + int64_t(i);
        switch (state) {
        case 0:
            if (c == U'/') {
                tag.closing = true;
            } else if (!tag_blank(c)) {
                tag.name.a = at;
                state = 1;
            }
            break;
        case 1:
            if (c == U'/') {
                tag.name.b = at;
                state = 3;
            } else if (tag_blank(c)) {
                tag.name.b = at;
                state = 2;
            }
            break;
        case 2:
            if (c == U'/')
                state = 3;
            break;
        default:
            if (!tag_blank(c))
                state = 2;
            break;
        }
    }
    tag.name.a = std::min(tag.name.a, tag.name.b);
    // State 3 survives only if the slash, perhaps with blanks after it, is the last thing scanned.
    // For "<br/>" with "/>" scoped as the end, e is 3, the text is "br/", and the scan stops in
    // state 3. Otherwise an opening tag in an HTML scope can still count as self-closing by its
    // name.
    if (state == 3)
        tag.self_closing = true;
    else if (!tag.closing && html_selector().matches_text(storage.scope_name(s)) &&
             is_void_element(name_of(buffer, tag)))
        tag.self_closing = true;
    // Written only on success; a failed search leaves the caller's value as it was.
    out = tag;
    return true;
}

bool tag_at(TextBuffer& buffer, int64_t position, bool forward, tag_info& out) {
    return find_tag(buffer, position, forward, buffer.size(), out);
}

bool find_unclosed_tag(TextBuffer& buffer, int64_t position, tag_info& out) {
    std::vector<std::u32string> stack;
    int64_t p = position;
    for (;;) {
        tag_info tag;
        if (p <= 0 || !find_tag(buffer, p, false, p, tag))
            return false;
        // Each step moves p to before the tag just read, so the walk ends at the text's start at
        // the latest.
        p = tag.whole.a - 1;
        if (tag.self_closing)
            continue;
        if (tag.closing) {
            stack.push_back(name_of(buffer, tag));
            continue;
        }
        if (closed_by_stack(stack, name_of(buffer, tag)))
            continue;
        out = tag;
        return true;
    }
}

bool find_enclosing_tags(TextBuffer& buffer, int64_t position, int64_t distance, tag_info& open,
                         tag_info& close, bool skip) {
    const int64_t n = distance == 0 ? buffer.size() : distance;
    const int64_t lower = std::max<int64_t>(0, position - n);
    int64_t d = position, e = position;
    bool required = false;
    std::u32string required_name;
    std::vector<std::u32string> stack;
    bool found = false;
    while (d >= lower) {
        tag_info tag;
        if (!find_tag(buffer, d, false, n, tag))
            return false;
        // Inside a closing tag: its own opening tag is wanted.
        if (d == e && !skip && tag.closing && within(e, tag.whole)) {
            // Moving both d and e to the closing tag's start makes the next search look only at
            // tags that begin before it. This closing name goes into required_name and not onto
            // the stack, where it would make its own opening tag look closed already.
            required = true;
            required_name = name_of(buffer, tag);
            d = e = tag.whole.a;
            continue;
        }
        d = tag.whole.a;
        // Only d moves here, to the tag's start, so the next search begins before it while e still
        // holds the position asked about.
        if (skip && !tag.closing && within(e, tag.whole))
            continue;
        d = d - 1;
        if (tag.self_closing)
            continue;
        const std::u32string name = name_of(buffer, tag);
        if (tag.closing) {
            stack.push_back(name);
            continue;
        }
        if (closed_by_stack(stack, name))
            continue;
        // Passes over tags left open inside the wanted element. In "<ul><li></ul>" with the
        // position in "</ul>", li is unclosed but is not ul, so the walk goes on to "<ul>".
        if (required && name != required_name)
            continue;
        // Set before the closing tag is looked for, so open may have changed even when the
        // function returns false.
        open = tag;
        found = true;
        break;
    }
    if (!found)
        return false;

    const std::u32string open_name = name_of(buffer, open);
    int64_t h = open.whole.b;
    const int64_t upper = std::min(buffer.size(), h + n);
    stack.clear();
    while (h < upper) {
        tag_info tag;
        if (!find_tag(buffer, h, true, n, tag))
            return false;
        h = tag.whole.b;
        if (tag.self_closing)
            continue;
        const std::u32string name = name_of(buffer, tag);
        if (!tag.closing) {
            stack.push_back(name);
            continue;
        }
        // Closing tags of inner elements are used up here. For "<ul><li></ul>", the closing ul
        // drops the stacked li without a match and is then compared with open_name.
        if (closed_by_stack(stack, name))
            continue;
        // A closing tag that fits neither an inner element nor the open one ends the search as a
        // failure.
        if (name != open_name)
            return false;
        close = tag;
        return true;
    }
    return false;
}

text_region expand_to_tag(TextBuffer& buffer, const text_region& r) {
    const int64_t a = region_begin(r), b = region_end(r);
    // find_tag looks backward from p - 1, so a selection starting on a tag's "<" needs a + 1 for
    // that tag to be found.
    const int64_t p = a + (a == b ? 0 : 1);
    tag_info open, close;
    if (!find_enclosing_tags(buffer, p, 0, open, close, false))
        return r;
    text_region candidate{open.whole.b, close.whole.a, r.xpos};
    // Each candidate already covered by r gives way to the next larger one. In "<a>y<b>x</b></a>"
    // a caret at 7 gives 7 to 8, then that gives the element 4 to 12, then that gives the content
    // of a, 3 to 12. An empty element's content is covered by a caret in it, so the element is
    // chosen at once.
    if (candidate.a >= a && b >= candidate.b) {
        candidate = text_region{open.whole.a, close.whole.b, r.xpos};
        if (candidate.a >= a && b >= candidate.b) {
            if (!find_enclosing_tags(buffer, p, 0, open, close, true))
                return r;
            candidate = text_region{open.whole.b, close.whole.a, r.xpos};
        }
    }
    return candidate;
}

void close_tag(TextBufferView& view, bool insert_slash) {
    TextBuffer& buffer = view.buffer();
    const region_set copy = region_set_copy(view.selection()->regions());
    // With regions in ascending order, going from the last to the first keeps the offsets still to
    // be used valid, as each insertion lies after them.
    for (size_t i = copy.size(); i-- > 0;) {
        const int64_t c = copy[i].b;
        tag_info tag;
        std::u32string text;
        // The second test leaves out a caret inside the open tag itself; there only insert_slash
        // has an effect.
        if (find_unclosed_tag(buffer, c, tag) && c >= tag.whole.b) {
            const char32_t one = c >= 1 ? buffer.char_at(c - 1) : 0;
            const char32_t two = c >= 2 ? buffer.char_at(c - 2) : 0;
            // "/" completes a typed "<", nothing a typed "</".
            if (one != U'<' && !(two == U'<' && one == U'/'))
                text.push_back(U'<');
            if (!(two == U'<' && one == U'/'))
                text.push_back(U'/');
            text += name_of(buffer, tag);
            text.push_back(U'>');
        } else if (insert_slash) {
            text.push_back(U'/');
        }
        if (!text.empty())
            buffer.insertCharacters(c, u32_range(text), false, true);
    }
    erase_auto_whitespace(view);
    reindent_auto_whitespace(view);
}

std::vector<text_region> tag_attribute_regions(TextBuffer& buffer) {
    std::vector<text_region> out;
    int64_t i = 0;
    tag_info tag;
    while (i <= buffer.size() && tag_at(buffer, i, true, tag)) {
        // The next tag may start right at this one's end.
        i = tag.whole.b;
        // The name reaches the end punctuation, so there are no attributes, as in "<a>" with
        // name.b 2 and whole.b 3.
        if (tag.name.b + 1 >= tag.whole.b)
            continue;
        text_region r = make_region(tag.name.b, tag.whole.b - 1);
        while (r.b > r.a && buffer.char_at(r.b - 1) == U'/')
            --r.b;
        // Leaves out a lone blank: "<br />" comes down to the one character at 3. For "<a
        // b=\"c\">" the region is 2 to 8, the blank before b included.
        if (r.b - r.a > 1)
            out.push_back(r);
    }
    return out;
}
