// Tree building from tokenizer events.
#include "ui/html/parse/html_tree_builder.h"

#include "core/base/log.h"
#include "ui/html/dom/document.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/parse/parse_error_text.h"

#include <string>

namespace zarirevu {

namespace {

// Turns the tokenizer's events into document nodes as they arrive. Phase 0 has no root, phase 1
// has the root but no body yet, and in phase 2 content goes wherever the open element is. A start
// tag opens an element, attribute events then gather in a pending list, and the tag's end moves
// that list onto the element made last. depth_ counts the open levels below html, unbuilt ones
// included, so end tags stay paired with start tags. Once stopped_ is set, later events no longer
// change the tree.
bool is_whitespace_only(substring text) {
    for (const char* p = text.begin; p != text.end; ++p)
        if (const char c = *p; c != '\t' && c != '\n' && c != '\r' && c != ' ')
            return false;
    return true;
}

} // namespace

memory_arena& html_tree_builder::reference_arena() {
    return document_.arena();
}

void html_tree_builder::make_root() {
    auto root = std::make_unique<element_node>(predefined_atoms().html);
    // Both pointers are non-owning and are taken before the move leaves root null. last_element_
    // points here so that the attributes of an html tag reach the root.
    current_ = last_element_ = root.get();
    document_.set_root(std::move(root));
    phase_ = 1;
}

// Called in phase 1 while html is the open element, so the body becomes its child and what follows
// goes into the body.
void html_tree_builder::imply_body() {
    ++depth_;
    if (depth_ < max_depth) {
        auto body = std::make_unique<element_node>(predefined_atoms().body);
        element_node* created = body.get();
        append_child(current_, std::move(body));
        current_ = last_element_ = created;
        pending_.clear();
    }
    phase_ = 2;
}

void html_tree_builder::on_text(substring text) {
    if (stopped_)
        return;
    if (phase_ == 0) {
        if (is_whitespace_only(text))
            return;
        make_root();
    }
    if (phase_ == 1) {
        // If whitespace implied a body, a line break after the head would create one and the real
        // body tag would then nest inside it.
        if (is_whitespace_only(text))
            return;
        if (!open_head_)
            imply_body();
    }
    if (depth_ < max_depth)
        append_child(current_, std::make_unique<text_node>(text));
}

void html_tree_builder::on_start_tag(substring name) {
    if (stopped_)
        return;
    std::string lower(name.begin, name.end);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const atom* tag = document_.atoms().intern(substring(lower));
    const html_atoms& n = predefined_atoms();
    if (phase_ == 0) {
        if (tag == n.doctype)
            return;
        make_root();
        if (tag == n.html) {
            // Its attributes go to the root just made.
            pending_.clear();
            return;
        }
    }
    if (phase_ == 1) {
        if (open_head_) {
            // A title, style or meta belongs to the head; the body comes after it.
            if (tag == n.body)
                phase_ = 2;
        } else {
            if (tag != n.head && tag != n.body)
                imply_body();
            // Only head keeps phase 1. After its end tag the builder is back at html, and the next
            // tag or text decides whether a body is implied.
            if (tag != n.head)
                phase_ = 2;
        }
    }
    const bool is_void = is_void_element(tag);
    // Counted even when nothing is built: with 511 levels open the next element makes 512 and is
    // skipped, and its end tag only brings the count back to 511.
    ++depth_;
    if (depth_ < max_depth) {
        auto element = std::make_unique<element_node>(tag);
        element_node* created = element.get();
        append_child(current_, std::move(element));
        // A void element gives its level back at once and does not become current_, while
        // last_element_ still points to it for its attributes.
        if (is_void)
            --depth_;
        else
            current_ = created;
        if (phase_ == 1 && tag == n.head && !open_head_)
            open_head_ = created;
        last_element_ = created;
        pending_.clear();
    } else if (is_void) {
        // No end tag will take this level back; keeping it would let a later end tag close the
        // wrong element. It goes at the tag's end, so its attributes are still dropped.
        over_deep_void_ = true;
    }
}

void html_tree_builder::on_end_tag(substring name) {
    if (stopped_)
        return;
    // Names are not compared here, since the level being closed has no element.
    if (depth_ >= max_depth) {
        --depth_;
        return;
    }
    // The end tag must name the innermost open element, in any letter case. Otherwise building
    // stops and the tree so far is kept: with b open inside p, an end tag for p stops it.
    if (current_ && current_->parent && current_->tag->text().equals_nocase(name)) {
        if (current_ == open_head_)
            open_head_ = nullptr;
        current_ = current_->parent;
        --depth_;
        return;
    }
    stopped_ = true;
}

void html_tree_builder::on_attribute_name(substring name) {
    if (stopped_ || depth_ >= max_depth)
        return;
    pending_.push_back({document_.atoms().intern(name), substring(), false, false, {}});
}

void html_tree_builder::on_attribute_value(substring piece) {
    if (stopped_ || depth_ >= max_depth || piece.empty() || pending_.empty())
        return;
    pending_attribute& attribute = pending_.back();
    // When a value arrives as "a", "&" and "b", the first piece stays a view, the second starts
    // joined with a copy of the first, and the third is appended.
    if (!attribute.has_value) {
        attribute.value = piece;
        attribute.has_value = true;
        return;
    }
    if (!attribute.is_joined) {
        attribute.joined.assign(attribute.value.begin, attribute.value.end);
        attribute.is_joined = true;
    }
    attribute.joined.append(piece.begin, piece.end);
}

void html_tree_builder::on_tag_end() {
    if (stopped_)
        return;
    if (over_deep_void_) {
        over_deep_void_ = false;
        --depth_;
        pending_.clear();
        return;
    }
    if (depth_ >= max_depth)
        return;
    if (last_element_) {
        for (const pending_attribute& attribute : pending_) {
            // The joined string dies with its pending entry, so the attribute gets a copy in the
            // document's arena.
            const substring value =
                attribute.is_joined ? document_.arena().copy(substring(attribute.joined)) : attribute.value;
            last_element_->set_attribute(attribute.name, value);
        }
    }
    pending_.clear();
}

void html_tree_builder::on_error(const char* position, const char* end, html_error_kind kind) {
    if (stopped_)
        return;
    log_stream() << "Parse Error: " << parse_error_excerpt(substring(position, end))
                 << " code: " << html_error_name(kind);
    stopped_ = true;
}

// Input that is empty, only whitespace or only a doctype never reaches make_root, so the root is
// supplied here.
void html_tree_builder::finish() {
    if (!document_.root())
        document_.set_root(std::make_unique<element_node>(predefined_atoms().html));
    pending_.clear();
}

} // namespace zarirevu
