// One page of a tab, as the tab's loop drives it: update one message at a time, subscribe, render.
// The loop routes by message kind: a message for another kind of page is dropped.
#pragma once

#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/client/messages/repo_client_message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class control_builder;
class symbol_index_settings;
struct app_effect;
struct page_posts;
struct repo_client_changes;
struct repo_client_context;

// The tab's title: two texts, the working directory and flags (32: safe mode).
struct tab_title {
    std::string title;
    std::string subtitle;
    std::string path;
    uint8_t flags = 0;

    bool operator==(const tab_title&) const = default;
};

class tab_page {
public:
    virtual ~tab_page() = default;

    // The kind of the messages this page takes (never repository_path).
    virtual repo_client_message_kind message_kind() const = 0;
    // effects is null where effects cannot run; the page then emits none.
    virtual void update(const repo_client_context& context, repo_client_changes& changes,
                        std::vector<app_effect>* effects, const page_posts& posts,
                        repo_client_message&& message) = 0;
    // What the page wants loaded; the loop stamps the page number.
    virtual repository_subscription subscriptions(const page_posts& posts);
    // Refreshes models derived from the selection, after the updates and before render.
    virtual void before_render() {}
    // Null renders nothing.
    virtual std::unique_ptr<control_builder> render(const repo_client_context& context,
                                                    const repo_client_changes& changes,
                                                    const page_posts& posts) const = 0;
    // A freshly opened page restores its saved layout through its own message, posted here.
    virtual void post_initial_state(const page_posts&) {}
    // The symbol settings of the tab's diffs (null while the tab has none), for the diffs the page
    // rebuilds itself.
    virtual void use_symbol_settings(symbol_index_settings*) {}

    // Writes what the page holds unwritten (settings it would save when destroyed): the process
    // may end without destroying it.
    virtual void flush() {}

    virtual tab_title title() const { return {}; }
    virtual bool has_local_changes() const { return false; }
    virtual bool is_ready() const { return true; }
};
