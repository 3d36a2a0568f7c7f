// Colour-scheme files read into a merged document, and the document built into a styler: the
// fallback rules, the default style, the variables, the rules, the globals and the pre-blended
// translucent colours.
#include "text/syntax/schemes/scheme_loader.h"

#include "core/base/log.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/cache/plist_encoding.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/schemes/apply_scheme_globals.h"
#include "text/syntax/schemes/selector_styler.h"
#include "text/syntax/values/plist_reader.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/loader/special_files.h"

#include <algorithm>

namespace {

// SelectorStyler::load chooses the files, the JSON and plist readers merge them into one
// scheme_document, and build_styler turns that document into rule styles and globals. Globals and
// variables are kept by name, so a file read later replaces earlier entries, while rules are
// appended in reading order. The scope fallbacks are shared by the JSON files of one load and
// settled only once the last file is read. Reading failures end the load with a ParseException; a
// variable that cannot be parsed is logged and left out.
constexpr uint64_t scheme_read_limit = uint64_t(1) << 30;
const char* const json_extension = "velvane-color-scheme";
const char* const json_load_action = "parse velvane-color-scheme";

bool is_json_scheme(substring path) {
    const substring extension = path_extension(path);
    return extension == substring(json_extension) || extension == substring("hidden-color-scheme");
}

scheme_value json_scheme_value(const std::string& text, const std::string& path, int32_t position) {
    scheme_value out{text, path, -1, -1};
    if (position >= 0) {
        out.line = int16_t(position & 0xFFFF);
        out.column = int16_t(position >> 16);
    }
    return out;
}

// Every string member of an object into the map; anything else fails with the message.
void read_string_map(const value& object, const std::string& path, const char* map_message,
                     const char* member_message, std::map<std::string, scheme_value>& out) {
    if (!object.is_object())
        throw ParseException(map_message, object.position(), path);
    for (const auto& [key, member] : object.members()) {
        if (!member.is_string())
            throw ParseException(member_message, member.position(), path);
        out[key] = json_scheme_value(member.string_value(), path, member.position());
    }
}

// The caller must have checked that the value is an object. A member of the wrong type is skipped
// here as if absent, unlike in the globals and variables, where it throws.
scheme_rule read_json_rule(const value& object, const std::string& path) {
    scheme_rule rule;
    auto take = [&](const char* key, scheme_value& field) {
        auto found = object.members().find(key);
        if (found != object.members().end() && found->second.is_string())
            field = json_scheme_value(found->second.string_value(), path, found->second.position());
    };
    take("scope", rule.scope);
    take("foreground", rule.foreground);
    take("selection_foreground", rule.selection_foreground);
    take("background", rule.background);
    take("foreground_adjust", rule.foreground_adjust);
    take("font_style", rule.font_style);
    // resolve passes over empty texts, so an empty font_style is rewritten to "reset" to keep it
    // apart from a missing one.
    auto font_style = object.members().find("font_style");
    if (font_style != object.members().end() && font_style->second.is_string() &&
        rule.font_style.text.empty())
        rule.font_style.text = "reset";
    auto list = object.members().find("foreground");
    if (list != object.members().end() && list->second.is_array()) {
        for (const value& entry : list->second.elements()) {
            // A non-string entry ends the list with one empty value, which resolve drops: ["red",
            // 5, "blue"] leaves a single colour and therefore no palette.
            if (!entry.is_string()) {
                rule.foreground_list.push_back(json_scheme_value({}, path, entry.position()));
                break;
            }
            rule.foreground_list.push_back(json_scheme_value(entry.string_value(), path, entry.position()));
        }
    }
    return rule;
}

// Scopes are compared as whole texts, so a selector that merely contains the old scope does not
// count. The new scope found once settles an entry for the rest of the load; until then a later
// rule for the old scope replaces the copy held from an earlier one.
void update_fallbacks(const scheme_rule& rule, std::vector<scope_fallback>& fallbacks) {
    for (scope_fallback& fallback : fallbacks) {
        if (fallback.defined)
            continue;
        if (rule.scope.text == fallback.new_scope) {
            fallback.defined = true;
        } else if (rule.scope.text == fallback.old_scope) {
            fallback.rule = rule;
            // The number of dot-separated parts, so storage.type.function gives 2 + 1 = 3. It is
            // at least 1, and build_styler takes 0 to mean that the old scope was not seen.
            fallback.found = int32_t(std::count(rule.scope.text.begin(), rule.scope.text.end(), '.')) + 1;
        }
    }
}

// The colour-scheme file refused as what stands in its place.
[[noreturn]] void throw_not_a_regular_file(const std::string& path) {
    throw ParseException(format_load_error(not_a_regular_file_error(json_load_action, path)), -1, path);
}

// A scheme file that gave nothing refused with why: what stands in its place, or the text given.
void refuse_unread_scheme(read_failure failure, const std::string& path, const char* unreadable) {
    // Returns only when the failure is none, so callers may use what they read straight after.
    if (failure == read_failure::not_a_regular_file)
        throw_not_a_regular_file(path);
    if (failure != read_failure::none)
        throw ParseException(unreadable + path, -1, path);
}

// Every file of that name, package by package with the user's last.
std::vector<std::string> find_scheme_files(resource_loader& loader, substring path) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader.find_resource(path_file_name(path), false, found, arena);
    if (const auto folder = user_folder_in_place(loader, path_file_name(path), found))
        throw_not_a_regular_file(*folder);
    std::vector<std::string> out;
    for (const file_info& file : found)
        out.push_back(file.path.to_string());
    return out;
}

