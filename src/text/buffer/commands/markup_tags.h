// Markup tags found through the syntax's scopes: the tag at a position, the innermost tag left
// open before a position, the pair of tags around one, and the commands built on them (closing
// the open tag, growing a selection to tags, folding tag attributes).
#pragma once

#include "text/storage/records/text_region.h"

#include <cstdint>
#include <vector>

class TextBuffer;
class TextBufferView;

struct tag_info {
    // From the tag-begin punctuation to one past the start of the tag-end punctuation.
    text_region whole{-1, -1, -1.0};
    text_region name{-1, -1, -1.0};
    // A "/" before the name.
    bool closing = false;
    // Ends with "/" before its end punctuation, or is an HTML void element.
    bool self_closing = false;
};

// The nearest tag whose begin punctuation lies within distance: backward from position - 1, or
// forward from position.
bool find_tag(TextBuffer& buffer, int64_t position, bool forward, int64_t distance, tag_info& out);
// find_tag over the whole text.
bool tag_at(TextBuffer& buffer, int64_t position, bool forward, tag_info& out);
// The innermost opening tag before position that no closing tag after it closes.
bool find_unclosed_tag(TextBuffer& buffer, int64_t position, tag_info& out);
// The opening and closing tags of the element around position, within distance (0: the whole
// text). skip passes over an opening tag that holds the position.
bool find_enclosing_tags(TextBuffer& buffer, int64_t position, int64_t distance, tag_info& open,
                         tag_info& close, bool skip);
// The content of the element around r, then the element, then the enclosing element's content;
// r itself when there is no element.
text_region expand_to_tag(TextBuffer& buffer, const text_region& r);

// At each caret, the closing tag of the innermost open tag, completing a typed "<" or "</"; with
// no open tag, "/" when insert_slash.
void close_tag(TextBufferView& view, bool insert_slash);
// The attribute part of every tag, for folding: after the name up to the end punctuation and any
// "/" before it, when longer than one character.
std::vector<text_region> tag_attribute_regions(TextBuffer& buffer);
