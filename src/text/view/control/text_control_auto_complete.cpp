// The text control's side of the completion list: when a request starts or waits, what its result
// does (a default text, a status line), committing and reopening, and closing a stale list.
#include "core/concurrency/work_queue.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/typing_edits.h"
#include "text/view/completions/auto_complete_handler.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/notify/notification_manager.h"
#include "text/view/popup/text_control_popup_window.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/notification_target.h"

// Connects the text control to its completion handler, which is created on first use. A request
// goes from show_auto_complete_window to the handler's init and comes back through
// completion_result, which refreshes the list, or inserts a default text or shows a status line,
// and closes it. A request made while an older one is running on changed text waits in the
// completion_pending_ fields until that result arrives. Edits pass through
// maybe_cancel_auto_complete, and commit_completion may start a new request directly after a
// commit.
auto_complete_handler& skyline_text_control::completion_handler() {
    if (!auto_complete_)
        auto_complete_ = std::make_unique<auto_complete_handler>(*this);
    return *auto_complete_;
}

// Reads 0 when there is no handler yet, so asking for the state does not create one.
int skyline_text_control::auto_complete_state() {
    return auto_complete_ ? auto_complete_->state() : 0;
}

// Like the two row queries below, it answers true in state 3 alone; in other states the handler is
// not asked.
bool skyline_text_control::auto_complete_moved() {
    return auto_complete_ && auto_complete_state() == 3 && auto_complete_->user_navigated();
}

bool skyline_text_control::auto_complete_first_selected() {
    return auto_complete_ && auto_complete_state() == 3 && auto_complete_->first_row_selected();
}

bool skyline_text_control::auto_complete_last_selected() {
    return auto_complete_ && auto_complete_state() == 3 && auto_complete_->last_row_selected();
}

void skyline_text_control::auto_complete_select_next() {
    const int state = auto_complete_state();
    // Moving the selection is allowed in states 2 and 3, while the row queries need 3.
    if (auto_complete_ && (state == 2 || state == 3))
        auto_complete_->select_next();
}

void skyline_text_control::auto_complete_select_previous() {
    const int state = auto_complete_state();
    if (auto_complete_ && (state == 2 || state == 3))
        auto_complete_->select_previous();
}

// A reason of 0 marks an explicit request. It adds the explicit flag here and, in
// completion_result, allows the default text or the status message. Without attached settings
// completion counts as enabled.
void skyline_text_control::show_auto_complete_window(int reason, int flags, std::string default_text) {
    const SP<settings>& values = view_->attached_settings();
    bool disabled = false;
    if (values)
        values->get_bool("auto_complete_disabled", disabled);
    if (disabled)
        return;
    auto_complete_handler& handler = completion_handler();
    TextBuffer& buffer = view_->buffer();
    // The running request was made for older text, so this one is parked instead of started. There
    // is a single slot, and a later call overwrites an earlier one. If the change count still
    // matches, the call goes on to init.
    if (handler.state() == 1 && buffer.change_count != handler.change_counter()) {
        completion_pending_ = true;
        completion_pending_reason_ = reason;
        completion_pending_flags_ = flags;
        completion_pending_default_ = std::move(default_text);
        return;
    }
    if (handler.state() == 2)
        hide_auto_complete();
    const uint32_t request = uint32_t(flags) | (reason == 0 ? completion_request::explicit_request : 0);
    // The callback holds a strong reference, so the control stays alive as long as the handler
    // keeps the callback.
    SP<skyline_text_control> self(this);
    handler.init(request, buffer.change_count, [self, reason, default_text](int result) {
        self->completion_result(result, reason, default_text);
    });
}

void skyline_text_control::completion_result(int result, int reason, const std::string& default_text) {
    // The parked request is copied out and cleared before anything else, so calls made further
    // down cannot find it again. It is replayed for result 2 alone; with other results it is
    // dropped.
    const bool pending = completion_pending_;
    const int pending_reason = completion_pending_reason_;
    const int pending_flags = completion_pending_flags_;
    std::string pending_default = std::move(completion_pending_default_);
    completion_pending_ = false;
    // A moved-from string has an unspecified value, so it is cleared explicitly.
    completion_pending_default_.clear();
    // Result 0 leaves the list in place and just refreshes it: the popup is moved, and state 2 is
    // repainted.
    if (result == 0) {
        if (popup)
            reposition_popup();
        if (auto_complete_state() == 2)
            invalidate();
        return;
    }
    if (result == 2 && reason == 0) {
        if (!default_text.empty()) {
            TextBuffer& buffer = view_->buffer();
            value::object object;
            object["characters"] = value(default_text);
            // Ends merging first, so the default text does not join the edit before it. The edit
            // is then recorded as an "insert" command with its characters.
            buffer.stop_merging();
            buffer.begin_edit(format_command_text("insert", value(std::move(object))));
            const std::u32string text = utf8_to_utf32(substring(default_text));
            view_insert(*view_, u32_range(text));
            // The cast gives null when the notification target is of another type, and then no
            // message appears.
            buffer.end_edit(view_.get(), true, false);
        } else if (auto* manager = dynamic_cast<NotificationManager*>(process_notification_target())) {
            manager->statusMessage("No available completions");
        }
    }
    hide_auto_complete();
    if (pending && result == 2) {
        if (work_queue* queue = view_->services().main_queue) {
            // Weak: a control no one else holds has left its window, and its view must not outlive
            // the services the queue may outlast.
            weak_ref<skyline_text_control> self(this);
            // Posted rather than called, so the new request starts after this callback has
            // returned and the old list is closed.
            queue->post([self, pending_reason, pending_flags, pending_default] {
                SP<skyline_text_control> held = self.lock();
                if (held && held->window())
                    held->show_auto_complete_window(pending_reason, pending_flags, pending_default);
            });
        }
    }
}

