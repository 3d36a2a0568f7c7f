// Inline diff phantoms: their read-only view, measuring with a four-width cache, their control
// and its hunk commands.
#include "text/view/inline_diff/inline_diff_phantom.h"

#include "core/json/json_value.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/region_jumps.h"
#include "text/view/commands/text_command.h"
#include "ui/controls/commands/command.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <cstring>

// Shows the deleted lines of a hunk as a small text view with its own buffer, and sends its hunk
// commands to the parent buffer. The factory installed on a buffer builds that second buffer from
// token runs, layers settings over those of the parent's first view, and wraps the new view in a
// phantom. The phantom measures the view and makes the control for it. The control puts in
// commands that carry the parent and the position, and these run through the hooks returned here,
// which are set up on the first call and shared by the whole process.
hunk_actions& inline_diff_hunk_actions() {
    // The buffer's own inline diff answers the hide command; hunks revert to the reference text.
    static hunk_actions actions = [] {
        hunk_actions made;
        made.toggle_inline_diff = [](TextBuffer& buffer, const region_set& regions, bool prefer_hide) {
            buffer.toggle_inline_diff(regions, prefer_hide);
        };
        made.revert_hunks = [](TextBuffer& buffer, const region_set& regions) {
            // One undo group of the parent buffer, as the command would make.
            buffer.begin_edit("revert_hunk");
            revert_hunks(buffer, regions);
            buffer.end_edit();
        };
        return made;
    }();
    return actions;
}

namespace {

// An empty region, start equal to end: the hooks take a region set, and the phantom knows only one
// position.
region_set caret_at(int64_t position) {
    return region_set_from_region({position, position});
}

// Acts on the parent buffer at the phantom's position, not on the selection inside the phantom.
// The parent is held by plain pointer and must outlive the command.
class phantom_hide_inline_diff_command : public command {
public:
    phantom_hide_inline_diff_command(TextBuffer* parent, int64_t position)
        : parent_(parent), position_(position) {}
    // create_commands finds the general command to replace by this name, so the two strings must
    // stay equal.
    const char* name() const override { return "toggle_inline_diff"; }
    const char* caption(const value&, inline_buffer*) const override { return "Hide Diff Hunk"; }
    void run(const value& args) override {
        // The hook is looked up on each run, so a hook changed later takes effect, and an empty
        // one makes the command do nothing.
        if (const auto& toggle = inline_diff_hunk_actions().toggle_inline_diff)
            toggle(*parent_, caret_at(position_), arg_bool(args, "prefer_hide", false));
    }
    using command::run;

private:
    TextBuffer* parent_;
    int64_t position_;
};

// The counterpart for reverting: the same plain parent pointer and fixed position, and it ignores
// its arguments.
class phantom_revert_hunk_command : public command {
public:
    phantom_revert_hunk_command(TextBuffer* parent, int64_t position)
        : parent_(parent), position_(position) {}
    const char* name() const override { return "revert_hunk"; }
    void run(const value&) override {
        if (const auto& revert = inline_diff_hunk_actions().revert_hunks)
            revert(*parent_, caret_at(position_));
    }
    using command::run;

private:
    TextBuffer* parent_;
    int64_t position_;
};

} // namespace

inline_diff_phantom::inline_diff_phantom(TextBuffer* parent, int64_t position, SP<TextBufferView> view,
                                         text_control_init_data init)
    : parent_(parent), position_(position), view_(std::move(view)), init_(init) {}

inline_diff_phantom::~inline_diff_phantom() = default;

// Measures by laying the text out beside the gutter and adding the gutter back. At width 800 with
// a gutter of 30, the text is laid out at 770; an extent of 500 by 60 then gives a size of 531 by
// 60.
phantom_size inline_diff_phantom::measure(double width) {
    for (const cached_size& entry : cache_)
        if (entry.width == width)
            return entry.size;
    const double gw = view_->gutter_width();
    // A width smaller than the gutter is raised to 0 rather than passed on as negative.
    const vec2 extent = view_->layout_extent_for_width(float(std::max(width - gw, 0.0)));
    const phantom_size size{extent.x + gw + 1, extent.y};
    cache_[size_t(next_slot_)] = {width, size};
    // The slots are filled in turn: 0, 1, 2, 3, then 0 again, so a fifth distinct width replaces
    // the oldest entry.
    next_slot_ = (next_slot_ + 1) % 4;
    return size;
}

