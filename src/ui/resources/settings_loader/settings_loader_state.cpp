// Parsing settings texts and reporting their load errors.
#include "ui/resources/settings_loader/settings_loader_state.h"

#include "core/base/log.h"
#include "core/json/json_reader.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <cstring>

// Turns settings text into values and passes each failure through report as one formatted text.
// Parsing runs the JSON parser first and checks for blank text only after that failed. The
// snapshot that saving compares with is refreshed separately, once a layer has been filled.
void settings_loader_state::report(const load_error& error) const {
    const std::string text = format_load_error(error);
    if (target) {
        target->errorMessage(text);
        return;
    }
    log_stream() << text;
}

bool settings_loader_state::parse(substring path, substring text, value& out) const {
    json_parse_result parsed = parse_json(text, settings_value_limit);
    if (parsed.ok()) {
        out = std::move(parsed.document);
        return true;
    }
    substring body = text;
    // A file holding nothing but a byte order mark must count as blank too.
    if (body.length() >= 3 && std::memcmp(body.begin, "\xEF\xBB\xBF", 3) == 0)
        body.begin += 3;
    json_reader blank(body, "//", "/*", "*/");
    blank.skip_space();
    // Reaching the end without an error means there was only space and comments; otherwise the
    // parser's own message and place are reported.
    if (blank.cursor == blank.end && !blank.error_message) {
        out = value();
        return true;
    }
    load_error error;
    error.action = "parse settings";
    error.message = parsed.error->message;
    error.add_location(path.to_string(), parsed.error->line, parsed.error->column);
    report(error);
    return false;
}

void settings_loader_state::report_too_large(substring path) const {
    load_error error;
    error.action = "parse settings";
    error.message = settings_file_too_large;
    error.add_location(path.to_string(), -1, -1);
    report(error);
}

void settings_loader_state::note_loaded(substring path, const settings& layer) {
    // A package file's path has no entry and is passed over, so no snapshot is added here.
    const auto found = loaded_user_values.find(path.view());
    if (found != loaded_user_values.end())
        found->second = layer.to_value();
}
