// One-line HTML: a small element tree from the tokenizer's events, then a walk that collapses
// spaces and tabs into styled segments.
#include "ui/html/parse/html_line.h"

#include "core/base/log.h"
#include "core/memory/atom_table.h"
#include "ui/html/dom/dom_node.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/parse/html_tokenizer.h"
#include "ui/html/parse/parse_error_text.h"

#include <string>
#include <utility>

namespace zarirevu {

// Reduces a short HTML fragment to a flat list of styled text segments. The tokenizer drives a
// builder that grows a small element tree and leaves it unchanged after the first error or
// mismatched end tag. A second walk then turns the tree into segments, passing flags and link
// targets down to nested elements. The tree dies with the builder, while the segments view
// longer-lived text, part of it in the list's arena. Parsing appends, so a caller that wants a
// fresh list must clear it first.
memory_arena& line_segment_list::arena() {
    if (!arena_)
        arena_ = std::make_unique<memory_arena>(1024, 16384);
    return *arena_;
}

// Copies of segments taken earlier may view arena memory, so they must not be used after this. The
// arena object itself is kept for the next parse.
void line_segment_list::clear() {
    segments.clear();
    if (arena_)
        arena_->clear();
}

namespace {

// Has static storage because a segment that stands for a tab keeps viewing it after the parse.
constexpr char single_space[] = " ";

substring space_text() {
    return substring(single_space, single_space + 1);
}

class line_tree_builder : public html_event_handler {
public:
    explicit line_tree_builder(line_segment_list& list)
        : list_(list), root_(predefined_atoms().body), current_(&root_) {
        // Tags are compared by atom pointer, so the predefined atoms must be in the table before
        // the first name is interned.
        insert_predefined_atoms(atoms_);
    }

    const element_node& root() const { return root_; }

    void on_text(substring text) override {
        if (!stopped_ && !text.empty())
            append_child(current_, std::make_unique<text_node>(text));
    }

