// What every section renderer of one page render gets: the page's parts, the tab's services, this
// pass's changes, the message function and the page context built for the pass.
#pragma once

#include "corvane/browse/records/page_parts.h"
#include "corvane/page_render/frame/browse_page_context.h"
#include "ui/resources/settings/settings.h"

// The parts of the page the sections read, each one const. Between them the sections show every
// part; what they cannot reach is the page's own update and its subscriptions. Each section hands
// on the smaller record or the part it reads.
using render_reads =
    page_parts<const browse_location_state, const browse_repository_state, const browse_working_state,
               const browse_refs_state, const browse_history_state, const browse_commit_message_state,
               const browse_layout_state, const browse_delivered_state, const browse_file_view_state,
               const browse_mode_state, const browse_command_history_state, const browse_navigation_state>;

struct page_render_call {
    render_reads page;
    const repo_client_context& client;
    const browse_page_changes& changes;
    const browse_page_post& post;
    browse_page_context context;
    // The "Preferences.velvane-settings" of the tab's settings loader, read once per render; null
    // without a loader.
    SP<settings> preferences;
};

SP<settings> load_page_preferences(const repo_client_context& client);

class resource_loader;
// Where the page's dropdown buttons load their menu resources from; null without a text environment.
resource_loader* page_menu_loader(const repo_client_context& client);
