// The loop: drain in batches applying each batch's effects, subscribe, drain again without
// effects, render, reconcile, attach, then the held-back control effects; again while messages
// wait.
#include "corvane/client/loop/message_control.h"

#include "core/base/log.h"
#include "corvane/client/pages/empty_builder.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/client/shell/application.h"
#include "ui/builders/containers/top_level_builder.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"

#include <variant>

message_control::message_control(repo_client_context context, app_service_setup service,
                                 std::unique_ptr<tab_page> page)
    : receiver_(this), context_(std::move(context)), service_(std::move(service)) {
    model_.set_page(std::move(page));
    mark_state_dirty();
}

// Members are destroyed only after this body, service_ before content_ and model_, so the handle
// must be cleared first: a post function called during that teardown then gets null and drops its
// message.
message_control::~message_control() {
    receiver_.clear();
}

void message_control::post(repo_client_message&& message) {
    queue_.push_back(std::move(message));
    // A running pass drains the queue before it ends.
    if (update_depth_ == 0)
        mark_state_dirty();
}

// Each lambda keeps its own copy of the handle and asks it at every call. The message type picks
// the payload alternative, whose index becomes the kind: a merge_page_message lands at index 3,
// which is repo_client_message_kind::merge.
page_posts message_control::make_posts() {
    page_posts posts;
    const weak_receiver<message_control> token = receiver_;
    posts.welcome = [token](welcome_page_message&& m) {
        if (message_control* target = token.get())
            target->post({std::move(m)});
    };
    posts.preferences = [token](preferences_page_message&& m) {
        if (message_control* target = token.get())
            target->post({std::move(m)});
    };
    posts.browse = [token](browse_page_message&& m) {
        if (message_control* target = token.get())
            target->post({std::move(m)});
    };
    posts.merge = [token](merge_page_message&& m) {
        if (message_control* target = token.get())
            target->post({std::move(m)});
    };
    return posts;
}

// Control effects wait in held_control_effects_ until the render has brought the control tree up
// to date. The others run at once, and a message they post is taken by the same drain loop.
void message_control::apply_batch_effects(std::vector<app_effect>& effects) {
    for (app_effect& effect : effects) {
        if (auto* control = std::get_if<control_effect>(&effect.payload))
            held_control_effects_.push_back(std::move(*control));
        else
            service_.apply(*this, std::move(effect));
    }
}

void message_control::on_update_state() {
    ++update_depth_;
    const page_posts posts = make_posts();
    do {
        held_control_effects_.clear();
        while (!queue_.empty()) {
            std::vector<repo_client_message> batch;
            // Updates and effects may post, which grows queue_, so the loop walks a swapped-out
            // batch. If the second of three messages posts one, the third still runs first, then
            // the effects of all three, then the new one in a batch of its own.
            batch.swap(queue_);
            std::vector<app_effect> effects;
            for (repo_client_message& message : batch)
                model_.update(context_, changes_, &effects, posts, std::move(message));
            apply_batch_effects(effects);
        }

        // Asked for after the drain, so it belongs to the page now shown, even if a repository
        // path has just replaced the old one.
        repository_subscription subscription = model_.subscriptions(posts);
        subscription.page_number = static_cast<int32_t>(model_.page_number());
        if (repository_service* repository = service_.repository_service()) {
            repository->update(std::move(subscription));
            if (tab_page* page = model_.page())
                page->use_symbol_settings(repository->symbol_settings());
        }
        if (::application* app = service_.application())
            app->schedule_auto_save();

        // Synchronous deliveries of the subscription step land here, before render. They cannot run
        // effects now; what they ask for is logged rather than lost without a trace.
        while (!queue_.empty()) {
            std::vector<repo_client_message> batch;
            batch.swap(queue_);
            std::vector<app_effect> scratch;
            for (repo_client_message& message : batch)
                model_.update(context_, changes_, &scratch, posts, std::move(message));
            for (const app_effect& effect : scratch)
                log_stream(__builtin_FUNCTION(), __FILE__, __LINE__)
                    << "effect of kind " << effect.payload.index()
                    << " dropped: emitted while the tab delivered repository data";
        }

        if (tab_page* page = model_.page())
            page->before_render();
        render_and_reconcile(posts);

        std::vector<control_effect> held;
        // Moved to a local list, so an effect that leads back into a state pass can clear or
        // refill the member without disturbing this loop.
        held.swap(held_control_effects_);
        for (control_effect& effect : held)
            service_.apply(*this, {std::move(effect)});
    } while (!queue_.empty());
    --update_depth_;
}

void message_control::render_and_reconcile(const page_posts& posts) {
    std::unique_ptr<control_builder> rendered = model_.render(context_, changes_, posts);
    top_level_builder builder(rendered ? std::move(rendered) : std::make_unique<empty_builder>());
    // The render has read the changes, so they are cleared now; whatever later updates record is
    // kept for the next render.
    changes_.reset();

    const SP<control> made = create_or_update_child(&builder, content_.get());
    // The old control is detached while content_ still holds it; assigning first would leave the
    // stale child in the tree with nothing here pointing to it.
    if (made != content_ && content_ && content_->parent() == this)
        remove_child(content_.get());
    content_ = made;

    // A hidden tab keeps its content built but detached.
    if (visible() && !content_->parent()) {
        add_child(content_.get());
        // Focus moves only when the content is attached, so rendering again into the same attached
        // control leaves it alone.
        focus(*content_);
    } else if (!visible() && content_->parent() == this) {
        remove_child(content_.get());
    }
}

void message_control::on_window_changed() {
    ::window* w = window();
    // Without a window both arguments are null, so the service does not keep the old one.
    service_.set_window(w, w ? w->native_window() : nullptr);
}

void message_control::on_theme_changed() {
    service_.set_theme(theme());
}

void message_control::add_context_variables(context_variable_map& map, const vec2* point) {
    basic_container_control::add_context_variables(map, point);
}