void skyline_text_control::maybe_cancel_auto_complete() {
    if (auto_complete_ && auto_complete_state() != 0) {
        SP<skyline_text_control> self(this);
        // An answer of 0 closes the list at once. Otherwise the callback decides, closing on a
        // nonzero result and refreshing on 0.
        const int answer = auto_complete_->on_modified([self](int result) {
            if (result != 0) {
                self->hide_auto_complete();
                return;
            }
            if (self->popup)
                self->reposition_popup();
            if (self->auto_complete_state() == 2)
                self->invalidate();
        });
        if (answer == 0)
            hide_auto_complete();
    }
    // Bit 2 ties the popup to the selection saved under the "popup" key. It closes when that key
    // is missing, or when the count or an endpoint differs: a caret saved at 5 and now at 6 closes
    // it, as does a region whose ends have swapped.
    if (popup && (popup_flags & 2)) {
        TextBufferSelection& selection = *view_->selection();
        auto& keyed = selection.keyed_regions();
        auto found = keyed.find(region_key("popup"));
        const std::vector<text_region>& now = selection.regions().regions;
        bool same = found != keyed.end() && found->second.regions.regions.size() == now.size();
        for (size_t i = 0; same && i < now.size(); ++i) {
            const text_region& was = found->second.regions.regions[i];
            same = was.a == now[i].a && was.b == now[i].b;
        }
        if (!same)
            hide_popup();
    }
    // Tested again because hide_popup may just have cleared it.
    if (popup)
        reposition_popup();
}

// Commits the selected entry, then reopens the list if the text now ends in a place where
// completion should continue. The return value is 0 on every path.
int skyline_text_control::commit_completion() {
    const int state = auto_complete_state();
    if (!auto_complete_ || (state != 2 && state != 3))
        return 0;
    // Must come before the selection and characters are read, since the checks below look at the
    // text after the commit.
    auto_complete_->commit(true);
    TextBuffer& buffer = view_->buffer();
    const SP<settings>& values = view_->attached_settings();
    bool reopen = false;
    uint32_t flags = 0x28;
    const std::vector<text_region>& regions = view_->selection()->regions().regions;
    if (holds_focus() && !regions.empty()) {
        const int64_t b = regions.back().b;
        // The characters on either side of the last caret; a zero stands in for the missing one at
        // the buffer's start or end.
        const char32_t ch = b > 0 ? buffer.char_at(b - 1) : U'\0';
        const char32_t c = b < buffer.size() ? buffer.char_at(b) : U'\0';
        auto separator_or_space = [&](char32_t x) {
            return x == U'\t' || x == U' ' || buffer.word_separators.find(x) != std::u32string::npos;
        };
        std::string selector;
        if (values)
            values->get_string("auto_complete_selector", selector);
        // Reopening needs a separator or space before the caret, and a separator, space, line end
        // or buffer end after it. If "." is a separator, "foo." with the caret at 4 passes and
        // tests the selector at 3; "foo" fails because "o" is no separator.
        reopen = b > 0 && (separator_or_space(c) || c == U'\n' || c == U'\0') && ch != U'\n' &&
                 separator_or_space(ch) && buffer.match_selector(b - 1, selector);
        if (reopen && values) {
            const value* triggers = values->get("auto_complete_triggers");
            if (triggers && triggers->is_array()) {
                const std::string typed = utf32_to_utf8(u32_range(std::u32string(1, ch)));
                for (const value& t : triggers->elements()) {
                    if (!t.is_object())
                        continue;
                    const auto& m = t.members();
                    auto chars = m.find("characters");
                    // A missing "characters" key matches anything, but one that is not a string
                    // rejects the trigger. The "selector" key below works the same way.
                    if (chars != m.end() && (!chars->second.is_string() ||
                                             chars->second.string_value().find(typed) == std::string::npos))
                        continue;
                    auto sel = m.find("selector");
                    if (sel != m.end() && (!sel->second.is_string() ||
                                           !buffer.match_selector(b - 1, sel->second.string_value())))
                        continue;
                    // The first matching trigger replaces the default flags 0x28 with 0 and ends
                    // the search.
                    flags = 0;
                    break;
                }
            }
        }
    }
    hide_auto_complete();
    if (reopen) {
        SP<skyline_text_control> self(this);
        // This callback bypasses completion_result, so an empty reopen closes quietly, with no
        // default text or status message.
        completion_handler().init(flags, buffer.change_count, [self](int result) {
            if (result != 0)
                self->hide_auto_complete();
            if (self->popup)
                self->reposition_popup();
            if (self->auto_complete_state() == 2)
                self->invalidate();
        });
    }
    return 0;
}
