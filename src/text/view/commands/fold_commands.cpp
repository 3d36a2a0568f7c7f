// The text control's folding commands: fold and unfold at the selection, fold by nesting level,
// fold every block and unfold everything.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/commands/fold_selection.h"
#include "text/buffer/view/caret_moves.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"

namespace {

// Looks at the folds of the whole view, not at those near the selection. The unfold command can
// therefore be enabled while nothing is folded at the caret.
bool view_has_folds(skyline_text_control* control) {
    return !control->view().folds().empty();
}

class fold_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "fold"; }
    void run(const SP<TextBufferView>& view, const value&) override {
        // The folding works on a copy, so the list it walks stays the same even if the view's own
        // selection changes meanwhile. What fold_selection returns becomes the new selection;
        // unfold below follows the same pattern.
        const region_set copy = region_set_copy(view->selection()->regions());
        replace_selection(*view, fold_selection(*view, copy));
    }
};

class unfold_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "unfold"; }
    bool is_enabled(const value&) const override { return view_has_folds(control_); }
    void run(const SP<TextBufferView>& view, const value&) override {
        const region_set copy = region_set_copy(view->selection()->regions());
        replace_selection(*view, unfold_selection(*view, copy));
    }
};

class fold_by_level_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "fold_by_level"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        // A missing level becomes -1 and ends the command before the unfold below, so the present
        // folds survive a call without arguments. Level 0 is accepted.
        const double level = arg_number(args, "level", -1);
        if (level < 0)
            return;
        // Everything is unfolded first, so folds left from an earlier call, perhaps with another
        // level, don't mix with the new ones. The region runs from 0 to the buffer size and so
        // covers the whole text.
        view->unfold({0, view->buffer().size(), -1.0});
        const region_set copy = region_set_copy(view->selection()->regions());
        // The conversion drops the fraction, so a level of 2.7 folds at 2. Unlike fold, this
        // command doesn't itself put a new selection in place.
        fold_to_level(*view, copy, int64_t(level));
    }
};

class unfold_all_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "unfold_all"; }
    bool is_enabled(const value&) const override { return view_has_folds(control_); }
    void run(const SP<TextBufferView>& view, const value&) override {
        // Passes one region spanning the whole buffer, so the result doesn't depend on where the
        // carets are.
        view->unfold({0, view->buffer().size(), -1.0});
    }
};

} // namespace

std::unique_ptr<command> make_fold_command(skyline_text_control* c) {
    return std::make_unique<fold_command>(c);
}
std::unique_ptr<command> make_unfold_command(skyline_text_control* c) {
    return std::make_unique<unfold_command>(c);
}
std::unique_ptr<command> make_fold_by_level_command(skyline_text_control* c) {
    return std::make_unique<fold_by_level_command>(c);
}
std::unique_ptr<command> make_fold_all_command(skyline_text_control* c) {
    // Needs no class of its own, as the lambda holds the whole body and captures nothing. The
    // outermost folds are worked out from the view each time the command runs.
    return std::make_unique<bound_text_command>(
        c, "fold_all", [](const SP<TextBufferView>& view) { view->fold_all(outermost_folds(*view)); });
}
std::unique_ptr<command> make_unfold_all_command(skyline_text_control* c) {
    return std::make_unique<unfold_all_command>(c);
}
