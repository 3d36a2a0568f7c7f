// Builds a document's tree from the tokenizer's events: implies html and body, knows the void
// elements, limits the depth and stops at the first error.
#pragma once

#include "core/memory/atom_table.h"
#include "ui/html/parse/html_tokenizer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zarirevu {

class document;
class element_node;

class html_tree_builder : public html_event_handler {
public:
    // Elements are built only while fewer levels than this are open below html.
    static constexpr std::int64_t max_depth = 512;

    explicit html_tree_builder(document& doc) : document_(doc) {}

    void on_text(substring text) override;
    void on_start_tag(substring name) override;
    void on_end_tag(substring name) override;
    void on_attribute_name(substring name) override;
    void on_attribute_value(substring piece) override;
    void on_tag_end() override;
    // Logs one line and stops the building; later events are ignored.
    void on_error(const char* position, const char* end, html_error_kind kind) override;
    memory_arena& reference_arena() override;

    // Gives the document an empty html root when it has none; frees the pending attributes.
    void finish();

private:
    struct pending_attribute {
        const atom* name;
        // The first piece, a view of the source.
        substring value;
        bool has_value = false;
        bool is_joined = false;
        // The value when it came in several pieces; grows in place, so a value of many
        // references costs its length, not its length squared.
        std::string joined;
    };

    void make_root();
    void imply_body();

    document& document_;
    element_node* current_ = nullptr;
    element_node* last_element_ = nullptr;
    // The head while it is open before the body: what it holds stays in it, and its end tag leads
    // back to html, where the body follows.
    element_node* open_head_ = nullptr;
    std::int64_t depth_ = 0;
    std::vector<pending_attribute> pending_;
    bool stopped_ = false;
    bool over_deep_void_ = false;
    int phase_ = 0;
};

} // namespace zarirevu
