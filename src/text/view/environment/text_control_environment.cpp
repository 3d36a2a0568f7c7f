// Making, connecting and destroying the shared text services.
#include "text/view/environment/text_control_environment.h"

#include "platform/px_platform.h"
#include "render/text/font_factory.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/completions/completion_loader.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/syntax/schemes/styler_manager.h"
#include "text/view/environment/standard_text_control_parts.h"
#include "text/view/render/token_renderer_factory.h"
#include "text/view/snippets/snippet_manager.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

text_control_environment::text_control_environment(resource_loader* resource_files, settings_loader* settings,
                                                   menu_set* menus, window_factory* window_maker,
                                                   bool with_snippets)
    : resources(resource_files), settings_files(settings), windows(window_maker) {
    syntax_finder = std::make_unique<SyntaxFinder>(*resources, settings_files, menus);
    syntax_loader = std::make_unique<PackageSyntaxLoader>(*resources, *syntax_finder);
    styler_manager = std::make_unique<StylerManager>(*resources);
    meta_info_manager = std::make_unique<MetaInfoManager>(*resources);
    owned_dictionaries_ = std::make_unique<DictionaryManager>(resources);
    dictionary_manager = owned_dictionaries_.get();
    if (with_snippets) {
        owned_snippets_ = std::make_unique<SnippetManager>(*resources);
        snippet_manager = owned_snippets_.get();
        owned_completions_ = std::make_unique<completion_loader>(*resources);
        completions = owned_completions_.get();
    }
    font_factory = std::make_unique<px_canvas_font_factory>();
    layout_factory = std::make_unique<token_renderer_factory>();
    // Views of the environment's buffers measure with its fonts, lay out with token renderers and
    // take their colours from its schemes, unless the owner chooses others. What they hand back to
    // the main thread (gathered completions, the refresh after new settings) runs on its loop.
    views.fonts = font_factory.get();
    views.layouts = layout_factory.get();
    views.schemes = styler_manager.get();
    views.main_queue = &px_main_queue;
}

text_control_environment::~text_control_environment() {
    if (preferences_)
        preferences_->clear_on_change(this);
    // Later services use earlier ones: the reverse of the order of creation.
    layout_factory.reset();
    font_factory.reset();
    completions = nullptr;
    owned_completions_.reset();
    snippet_manager = nullptr;
    owned_snippets_.reset();
    dictionary_manager = nullptr;
    owned_dictionaries_.reset();
    meta_info_manager.reset();
    styler_manager.reset();
    syntax_loader.reset();
    syntax_finder.reset();
}

SP<TextBuffer> text_control_environment::create_buffer() {
    return make_sp<TextBuffer>(syntax_loader->plain_text(), meta_info_manager.get(), dictionary_manager);
}

void text_control_environment::load_settings() {
    if (!settings_files)
        return;
    preferences_ = settings_files->load("Preferences.velvane-settings");
    if (!preferences_)
        return;
    read_ignored_snippets();
    preferences_->add_on_change(this, [this] { read_ignored_snippets(); });
    // Added and ignored words are the user's: they are written to the Preferences file at once.
    dictionary_manager->words_saved = [files = settings_files] {
        files->save("Preferences.velvane-settings");
    };
    dictionary_manager->set_settings(preferences_);
}

void text_control_environment::read_ignored_snippets() {
    ignored_snippets.clear();
    preferences_->get_string_array("ignored_snippets", ignored_snippets);
    if (snippet_manager)
        snippet_manager->set_ignored(ignored_snippets);
}

text_control_init_data text_control_environment::init_data(recent_entry_list* recent_completions) const {
    text_control_init_data init;
    init.resources = resources;
    init.settings = settings_files;
    init.recent_completions = recent_completions;
    init.syntax_finder = syntax_finder.get();
    init.snippet_manager = snippet_manager;
    init.meta_info_manager = meta_info_manager.get();
    init.completions = completions;
    init.windows = windows;
    init.fonts = font_factory.get();
    init.parts = &standard_text_control_parts();
    return init;
}
