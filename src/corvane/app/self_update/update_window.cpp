// The update window's states, buttons and keys.
#include "corvane/app/self_update/update_window.h"

#include "core/text/substring.h"
#include "platform/pixel_snap.h"
#include "platform/px_event.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/progress/progress_bar_control.h"
#include "ui/widgets/toggles/checkbox_control.h"

namespace {

// The release page comes from the service's reply: only a web address may be opened.
bool is_web_address(const std::string& url) {
    const substring text(url);
    return text.starts_with_nocase("https://") || text.starts_with_nocase("http://");
}

// This changes the button only. The Enter key reaches on_primary without going through the button,
// so on_primary tests the state again itself.
void set_enabled(button_control& button, bool enabled) {
    if (enabled)
        button.remove_attributes(theme_attribute::disabled, false);
    else
        button.add_attributes(theme_attribute::disabled, false);
}

} // namespace

const control_class_info& update_window::class_record() {
    // Made on the first call and then shared; the parent's record is fetched while this one is
    // being made.
    static const control_class_info record =
        make_class_record("update_window", property_table(), &themed_container_control::class_record());
    return record;
}

const control_class_info& update_window::get_class_record() const {
    return class_record();
}

update_window::update_window(update_window_setup setup) : setup_(std::move(setup)) {
    set_class("dialog window");
    // Info supplied up front replaces the check: has_info_ is set, so start() has nothing to do.
    // Without an is_newer function an update never counts as newer.
    if (setup_.info) {
        has_info_ = true;
        info_ = *setup_.info;
        newer_ = setup_.is_newer && setup_.is_newer(info_);
    }
    // The layout must come before refresh, which writes into the labels and buttons made there.
    build_layout();
    refresh();
}

void update_window::start() {
    // Makes a second call harmless: a check that is running, finished or failed is not started
    // again.
    if (has_info_ || cancel_check_ || check_failed_ || !setup_.services.check)
        return;
    // The completion keeps the window alive: a window closed meanwhile still takes it.
    SP<update_window> self(this);
    // A non-empty placeholder marks the check as running before the service is called, since the
    // service may finish inside the call.
    cancel_check_ = [] {};
    auto cancel =
        setup_.services.check(setup_.check_host, setup_.check_path,
                              [self](result<update_info> outcome) { self->check_done(std::move(outcome)); });
    // If check_done has already run it cleared the placeholder, and storing the function now would
    // make a finished check look as if it were running.
    if (cancel_check_)
        cancel_check_ = std::move(cancel);
}

update_window::~update_window() = default;

