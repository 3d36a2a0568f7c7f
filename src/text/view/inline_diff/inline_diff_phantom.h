// The phantom that shows a modified hunk's deleted lines between the buffer's lines: a read-only,
// highlighted text control of its own, with commands that act on the hunk in the parent buffer.
#pragma once

#include "text/buffer/regions/region_set.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/phantoms/control_phantom.h"

#include <array>
#include <functional>
#include <vector>

class TextBuffer;

// What the commands of an inline diff ask of the parent buffer. Filled by the buffer's inline diff
// and hunk reverting; a command whose hook is empty does nothing.
struct hunk_actions {
    std::function<void(TextBuffer&, const region_set&, bool prefer_hide)> toggle_inline_diff;
    std::function<void(TextBuffer&, const region_set&)> revert_hunks;
};
hunk_actions& inline_diff_hunk_actions();

class inline_diff_phantom : public control_phantom {
public:
    inline_diff_phantom(TextBuffer* parent, int64_t position, SP<TextBufferView> view,
                        text_control_init_data init);
    ~inline_diff_phantom() override;

    // Lays the text out at the width less the gutter; the last four widths are kept.
    phantom_size measure(double width) override;
    bool refresh() override { return false; }
    SP<control> make_control() override;
    bool wants_full_width() const override { return true; }

    TextBufferView& view() const { return *view_; }

private:
    struct cached_size {
        double width = 0;
        phantom_size size;
    };

    TextBuffer* parent_;
    int64_t position_;
    SP<TextBufferView> view_;
    text_control_init_data init_;
    std::array<cached_size, 4> cache_{};
    int next_slot_ = 0;
};

// Installs on buffer the factory that makes its inline diff phantoms, in views made with services.
void install_inline_diff_factory(TextBuffer& buffer, const view_services& services,
                                 const text_control_init_data& init);

// The text control of an inline diff phantom: its hunk commands act on the parent buffer.
class phantom_text_control : public skyline_text_control {
public:
    phantom_text_control(TextBufferView* view, text_control_init_data init, TextBuffer* parent,
                         int64_t position);
    void create_commands(std::vector<std::unique_ptr<command>>& list) override;

private:
    TextBuffer* parent_;
    int64_t position_;
};
