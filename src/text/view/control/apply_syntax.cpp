// Setting a text control's syntax by path or by top-level scope.
#include "text/view/control/apply_syntax.h"

#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

#include <string_view>

namespace {

// A "scope:" argument names a syntax by its top-level scope.
std::string resolve_syntax(SyntaxFinder* finder, const std::string& argument) {
    constexpr std::string_view scope_prefix = "scope:";
    if (!argument.starts_with(scope_prefix) || !finder)
        return argument;
    const std::string path = finder->path_of_scope(
        substring(argument.data() + scope_prefix.size(), argument.size() - scope_prefix.size()));
    return path.empty() ? argument : path;
}

} // namespace

void apply_syntax(skyline_text_control* control, const std::string& argument) {
    const SP<settings>& values = control->view().attached_settings();
    if (!values)
        return;
    const std::string path = resolve_syntax(control->init_data().syntax_finder, argument);
    control->load_settings_files(values, substring(path));
    values->set("syntax", value(path));
    values->notify_changed();
}