void update_window::build_layout() {
    auto* grid = new grid_container_control(5, 1);
    grid->set_inside_spacing(5);
    grid->set_outside_spacing(15);
    grid->column_weights() = {1};
    // Only the text row has a weight, so spare height goes there and the progress bar, the spacer,
    // the checkbox and the buttons keep to the bottom.
    grid->row_weights() = {1, 0, 0, 0, 0};

    auto* texts = new linear_container_control(linear_container_control::column);
    texts->set_spacing(3);
    // Controls that change later are kept in members; the purely structural ones are handed to
    // their parent and not remembered.
    title_ = make_sp<label_control>("");
    line1_ = make_sp<label_control>("");
    line2_ = make_sp<label_control>("");
    texts->insert_child(title_.get(), 0);
    texts->insert_child(new label_control(""), 1);
    texts->insert_child(line1_.get(), 2);
    texts->insert_child(line2_.get(), 3);
    grid->add_child(texts, 0, 0, grid_alignment::top | grid_alignment::left);

    progress_ = make_sp<progress_bar_control>();
    grid->add_child(progress_.get(), 1, 0, 0);
    grid->add_child(new control, 2, 0, 0);

    periodic_ = make_sp<checkbox_control>(setup_.periodic_check);
    periodic_->set_label("Check for updates periodically");
    periodic_->on_toggle = [this](bool checked) {
        // The handler receives the current state and answers with the new one: true in gives false
        // out, and the application is told the same value.
        const bool now = !checked;
        if (setup_.on_periodic_check_changed)
            setup_.on_periodic_check_changed(now);
        return now;
    };
    grid->add_child(periodic_.get(), 3, 0, grid_alignment::left);

    auto* buttons = new grid_container_control(1, 4);
    buttons->set_inside_spacing(4);
    buttons->set_outside_spacing(0);
    // The empty first column takes the spare width and pushes the three buttons to the right.
    buttons->column_weights() = {1, 0, 0, 0};
    buttons->row_weights() = {0};
    primary_ = make_sp<button_control>();
    primary_->set_label("Download");
    // A bare this is enough because the window holds the button; a counted reference would form a
    // cycle and keep both alive.
    primary_->set_on_click([this] { on_primary(); });
    changelog_ = make_sp<button_control>();
    changelog_->set_label("Open Changelog\u2026");
    changelog_->tool_tip = "Opens the changelog in your browser";
    changelog_->set_on_click([this] { open_changelog(); });
    cancel_ = make_sp<button_control>();
    cancel_->set_label("Cancel");
    cancel_->set_on_click([this] { cancel(); });
    buttons->add_child(new control, 0, 0, 0);
    buttons->add_child(primary_.get(), 0, 1, 0);
    buttons->add_child(changelog_.get(), 0, 2, 0);
    buttons->add_child(cancel_.get(), 0, 3, 0);
    grid->add_child(buttons, 4, 0, 0);

    add_child(grid);
}

const std::string& update_window::title_text() const {
    return title_->text();
}

const std::string& update_window::line1_text() const {
    return line1_->text();
}

const std::string& update_window::line2_text() const {
    return line2_->text();
}

// Rebuilds all texts and both button states from the flags, so each change of state has only to
// set its flags and call this. The order of the tests matters: a failed check wins over missing
// info, and the download states are reached only for a newer build. download_ok_ must be true
// before any download, or an offered update would show as failed.
void update_window::refresh() {
    const std::string latest = std::to_string(info_.latest_version);
    std::string title, line1, line2, primary = "Download";
    bool primary_enabled = false, changelog_enabled = true;
    if (check_failed_) {
        title = "Update Check Failed";
        line1 = "Unable to check for update:";
        line2 = check_error_.message;
        changelog_enabled = false;
    } else if (!has_info_) {
        title = "Checking for Update";
        line1 = "Current version: " + setup_.version_text;
        line2 = "Latest version: checking\u2026";
        changelog_enabled = false;
    } else if (!newer_) {
        title = "Up to Date";
        line1 = "Current version: " + setup_.version_text;
        line2 = "Latest version: " + latest;
    } else if (download_ok_ && ready_) {
        title = "Update Ready";
        // With version text "4.1" and build 4210 this reads "Update 4.1 → 4210 is ready to
        // install."
        line1 = "Update " + setup_.version_text + " \u2192 " + latest + " is ready to install.";
        line2 = "This will restart " + setup_.product_name + ".";
        primary = "Install";
        primary_enabled = true;
    } else if (download_ok_ && !cancel_download_) {
        // ready_ and a running download are both ruled out here, which is what separates an offer
        // from a download in progress.
        title = "Update Available";
        line1 = "Current version: " + setup_.version_text;
        line2 = "Latest version: " + latest;
        primary_enabled = true;
    } else if (download_ok_) {
        // The first line stays empty and the button already reads "Install", but it stays disabled
        // until ready_ is set.
        title = "Update Downloading";
        line2 = status_text_;
        primary = "Install";
    } else {
        title = "Update Failed";
        line1 = "Failed to download update:";
        line2 = download_error_.message;
        primary = "Install";
    }
    title_->set_text(title);
    line1_->set_text(line1);
    line2_->set_text(line2);
    primary_->set_label(primary);
    set_enabled(*primary_, primary_enabled);
    set_enabled(*changelog_, changelog_enabled);
}

