/*
 * Lets a test script a page's update and subscription and watch what it renders. A message reaches
 * update(), which counts it, records its text and passes welcome messages to on_update, where
 * effects can be added. subscriptions() has on_subscribe fill an empty subscription. render()
 * describes a row with the count and a button, whose click posts "clicked" and so leads back to
 * update(). The builders make new controls or update existing ones that they accept.
 */
#include "corvane/client/support/counter_page.h"

#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <typeinfo>

namespace {

// A plain container of a fixed list of children, reconciled position by position.
class row_builder : public control_builder {
public:
    builder_list children;

    void update(control& existing) override { reconcile_children(existing, children); }

protected:
    SP<control> make() override {
        SP<control> row(new basic_container_control);
        update(*row);
        return row;
    }
    // Compares the exact type, so a control derived from the plain container is refused. The null
    // check comes first because typeid on a dereferenced null pointer throws.
    bool accepts(control* existing) override {
        return existing && typeid(*existing) == typeid(basic_container_control);
    }
};

class label_builder : public basic_control_builder {
public:
    std::string text;

    void update(control& existing) override { update_basic(existing); }

protected:
    SP<control> make() override {
        SP<label_control> label(new label_control(text));
        update_basic(*label);
        return label;
    }
    bool accepts(control* existing) override { return dynamic_cast<label_control*>(existing) != nullptr; }
};

class button_builder : public basic_control_builder {
public:
    std::function<void()> on_click;

    // The handler is replaced on each update, so a click uses the latest render's poster. The cast
    // is unchecked and relies on accepts() having approved the control.
    void update(control& existing) override {
        update_basic(existing);
        static_cast<button_control&>(existing).set_on_click(on_click);
    }

protected:
    SP<control> make() override {
        SP<button_control> button(new button_control);
        update(*button);
        return button;
    }
    bool accepts(control* existing) override { return dynamic_cast<button_control*>(existing) != nullptr; }
};

} // namespace

welcome_page_message text_message(std::string text) {
    return welcome_messages::open_recent_repository{std::move(text)};
}

void counter_page::update(const repo_client_context&, repo_client_changes& changes,
                          std::vector<app_effect>* effects, const page_posts& posts,
                          repo_client_message&& message) {
    // Browse messages are counted and recorded, but they return before the change mark and the
    // script.
    if (const auto* browse = std::get_if<browse_page_message>(&message.payload)) {
        ++count;
        seen.push_back("browse " + std::to_string(static_cast<int32_t>(browse->kind())));
        return;
    }
    const auto& welcome = std::get<welcome_page_message>(message.payload);
    // A welcome message of another kind has no text: it is counted and recorded as an empty
    // string.
    const auto* row = std::get_if<welcome_messages::open_recent_repository>(&welcome);
    const counter_message m{row ? row->path : std::string()};
    ++count;
    seen.push_back(m.text);
    changes.welcome.changed = true;
    // Runs last, so the script sees a page that already includes this message.
    if (on_update)
        on_update(*this, m, effects, posts);
}

repository_subscription counter_page::subscriptions(const page_posts& posts) {
    repository_subscription subscription;
    if (on_subscribe)
        on_subscribe(subscription, posts);
    return subscription;
}

std::unique_ptr<control_builder> counter_page::render(const repo_client_context&, const repo_client_changes&,
                                                      const page_posts& posts) const {
    rendered_counts.push_back(count);
    rendered_seen_counts.push_back(static_cast<int>(seen.size()));
    auto row = std::make_unique<row_builder>();
    auto label = std::make_unique<label_builder>();
    label->theme_class = counter_label_class;
    label->text = std::to_string(count);
    row->children.push_back(std::move(label));
    auto button = std::make_unique<button_builder>();
    button->theme_class = counter_button_class;
    // Copies the poster, since the handler is called long after the posts reference has ended.
    button->on_click = [post = posts.welcome] { post(text_message("clicked")); };
    row->children.push_back(std::move(button));
    return row;
}
