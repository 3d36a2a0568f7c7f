// What every section renderer of one page render gets: the page, the tab's services, this pass's
// changes, the message function and the page context built for the pass.
#pragma once

#include "corvane/page_render/frame/browse_page_context.h"
#include "ui/resources/settings/settings.h"

struct page_render_call {
    const browse_page& page;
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