SP<control> inline_diff_phantom::make_control() {
    // The control gets the phantom's own view, so what is drawn is the same view that measure laid
    // out.
    return make_sp<phantom_text_control>(view_.get(), init_, parent_, position_);
}

void install_inline_diff_factory(TextBuffer& buffer, const view_services& services,
                                 const text_control_init_data& init) {
    TextBuffer* parent = &buffer;
    // services and init are captured by value, because the factory runs long after the caller's
    // references may have ended. The parent is captured as a pointer, and the factory is stored in
    // that same buffer.
    buffer.inline_diff_phantom_factory = [parent, services, init](int64_t position,
                                                                  const std::vector<token_run>& tokens) {
        // The copy uses the parent's syntax as it is at this moment, both for the buffer and for
        // its storage.
        SP<TextBuffer> own = make_sp<TextBuffer>(parent->storage().syntax());
        // The storage is built from a local copy of the runs, so the caller's tokens are left
        // untouched.
        std::vector<token_run> runs = tokens;
        own->set_storage(
            TokenStorage::create_from_runs(parent->storage().syntax(), runs.data(), runs.size()));

        SP<settings> values = make_sp<settings>();
        // The first view's settings become the parent layer, so the phantom follows values such as
        // the font settings, while those set below apply to it alone. With no view on the parent,
        // only the values below are present.
        if (!parent->views().empty())
            if (const SP<settings>& outer = parent->views().front()->attached_settings())
                values->add_parent(outer);
        values->set("line_numbers", value(false));
        values->set("gutter", value(false));
        values->set("margin", value(0));
        values->set("syntax", value(""));
        values->set("draw_centered", value(false));
        values->set("highlight_line", value(false));

        view_services own_services = services;
        // Fonts from init take precedence over those in services; a null pointer leaves the latter
        // in place.
        if (init.fonts)
            own_services.fonts = init.fonts;
        SP<TextBufferView> view = make_sp<TextBufferView>(own, own_services);
        view->options(values, false);
        // Set only after the text and options are in place, since from here on the copy is for
        // display.
        own->read_only = true;
        return std::make_unique<inline_diff_phantom>(parent, position, std::move(view), init);
    };
}

phantom_text_control::phantom_text_control(TextBufferView* view, text_control_init_data init,
                                           TextBuffer* parent, int64_t position)
    : skyline_text_control(view, init), parent_(parent), position_(position) {}

// Takes the general command list and swaps the two hunk commands for the phantom's own. Replacing
// inside the list keeps each command's place; the assignment destroys the general one.
void phantom_text_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    skyline_text_control::create_commands(list);
    bool hide_placed = false;
    bool revert_placed = false;
    for (std::unique_ptr<command>& c : list) {
        // The flags limit the swap to the first command of each name and let the loop stop once
        // both are found.
        if (!hide_placed && std::strcmp(c->name(), "toggle_inline_diff") == 0) {
            c = std::make_unique<phantom_hide_inline_diff_command>(parent_, position_);
            hide_placed = true;
        } else if (!revert_placed && std::strcmp(c->name(), "revert_hunk") == 0) {
            c = std::make_unique<phantom_revert_hunk_command>(parent_, position_);
            revert_placed = true;
        }
        if (hide_placed && revert_placed)
            break;
    }
    // The general table does not make these two yet; the phantom's own always exist.
    if (!hide_placed)
        list.push_back(std::make_unique<phantom_hide_inline_diff_command>(parent_, position_));
    if (!revert_placed)
        list.push_back(std::make_unique<phantom_revert_hunk_command>(parent_, position_));
}
