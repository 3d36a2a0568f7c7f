// Filling a document from HTML or plain text.
#include "ui/html/dom/document.h"
#include "ui/html/parse/html_tree_builder.h"

namespace zarirevu {

void document::load_html(substring text) {
    html_tree_builder builder(*this);
    parse_html(text, builder);
    builder.finish();
}

void document::load_text(substring text) {
    html_tree_builder builder(*this);
    builder.on_text(text);
    builder.finish();
}

} // namespace zarirevu
