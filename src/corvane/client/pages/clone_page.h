// The "Clone Repository" form inside a welcome page: the source, the folder name and the
// destination, git's progress while the clone runs, and opening the new repository once it is done.
#pragma once

#include "corvane/client/messages/clone_page_message.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class command;
class control_builder;
struct app_effect;
struct repo_client_context;

// std::function: the one way back into the page, a lambda holding the tab's alive token.
using clone_page_post = std::function<void(clone_page_message&&)>;

class clone_page {
public:
    // destination: the folder the form starts from (the last folder cloned into), native form.
    explicit clone_page(const std::string& destination);

    const std::string& url() const { return url_; }
    // Internal path form.
    const std::string& destination() const { return destination_; }
    const std::string& repository_name() const { return repository_name_; }
    const std::string& progress_text() const { return progress_text_; }
    double progress() const { return progress_; }
    bool cloning() const { return cloning_; }
    // The lines of the last clone's output that git gave as warnings ("warning: ..."), one a line:
    // a clone can succeed and still leave something undone (no checkout when the remote's HEAD
    // names a branch it does not have), which the user is told once the repository opens.
    const std::string& warnings() const { return warnings_; }
    // The form has handled a clipboard text, whatever it was.
    bool clipboard_offered() const { return clipboard_offered_; }
    // A render has looked at the clipboard, text or none: an empty clipboard has nothing to wait for,
    // so the welcome page is ready from then on.
    bool clipboard_looked_at() const { return clipboard_offered_ || clipboard_looked_at_; }

    // Applies one message; effects go to effects (may be null: then none are asked for).
    void update(clone_page_changes* changes, std::vector<app_effect>* effects, const clone_page_post& post,
                clone_page_message&& message);
    // Offers the clipboard's text to the form once (until it has text to offer), then builds it.
    std::unique_ptr<control_builder> render(const repo_client_context& context,
                                            const clone_page_changes& changes,
                                            const clone_page_post& post) const;
    // "clone": cancels while cloning, else starts.
    void create_commands(const clone_page_post& post, std::vector<std::unique_ptr<command>>* list) const;

    // The folder the clone goes into: the destination, a '/', and the typed or derived name.
    std::string target_directory() const;
    // The name the clone creates: the typed one, else the one the source gives.
    std::string effective_name() const;

private:
    // One handler per message kind; effects may be null.
    void on(clone_messages::start&, std::vector<app_effect>* effects, const clone_page_post& post);
    void on(clone_messages::output& m, std::vector<app_effect>*, const clone_page_post&);
    void on(clone_messages::result& m, std::vector<app_effect>* effects, const clone_page_post&);
    void on(clone_messages::clipboard_text& m, std::vector<app_effect>*, const clone_page_post&);
    void on(clone_messages::url_edited& m, std::vector<app_effect>*, const clone_page_post&);
    void on(clone_messages::destination_edited& m, std::vector<app_effect>*, const clone_page_post&);
    void on(clone_messages::name_edited& m, std::vector<app_effect>*, const clone_page_post&);
    void on(clone_messages::browse_destination&, std::vector<app_effect>* effects,
            const clone_page_post& post);
    void on(clone_messages::cancel&, std::vector<app_effect>* effects, const clone_page_post&);

    std::string url_;
    std::string destination_;
    std::string repository_name_;
    std::string progress_text_;
    std::string warnings_;
    double progress_ = 0;
    bool cloning_ = false;
    bool clipboard_offered_ = false;
    // Set by render, which reads the clipboard but may not change the form.
    mutable bool clipboard_looked_at_ = false;
};
