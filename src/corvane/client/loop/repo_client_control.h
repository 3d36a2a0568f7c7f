// A tab of a window: the loop, plus the tab's title, its command fallback and what it tells the
// window's tab strip.
#pragma once

#include "corvane/client/loop/message_control.h"

#include <functional>

class repo_client_control;

// The window's tab strip.
// A listener interface: the window's tab strip hears several related notices of each tab.
class tab_listener {
public:
    virtual ~tab_listener() = default;
    virtual void title_changed(repo_client_control& tab) = 0;
    virtual void local_changes_changed(repo_client_control& tab) = 0;
    // Once in the tab's life, when its page is first ready.
    virtual void ready() = 0;
};

class repo_client_control : public message_control {
public:
    repo_client_control(repo_client_context context, app_service_setup service,
                        std::unique_ptr<tab_page> page,
                        std::function<command*(substring)> find_command_fallback);

    void set_listener(tab_listener* l) { listener_ = l; }
    tab_listener* listener() const { return listener_; }
    // A std::function: the application hears this one notice; the tab strip is not told it.
    void set_on_activated(std::function<void(repo_client_control&)> f) { on_activated_ = std::move(f); }
    const tab_title& title() const { return title_; }
    bool has_local_changes() const { return has_local_changes_; }

    // The control's own commands first, then the application's.
    command* find_command(substring name) override;
    // The loop, then the tab-strip notices.
    void on_update_state() override;
    // Adds "packages" and "platform".
    void add_context_variables(context_variable_map& map, const vec2* point) override;
    void on_focus_gained() override;
    void on_focus_lost() override;

protected:
    ~repo_client_control() override;

private:
    std::function<command*(substring)> find_command_fallback_;
    std::function<void(repo_client_control&)> on_activated_;
    tab_listener* listener_ = nullptr;
    tab_title title_;
    bool has_local_changes_ = false;
    bool ready_notified_ = false;
};