void update_window::check_done(result<update_info> outcome) {
    // Cleared first, so that cancel() no longer reaches the finished operation and start() can
    // tell that the reply came during its own call.
    cancel_check_ = nullptr;
    has_info_ = outcome.ok();
    check_failed_ = !has_info_;
    if (has_info_) {
        info_ = std::move(outcome.value());
        newer_ = setup_.is_newer && setup_.is_newer(info_);
    } else {
        check_error_ = outcome.error();
    }
    refresh();
}

bool update_window::on_primary() {
    // The long condition is the "Update Available" state spelled out again. Outside it only a
    // finished download has an action, so a press during a check or a download does nothing.
    if (!(has_info_ && newer_ && download_ok_ && !ready_ && !cancel_download_)) {
        if (download_ok_ && ready_) {
            // The install step runs before the window closes, and it may end the process without
            // coming back.
            if (setup_.on_install)
                setup_.on_install();
            cancel();
        }
        return false;
    }
    // A manual update is fetched by the user from the release page; no flag changes, so the window
    // goes on offering it.
    if (info_.manual_update) {
        open_changelog();
        return true;
    }
    start_download();
    return true;
}

void update_window::start_download() {
    if (!setup_.services.download)
        return;
    // The callbacks share this reference, so progress and results that arrive after the window has
    // closed still find a living object.
    SP<update_window> self(this);
    download_update_request request{info_.manifest_host, info_.manifest_path, info_.update_host,
                                    info_.update_path,   setup_.public_key,   setup_.install_folder,
                                    setup_.update_folder};
    // Set before the start, which already reports progress and status.
    cancel_download_ = [] {};
    auto cancel = setup_.services.download(
        std::move(request),
        [self](double fraction) { self->progress_->set_progress(static_cast<float>(fraction)); },
        [self](const std::string& text) {
            self->status_text_ = text;
            self->refresh();
        },
        [self](result<void> outcome) {
            // Must be empty before refresh, which takes a set cancel_download_ to mean that the
            // download is still running.
            self->cancel_download_ = nullptr;
            self->download_ok_ = outcome.ok();
            // Success sets both flags and leads to "Update Ready"; failure clears both and leads
            // to "Update Failed", where on_primary starts no new download.
            self->ready_ = outcome.ok();
            if (!outcome.ok())
                self->download_error_ = outcome.error();
            self->refresh();
        });
    // As in start(), a download that ended inside the call has cleared the placeholder, and its
    // cancel function is dropped.
    if (cancel_download_)
        cancel_download_ = std::move(cancel);
    // Shows the downloading state even when no status text has arrived yet.
    refresh();
}

bool update_window::open_changelog() {
    if (!has_info_)
        return false;
    if (is_web_address(info_.update_url) && setup_.services.open_url)
        setup_.services.open_url(info_.update_url);
    // The answer tells whether there was info, not whether a page opened: an address that
    // is_web_address refuses still gives true.
    return true;
}

void update_window::cancel() {
    // The running work is told to stop before the window closes. Both functions are empty when
    // nothing is running, so this also serves as a plain close.
    if (cancel_check_)
        cancel_check_();
    if (cancel_download_)
        cancel_download_();
    if (::window* w = window())
        w->close();
}

bool update_window::preview_event(const px_event_t& event) {
    if (event.kind != px_event_key || !event.key.down)
        return false;
    if (event.key.key_code == px_key_enter) {
        const bool primary = on_primary();
        // When the primary action does not apply, Enter opens the release page, as in the "Up to
        // Date" state. While the check is running or after it has failed there is no page either,
        // and the key is passed on.
        const bool page = !primary && open_changelog();
        return primary || page;
    }
    if (event.key.key_code == px_key_escape) {
        cancel();
        return true;
    }
    return false;
}