// "lineHighlight" → "line_highlight".
std::string snake_case(std::string_view key) {
    // Brings plist keys to the spelling of the JSON globals, so that both kinds of file fill the
    // same entries. A run of capitals is split letter by letter: "aBC" gives "a_b_c".
    std::string out;
    for (char c : key) {
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += char(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

void read_plist_scheme(resource_loader& loader, const std::string& path, scheme_document& document) {
    plist_document plist;
    plist_value root;
    refuse_unread_scheme(try_read_plist_file(loader, substring(path), root, plist, true), path,
                         "Unable to open ");

    const interned_name* foreground = plist.names.intern(substring("foreground"));
    const interned_name* selection_foreground = plist.names.intern(substring("selectionForeground"));
    const interned_name* background = plist.names.intern(substring("background"));
    const interned_name* font_style = plist.names.intern(substring("fontStyle"));
    try {
        const plist_value* elements = plist_as_dict(root).find(plist_keys::settings);
        if (!elements)
            throw ParseException("missing settings");
        for (const plist_value& element : plist_as_array(*elements)) {
            const plist_dict& entry = plist_as_dict(element);
            const plist_value* settings_value = entry.find(plist_keys::settings);
            if (!settings_value || settings_value->kind() != plist_kind::dict)
                continue;
            const plist_dict& settings = plist_as_dict(*settings_value);
            const plist_value* scope = entry.find(plist_keys::scope);
            // An entry without a scope carries globals, not a rule. Should there be several, they
            // merge and the later value of a key stands.
            if (!scope) {
                settings.for_each([&](const interned_name* key, const plist_value& v) {
                    document.globals[snake_case(std::string_view(key->bytes(), key->length))] =
                        scheme_value{plist_as_string(v).to_string(), path, -1, -1};
                });
                continue;
            }
            scheme_rule rule;
            rule.scope = scheme_value{plist_as_string(*scope).to_string(), path, -1, -1};
            auto take = [&](const interned_name* key, scheme_value& field) {
                if (const plist_value* v = settings.find(key))
                    field = scheme_value{plist_as_string(*v).to_string(), path, -1, -1};
            };
            take(foreground, rule.foreground);
            take(selection_foreground, rule.selection_foreground);
            take(background, rule.background);
            if (settings.find(font_style)) {
                take(font_style, rule.font_style);
                if (rule.font_style.text.empty())
                    rule.font_style.text = "reset";
            }
            document.rules.push_back(std::move(rule));
        }
    } catch (const ParseException&) {
        // One message replaces whatever went wrong inside the entries; a file that could not be
        // opened is refused before the try and keeps its own message.
        throw ParseException("Unabled to open color scheme " + path + ": malformed plist", -1, path);
    }
}

void log_bad_variable(const std::string& name, const scheme_value& v) {
    log_stream log;
    log << "Unable to parse variable " << name << " at ";
    write_scheme_position(log, v);
}

// The order matters: variables must be filled before a rule is resolved against them, the rules
// added before the globals are applied, and the globals applied before translucent colours can be
// blended with the background.
void build_styler(SelectorStyler& styler, scheme_document& document,
                  const std::vector<scope_fallback>& fallbacks) {
    for (const scope_fallback& fallback : fallbacks) {
        // Nothing is copied when the scheme styles the new scope itself or did not style the old
        // one. The copies go behind the rules that were read.
        if (fallback.defined || fallback.found == 0)
            continue;
        scheme_rule rule = fallback.rule;
        rule.scope.text = fallback.new_scope;
        document.rules.push_back(std::move(rule));
    }
    auto global = [&](const char* key) {
        auto found = document.globals.find(key);
        return found == document.globals.end() ? scheme_value{} : found->second;
    };
    scheme_rule default_rule;
    default_rule.foreground = global("foreground");
    default_rule.selection_foreground = global("selection_foreground");
    default_rule.font_style = global("font_style");
    const bool implicit_selection_foreground = global("implicit_selection_foreground").text == "true";

    scheme_variables variables;
    for (const auto& [name, v] : document.variables)
        if (!variables.add(name, v.text))
            log_bad_variable(name, v);

    // With false, the default style takes no selection foreground from its foreground; only the
    // global of that name sets one here.
    default_rule.resolve(variables, false, styler.default_style);
    // Empty styles hold the first four places, which apply_scheme_globals expects to be the diff
    // placeholders; adding them after the scheme's rules would put other rules there.
    for (const char* scope : {"diff.deleted", "diff.deleted.char", "diff.inserted", "diff.inserted.char"})
        styler.add_rule(substring(scope), rule_style{});
    for (const scheme_rule& rule : document.rules) {
        rule_style style;
        rule.resolve(variables, implicit_selection_foreground, style);
        styler.add_rule(substring(rule.scope.text), style);
    }
    apply_scheme_globals(styler, document, variables);

    // Read only now, because the scheme's own background is in place once apply_scheme_globals has
    // run.
    const color background = styler.globals.background;
    for (rule_style& style : styler.rule_styles) {
        // Unset colours must be skipped, as the blend returns alpha 1 and would turn them into
        // real ones.
        if (color_is_set(style.foreground) && style.foreground.a != 1)
            style.foreground = blend_over_opaque(style.foreground, background);
        if (color_is_set(style.background) && style.background.a != 1)
            style.background = blend_over_opaque(style.background, background);
    }
}

} // namespace

// Each load starts from a fresh list, since the entries record what that scheme defines. The
// narrower scopes need entries of their own because matching is by whole text: a rule for
// storage.type does not fill the one for storage.type.class.
std::vector<scope_fallback> make_scope_fallbacks() {
    return {
        {"keyword.declaration.function", "storage.type.function", false, 0, {}},
        {"keyword.declaration.class", "storage.type.class", false, 0, {}},
        {"keyword.declaration", "storage.type", false, 0, {}},
        {"constant.numeric.suffix", "storage.type.numeric", false, 0, {}},
        {"meta.mapping.key.yaml string.unquoted", "entity.name.tag.yaml", false, 0, {}},
    };
}

// Adds one file to what earlier files left in the document. Each of the three sections may be
// missing, and what was merged before a throw stays in the document.
void read_color_scheme_json(resource_loader& loader, const std::string& path, scheme_document& document,
                            std::vector<scope_fallback>& fallbacks) {
    inline_buffer bytes;
    refuse_unread_scheme(loader.try_read_file(substring(path), bytes, scheme_read_limit), path,
                         "Unable to read ");
    json_parse_result parsed = parse_json(bytes.view());
    if (!parsed) {
        load_error error{json_load_action, parsed.error->message, {}};
        error.add_location(path, parsed.error->line, parsed.error->column);
        throw ParseException(format_load_error(error), -1, path);
    }
    const value& top = parsed.document;
    if (!top.is_object())
        throw ParseException("top level value must be a map", top.position(), path);
    const value::object& members = top.members();
    auto globals = members.find("globals");
    // "defaults" is consulted only when "globals" is absent; with both present it is ignored.
    if (globals == members.end())
        globals = members.find("defaults");
    if (globals != members.end())
        read_string_map(globals->second, path, "globals must be a map", "globals values must be strings",
                        document.globals);
    auto variables = members.find("variables");
    if (variables != members.end())
        read_string_map(variables->second, path, "variables must be a map", "variable values must be strings",
                        document.variables);
    auto rules = members.find("rules");
    if (rules == members.end())
        return;
    if (!rules->second.is_array())
        throw ParseException("rules must be a vector", rules->second.position(), path);
    for (const value& element : rules->second.elements()) {
        if (!element.is_object())
            throw ParseException("rules must be maps", element.position(), path);
        document.rules.push_back(read_json_rule(element, path));
        update_fallbacks(document.rules.back(), fallbacks);
    }
}

void SelectorStyler::load(resource_loader& loader, const std::string& requested) {
    std::string path = requested;
    file_info info;
    // A tmTheme that does not exist gives way to a JSON scheme with the same path and base name.
    // If there is none either, the path is kept and the plist reader reports the failure.
    if (path_extension(substring(path)) == substring("tmTheme") && !loader.stat(substring(path), info)) {
        std::string json = path_replace_extension(substring(path), substring(json_extension));
        if (loader.stat(substring(json), info))
            path = json;
    }
    scheme_document document;
    std::vector<scope_fallback> fallbacks = make_scope_fallbacks();
    if (is_json_scheme(substring(path))) {
        const std::vector<std::string> files = find_scheme_files(loader, substring(path));
        if (files.empty())
            throw ParseException("Unable to find " + path, -1, path);
        for (const std::string& file : files)
            read_color_scheme_json(loader, file, document, fallbacks);
    } else {
        read_plist_scheme(loader, path, document);
        // JSON files named like the plist extend it, and finding none is no error. They are read
        // after it, so their globals replace the plist's and their rules follow its rules.
        const std::string overlay = path_replace_extension(substring(path), substring(json_extension));
        for (const std::string& file : find_scheme_files(loader, substring(overlay)))
            read_color_scheme_json(loader, file, document, fallbacks);
    }
    // The styler is first touched here, so a load that throws while reading leaves it as it was.
    build_styler(*this, document, fallbacks);
}
