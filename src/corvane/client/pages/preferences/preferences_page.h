// The preferences page: about thirty settings of three files, edited in place.
#pragma once

#include "corvane/client/pages/tab_page.h"

#include <cstdint>
#include <memory>
#include <vector>

class text_control_environment;
class value;

// Edits about thirty settings of three files; every edit applies at once, and the files whose
// values changed while the page lived are written when it goes (or is flushed).
class preferences_page : public tab_page {
public:
    // Takes each file's own values as they stand now.
    explicit preferences_page(text_control_environment* environment = nullptr);
    ~preferences_page() override;

    text_control_environment* environment() const { return environment_; }
    int32_t section() const { return section_; }

    repo_client_message_kind message_kind() const override { return repo_client_message_kind::preferences; }
    // Close asks to close the window; a section inside the list is shown.
    void update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                const page_posts&, repo_client_message&& message) override;
    std::unique_ptr<control_builder> render(const repo_client_context&, const repo_client_changes&,
                                            const page_posts&) const override;
    tab_title title() const override { return {"Preferences", "Preferences", {}, 0}; }
    void flush() override { save(); }

    // Writes each file whose own values differ from what it held when last written or taken.
    void save();

private:
    void on(preferences_messages::close_window&, std::vector<app_effect>* effects);
    void on(preferences_messages::show_section& m, std::vector<app_effect>*);

    text_control_environment* environment_;
    int32_t section_ = 0;
    // The own values of "Diff", "Commit Message" and "Preferences", in that order.
    std::vector<value> snapshots_;
};
