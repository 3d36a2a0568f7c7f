// The tab's notices to its tab strip, its command fallback and its context variables.
#include "corvane/client/loop/repo_client_control.h"

#include "core/system/platform_name.h"
#include "corvane/client/service/repository_service.h"

repo_client_control::repo_client_control(repo_client_context context, app_service_setup service,
                                         std::unique_ptr<tab_page> page,
                                         std::function<command*(substring)> find_command_fallback)
    : message_control(std::move(context), std::move(service), std::move(page)),
      find_command_fallback_(std::move(find_command_fallback)) {}

repo_client_control::~repo_client_control() {
    title_ = {};
    on_activated_ = nullptr;
    find_command_fallback_ = nullptr;
}

command* repo_client_control::find_command(substring name) {
    if (command* own = message_control::find_command(name))
        return own;
    return find_command_fallback_ ? find_command_fallback_(name) : nullptr;
}

// The loop returns with its queue drained, so the title and the local-changes state are compared
// once per pass with the last ones kept, however many messages changed them.
void repo_client_control::on_update_state() {
    message_control::on_update_state();

    tab_title title = model().title();
    // Added before the comparison, so title_ holds the bit as well and an unchanged title stays
    // quiet. Other bits are kept: 5 would become 37.
    if (context().safe_mode && *context().safe_mode)
        title.flags |= 32;
    if (!(title == title_)) {
        // Stored before the call, so the listener can read title() at once. It is stored without a
        // listener too, so one set later must read the current title itself.
        title_ = std::move(title);
        if (listener_)
            listener_->title_changed(*this);
    }
    const bool local_changes = model().has_local_changes();
    if (local_changes != has_local_changes_) {
        has_local_changes_ = local_changes;
        if (listener_)
            listener_->local_changes_changed(*this);
    }
    // Unlike the two notices above, this one waits for a listener. The flag is set before the
    // call, so a pass started from ready() cannot repeat it.
    if (listener_ && !ready_notified_ && model().is_ready()) {
        ready_notified_ = true;
        listener_->ready();
    }
}

void repo_client_control::add_context_variables(context_variable_map& map, const vec2* point) {
    message_control::add_context_variables(map, point);
    map["packages"] = context().packages_path;
    map["platform"] = std::string(platform_name);
}

void repo_client_control::on_focus_gained() {
    if (on_activated_)
        on_activated_(*this);
    if (repository_service* repository = service().repository_service())
        repository->input_focus_changed(true);
}

void repo_client_control::on_focus_lost() {
    if (repository_service* repository = service().repository_service())
        repository->input_focus_changed(false);
}
