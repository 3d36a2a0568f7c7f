// The text services every text view of a process shares: syntax discovery and loading, colour
// schemes, meta information and fonts, made once at start-up and destroyed in reverse order.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"

#include <memory>
#include <string>
#include <vector>

class DictionaryManager;
class PackageSyntaxLoader;
class StylerManager;
class TextBuffer;
class menu_set;
class px_canvas_font_factory;
class token_layout_factory;
class settings;

class text_control_environment {
public:
    // The snippet index and the completion loader exist only with_snippets; both start-up paths
    // ask for them.
    text_control_environment(resource_loader* resources, settings_loader* settings, menu_set* menus,
                             window_factory* windows, bool with_snippets);
    ~text_control_environment();
    text_control_environment(const text_control_environment&) = delete;
    text_control_environment& operator=(const text_control_environment&) = delete;

    // A plain-text buffer on the environment's services.
    SP<TextBuffer> create_buffer();
    // Reads the Preferences layer and follows its changes; the spelling service keeps its word
    // lists there.
    void load_settings();
    text_control_init_data init_data(recent_entry_list* recent_completions = nullptr) const;

    resource_loader* resources;
    settings_loader* settings_files;
    std::unique_ptr<SyntaxFinder> syntax_finder;
    std::unique_ptr<PackageSyntaxLoader> syntax_loader;
    std::unique_ptr<StylerManager> styler_manager;
    std::unique_ptr<MetaInfoManager> meta_info_manager;
    DictionaryManager* dictionary_manager = nullptr;
    SnippetManager* snippet_manager = nullptr;
    completion_loader* completions = nullptr;
    window_factory* windows;
    std::unique_ptr<px_canvas_font_factory> font_factory;
    std::unique_ptr<token_layout_factory> layout_factory;
    // What views of the environment's buffers are made with: the environment's fonts, token
    // renderers and colour schemes until the owner sets others, and the main loop's queue.
    view_services views;
    // What the Preferences say to leave out of snippet lists, as last read.
    std::vector<std::string> ignored_snippets;

private:
    void read_ignored_snippets();

    // The services behind snippet_manager and completions.
    std::unique_ptr<SnippetManager> owned_snippets_;
    std::unique_ptr<DictionaryManager> owned_dictionaries_;
    std::unique_ptr<completion_loader> owned_completions_;

    SP<settings> preferences_;
};
