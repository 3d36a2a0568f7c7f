// The update window: the running and the latest build, the download's progress, the periodic
// check's switch, and the buttons that download, install, open the release page or cancel.
#pragma once

#include "core/base/result.h"
#include "corvane/self_update/download_update.h"
#include "corvane/self_update/update_info.h"
#include "ui/controls/containers/themed_container_control.h"

#include <functional>
#include <optional>
#include <string>

class button_control;
class checkbox_control;
class label_control;
class progress_bar_control;

// What the window starts and calls outside itself; the program's come from
// program_update_services, tests give fakes. Each start answers a function that cancels what it
// started; it must not be called after the completion ran.
struct update_window_services {
    std::function<std::function<void()>(const std::string& host, const std::string& path,
                                        std::function<void(result<update_info>)> done)>
        check;
    std::function<std::function<void()>(download_update_request request, std::function<void(double)> progress,
                                        std::function<void(const std::string&)> status,
                                        std::function<void(result<void>)> done)>
        download;
    std::function<void(const std::string& url)> open_url;
};

struct update_window_setup {
    std::string product_name;
    std::string version_text;
    std::string check_host;
    std::string check_path; // with the time appended
    std::optional<update_info> info;
    std::string public_key;
    std::string install_folder;
    std::string update_folder;
    bool periodic_check = true;
    std::function<void(bool)> on_periodic_check_changed;
    std::function<bool(const update_info&)> is_newer;
    std::function<void()> on_install;
    update_window_services services;
};

// Main thread.
class update_window : public themed_container_control {
public:
    explicit update_window(update_window_setup setup);
    // Without information, runs the window's own check; called once the window is referenced.
    void start();

    // "update_window" (parent "themed_container_control").
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Starts the download when an update is available (for a manual update opens its page
    // instead) and answers true; installs a ready update, then closes, and answers false;
    // otherwise false.
    bool on_primary();
    // Opens the update's page when there is information.
    bool open_changelog();
    // Cancels the running check and download, and closes the window.
    void cancel();
    // Enter runs on_primary, else open_changelog; Escape cancels.
    bool preview_event(const px_event_t& event) override;

    // What the window shows, for tests and the log.
    const std::string& title_text() const;
    const std::string& line1_text() const;
    const std::string& line2_text() const;
    button_control& primary_button() const { return *primary_; }
    button_control& changelog_button() const { return *changelog_; }
    checkbox_control& periodic_checkbox() const { return *periodic_; }
    bool checking() const { return static_cast<bool>(cancel_check_); }
    bool downloading() const { return static_cast<bool>(cancel_download_); }

protected:
    ~update_window() override;

private:
    void build_layout();
    void refresh();
    void check_done(result<update_info> outcome);
    void start_download();

    update_window_setup setup_;
    bool has_info_ = false;
    bool check_failed_ = false;
    update_info info_;
    error check_error_;
    std::function<void()> cancel_check_;
    bool download_ok_ = true;
    bool ready_ = false;
    error download_error_;
    std::function<void()> cancel_download_;
    bool newer_ = false;
    std::string status_text_;
    SP<label_control> title_;
    SP<label_control> line1_;
    SP<label_control> line2_;
    SP<progress_bar_control> progress_;
    SP<checkbox_control> periodic_;
    SP<button_control> primary_;
    SP<button_control> changelog_;
    SP<button_control> cancel_;
};
