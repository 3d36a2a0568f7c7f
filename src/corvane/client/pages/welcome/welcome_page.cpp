// The welcome page's messages and the effects they ask for.
#include "corvane/client/pages/welcome/welcome_page.h"

#include "core/json/json_value.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/browse/model/page_location.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_message.h"

#include <utility>

// saved_state is kept as a plain pointer, not owned, and may be null; when given, it must outlive
// the page.
welcome_page::welcome_page(value* saved_state, std::string last_clone_folder)
    : saved_state_(saved_state), clone_(std::move(last_clone_folder)),
      browse_(
          std::make_unique<browse_page>(discover_page_location(std::string()), std::vector<std::string>())) {}

welcome_page::~welcome_page() {
    // Destroys the browse page first, while the other members still exist.
    browse_.reset();
}

// A missing state, a state that is no object, or a "recent" that is no array all give the same
// empty list. The static makes it possible to return a reference in those cases; otherwise the
// reference points into the saved state and lasts only as long as that array.
const std::vector<value>& welcome_page::recent() const {
    static const std::vector<value> none;
    if (!saved_state_ || !saved_state_->is_object())
        return none;
    const auto found = saved_state_->members().find("recent");
    if (found == saved_state_->members().end() || !found->second.is_array())
        return none;
    return found->second.elements();
}

// Wraps each message of the clone form in a welcome message, so it comes back through update to
// the clone_form overload, which hands it to clone_. Without a welcome post the result is an empty
// function, which must be tested before a call.
clone_page_post welcome_page::clone_post(const page_posts& posts) {
    if (!posts.welcome)
        return {};
    return [post = posts.welcome](clone_page_message&& message) {
        post(welcome_messages::clone_form{std::move(message)});
    };
}

void welcome_page::update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                          const page_posts& posts, repo_client_message&& message) {
    // Other payloads are ignored. The handlers get the message by reference and may move out of
    // it.
    if (auto* m = std::get_if<welcome_page_message>(&message.payload))
        std::visit([&](auto& kind) { on(kind, effects, posts); }, *m);
}

void welcome_page::on(welcome_messages::open_repository&, std::vector<app_effect>* effects,
                      const page_posts&) {
    if (effects)
        effects->push_back({prompt_open_repository_effect{}});
}

void welcome_page::on(welcome_messages::new_repository&, std::vector<app_effect>* effects,
                      const page_posts&) {
    if (effects)
        effects->push_back({prompt_new_repository_effect{}});
}

void welcome_page::on(welcome_messages::more_recent_repositories&, std::vector<app_effect>* effects,
                      const page_posts&) {
    if (effects)
        effects->push_back({quick_open_repository_effect{true}});
}

void welcome_page::on(welcome_messages::open_recent_repository& m, std::vector<app_effect>* effects,
                      const page_posts&) {
    // Takes the path out of the message, which is not used again.
    if (effects)
        effects->push_back({open_repository_at_effect{std::move(m.path)}});
}

void welcome_page::on(welcome_messages::clone_form& m, std::vector<app_effect>* effects,
                      const page_posts& posts) {
    // The wrapper is made anew from the posts of this update, so the form's own later messages
    // take the same route back.
    clone_.update(nullptr, effects, clone_post(posts), std::move(m.message));
}