    void on_start_tag(substring name) override {
        if (stopped_)
            return;
        // Lowering lets B and b intern to the same atom. Bytes outside A to Z stay as they are.
        std::string lower(name.begin, name.end);
        for (char& c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        const atom* tag = atoms_.intern(substring(lower));
        auto element = std::make_unique<element_node>(tag);
        element_node* created = element.get();
        append_child(current_, std::move(element));
        // A void element gets no end tag, so it never becomes current; text after a br goes to the
        // br's parent.
        if (!is_void_element(tag))
            current_ = created;
        taking_href_ = false;
    }

    void on_end_tag(substring name) override {
        if (stopped_)
            return;
        // Only the innermost open element can be closed: with b opened and then i, an end tag for
        // b stops the building. The root is excluded, so current_ always has a parent to return
        // to.
        if (current_ != &root_ && current_->tag->text().equals_nocase(name))
            current_ = current_->parent;
        else
            stopped_ = true;
    }

    void on_attribute_name(substring name) override {
        finish_href();
        taking_href_ = !stopped_ && current_->tag == predefined_atoms().a && name == substring("href");
        href_pieces_ = 0;
        href_.clear();
    }

    // A value arrives in pieces, split around each reference, so one reference in the middle gives
    // three. A lone piece stays a view; joining in href_ starts with the second.
    void on_attribute_value(substring piece) override {
        if (!taking_href_ || piece.empty())
            return;
        if (href_pieces_ == 0)
            href_first_ = piece;
        else {
            if (href_pieces_ == 1)
                href_.assign(href_first_.begin, href_first_.end);
            href_.append(piece.begin, piece.end);
        }
        ++href_pieces_;
    }

    void on_tag_end() override { finish_href(); }

    // Every error is logged, even after building stopped: the tokenizer reads to the end.
    void on_error(const char* position, const char* end, html_error_kind kind) override {
        log_stream() << "Parse Error: " << parse_error_excerpt(substring(position, end))
                     << " code: " << html_error_name(kind);
        stopped_ = true;
    }

    memory_arena& reference_arena() override { return list_.arena(); }

private:
    // Runs at the next attribute name and at the tag's end, and the flag makes a repeated call do
    // nothing. A joined value is copied to the arena because href_ is reused and dies with the
    // builder. An href without pieces is set to an empty value.
    void finish_href() {
        if (!taking_href_)
            return;
        taking_href_ = false;
        if (stopped_)
            return;
        substring value;
        if (href_pieces_ == 1)
            value = href_first_;
        else if (href_pieces_ > 1)
            value = list_.arena().copy(substring(href_));
        current_->set_attribute(predefined_atoms().href, value);
    }

    line_segment_list& list_;
    atom_table atoms_;
    element_node root_;
    element_node* current_;
    bool stopped_ = false;
    bool taking_href_ = false;
    int href_pieces_ = 0;
    substring href_first_;
    std::string href_;
};

bool ends_with_space(substring text) {
    return !text.empty() && text.end[-1] == ' ';
}

substring strip_leading_spaces(substring text) {
    while (!text.empty() && *text.begin == ' ')
        ++text.begin;
    return text;
}

// Spaces and tabs collapse so that words are never more than one space apart, across segments too.
void append_text(line_segment_list& list, substring text, substring href, std::uint8_t flags) {
    std::vector<line_segment>& out = list.segments;
    // Monospace text keeps its spaces and tabs and stays one segment.
    if (flags & line_monospace) {
        out.push_back({text, href, flags});
        return;
    }
    substring rest = text;
    while (!rest.empty()) {
        // Skips to the last space of a leading run, so three spaces before a word leave one.
        if (rest.size() >= 2 && rest.begin[0] == ' ' && rest.begin[1] == ' ') {
            while (rest.size() >= 2 && rest.begin[1] == ' ')
                ++rest.begin;
        }
        substring piece;
        if (*rest.begin == '\t') {
            piece = space_text();
            ++rest.begin;
        } else {
            const char* p = rest.begin;
            // A piece ends at a tab or at the first of two adjacent spaces. "a", two spaces and
            // "b" give "a " and then " b", whose space is stripped below because the segment
            // before already ends in one.
            while (p != rest.end && *p != '\t' && !(*p == ' ' && p + 1 != rest.end && p[1] == ' '))
                ++p;
            if (p != rest.end && *p == ' ')
                ++p; // the piece keeps one space of the pair
            piece = substring(rest.begin, p);
            rest.begin = p;
        }
        // The start of the list counts like a preceding space. A monospace segment does not, so a
        // space after it survives even if it ends in one itself.
        if (out.empty() || (!(out.back().flags & line_monospace) && ends_with_space(out.back().text)))
            piece = strip_leading_spaces(piece);
        if (piece.empty())
            continue;
        while (piece.size() >= 2 && piece.end[-2] == ' ' && piece.end[-1] == ' ')
            --piece.end;
        out.push_back({piece, href, flags});
    }
}

std::uint8_t element_flag(const atom* tag) {
    const html_atoms& n = predefined_atoms();
    if (tag == n.a)
        return line_link;
    if (tag == n.b || tag == n.strong)
        return line_bold;
    if (tag == n.i || tag == n.em)
        return line_italic;
    if (tag == n.tt || tag == n.code)
        return line_monospace;
    if (tag == n.u)
        return line_underline;
    return 0;
}

void emit_segments(const element_node& root, line_segment_list& list) {
    struct frame {
        const element_node* element;
        std::size_t next_child;
        std::uint8_t flags;
        substring href;
    };
    std::vector<frame> stack{{&root, 0, 0, substring()}};
    while (!stack.empty()) {
        frame& top = stack.back();
        if (top.next_child == top.element->children.size()) {
            stack.pop_back();
            continue;
        }
        const dom_node* child = top.element->children[top.next_child++].get();
        if (!child->is_element()) {
            const substring text = static_cast<const text_node*>(child)->text;
            if (!text.empty())
                append_text(list, text, top.href, top.flags);
            continue;
        }
        const auto* element = static_cast<const element_node*>(child);
        // Flags add up on the way down: text in an i inside a b carries 2 | 1 = 3. `top` refers
        // into the stack and must be read before the push below, which may move the frames.
        frame entered{element, 0, std::uint8_t(top.flags | element_flag(element->tag)), top.href};
        if (element->tag == predefined_atoms().a) {
            const substring* href = element->attribute(predefined_atoms().href);
            // A link without a target must not inherit that of a link around it.
            entered.href = href ? *href : substring();
        }
        stack.push_back(entered);
    }
    // The last segment may become empty here and still stay in the list, for instance when a lone
    // space follows a bold word.
    if (!list.segments.empty() && !(list.segments.back().flags & line_monospace)) {
        substring& last = list.segments.back().text;
        while (ends_with_space(last))
            --last.end;
    }
}

} // namespace

// Collapsing goes on from segments already in the list, so a leading space in the source is kept
// if the last of them does not end in one.
void parse_html_line(substring source, line_segment_list& list) {
    line_tree_builder builder(list);
    parse_html(source, builder);
    emit_segments(builder.root(), list);
}

} // namespace zarirevu
