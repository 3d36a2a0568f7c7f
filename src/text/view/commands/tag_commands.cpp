// The text control's markup-tag commands and the reindent command.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/markup_tags.h"
#include "text/buffer/view/auto_whitespace.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"

namespace {

// Adapts the markup-tag and reindent functions to the command interface. Each runs inside the
// text_command frame, so one call makes one undo group; the classes exist only to read boolean
// arguments, while the attribute folding needs none and is a wrapped lambda.
class close_tag_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "close_tag"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // By default no slash is added.
        close_tag(*view, arg_bool(args, "insert_slash", false));
    }
};

class reindent_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "reindent"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // Both flags default to true, so a run without arguments passes true, true, while
        // {"single_line": false} passes false, true.
        reindent_lines(*view, arg_bool(args, "single_line", true), arg_bool(args, "force_indent", true));
    }
};

} // namespace

std::unique_ptr<command> make_close_tag_command(skyline_text_control* c) {
    return std::make_unique<close_tag_command>(c);
}
std::unique_ptr<command> make_reindent_command(skyline_text_control* c) {
    return std::make_unique<reindent_command>(c);
}
std::unique_ptr<command> make_fold_tag_attributes_command(skyline_text_control* c) {
    return std::make_unique<bound_text_command>(c, "fold_tag_attributes", [](const SP<TextBufferView>& view) {
        // The regions are gathered from the whole buffer, not from the selection, and folded in
        // one call.
        view->fold_all(tag_attribute_regions(view->buffer()));
    });
}
