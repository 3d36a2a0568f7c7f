// A tab's model–message–update–render loop. Messages from anywhere are queued by post; the next
// state pass drains them through the page's update in batches, applies each batch's effects,
// subscribes the page to its repository data, renders the page into builders, reconciles them into
// the tab's single content control, and applies the control effects last.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/memory/weak_receiver.h"
#include "corvane/client/effects/app_service.h"
#include "corvane/client/loop/repo_client.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/messages/repo_client_message.h"
#include "ui/controls/tree/basic_container_control.h"

#include <vector>

class message_control : public basic_container_control {
public:
    // Marks the control state-dirty so the first state pass runs the loop.
    message_control(repo_client_context context, app_service_setup service, std::unique_ptr<tab_page> page);

    // Queues the message; outside a pass it marks the control state-dirty. Never updates at once.
    void post(repo_client_message&& message);
    // Post functions for every page kind; each holds a handle that the tab clears when it goes.
    page_posts make_posts();

    repo_client& model() { return model_; }
    const repo_client_context& context() const { return context_; }
    app_service& service() { return service_; }
    control* content() const { return content_.get(); }
    bool updating() const { return update_depth_ > 0; }
    size_t queued() const { return queue_.size(); }

    // The loop.
    void on_update_state() override;
    void on_window_changed() override;
    void on_theme_changed() override;
    // Reads state only: the gatherers run the state pass first, so queued messages are in.
    void add_context_variables(context_variable_map& map, const vec2* point) override;

protected:
    // Clears the post functions' handle first, then the service goes.
    ~message_control() override;

private:
    void apply_batch_effects(std::vector<app_effect>& effects);
    void render_and_reconcile(const page_posts& posts);

    repo_client model_;
    repo_client_changes changes_;
    std::vector<repo_client_message> queue_;
    SP<control> content_;
    weak_receiver<message_control> receiver_;
    repo_client_context context_;
    app_service service_;
    int32_t update_depth_ = 0;
    std::vector<control_effect> held_control_effects_;
};
