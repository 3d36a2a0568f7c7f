// Loading the attribute layers and looking paths up in them.
#include "ostrel/attributes/attribute_store.h"

#include "core/text/inline_buffer.h"
#include "ostrel/config/config_locations.h"

namespace ostrel {

namespace {

// Every repository knows this macro.
constexpr char builtin_macros[] = "[attr]binary -diff -merge -text";

// Resolves the attributes of a path by laying rules over defaults, weakest first. load fills the
// defaults, the global rules, the macros and the info rules; load_directory adds the rules of one
// subdirectory and caches them; get_attributes copies the defaults and lets apply_rules overwrite
// fields layer by layer. For each field the last matching rule that sets it wins. load has to run
// before load_directory, which parses with the case setting and macros that load leaves behind.
substring directory_part(substring path) {
    const char* slash = path.rfind('/');
    return slash ? substring(path.begin, slash) : substring();
}

} // namespace

void attribute_store::load(substring git_dir, const config& configuration, bool ignore_case,
                           const std::vector<config_file>& configuration_files) {
    ignore_case_ = ignore_case;
    global_rules_.clear();
    macros_.clear();
    info_rules_.clear();
    defaults_ = path_attributes{};

    substring value;
    if (configuration.get_string(substring("core.autocrlf"), &value)) {
        // "true" also makes CRLF the default line end, while "input" leaves the end-of-line style
        // native.
        if (value.equals_nocase(substring("true"))) {
            defaults_.newline = newline_normalisation::autocrlf_true;
            defaults_.eol = eol_style::crlf;
        } else if (value.equals_nocase(substring("input"))) {
            defaults_.newline = newline_normalisation::autocrlf_input;
        }
    } else if (configuration.get_string(substring("core.eol"), &value)) {
        if (value.equals_nocase(substring("crlf")))
            defaults_.eol = eol_style::crlf;
        else if (value.equals_nocase(substring("lf")))
            defaults_.eol = eol_style::lf;
    }
    if (configuration.get_string(substring("gui.encoding"), &value))
        defaults_.encoding = encoding_from_alias(value);

    // The built-in macros go first, so the files read below can use "binary" or replace it with a
    // later definition.
    parse_attributes_text(arena_, substring(builtin_macros), substring(), ignore_case_, macros_, true,
                          global_rules_);

    // The machine's file sits beside the system configuration. The user's file is where git
    // looks for it on this platform: in the XDG configuration folder, whichever user
    // configuration files exist.
    std::string program_data_file, system_file;
    for (const config_file& file : configuration_files) {
        // A system configuration at /etc/gitconfig gives the directory /etc and so the file
        // /etc/gitattributes.
        const std::string directory = directory_part(substring(file.path)).to_string();
        if (file.level == config_level::program_data)
            program_data_file = directory + "/attributes";
        else if (file.level == config_level::system)
            system_file = directory + "/gitattributes";
    }
    std::string user_file;
    if (!configuration.get_string_copy(substring("core.attributesfile"), &user_file)) {
        const std::string xdg = xdg_config_dir();
        if (!xdg.empty())
            user_file = xdg + "/attributes";
    }
    const std::string top_level = work_tree_ + "/.gitattributes";
    // The order of this array is the precedence: rules are appended to one list, so the top-level
    // file overrides the user's, which overrides the machine's.
    const std::string* files[] = {&program_data_file, &system_file, &user_file, &top_level};
    for (const std::string* path : files) {
        if (path->empty() || !fs_)
            continue;
        load_attributes_file(*fs_, arena_, substring(*path), substring(), ignore_case_, macros_, true,
                             global_rules_);
    }

    // Macros defined in info/attributes serve that file only.
    if (fs_) {
        // The copy is taken after the loop so that the info file can use the macros of the files
        // before it, while macros_, which load_directory reads later, stays unchanged.
        attribute_macros info_macros = macros_;
        const std::string info = git_dir.to_string() + "/info/attributes";
        load_attributes_file(*fs_, arena_, substring(info), substring(), ignore_case_, info_macros, true,
                             info_rules_);
    }
}

const std::vector<attribute_rule>& attribute_store::load_directory(substring file_path, substring directory) {
    inline_buffer key;
    key.append(directory);
    // With case ignored, "Src" and "src" share one entry. The folded key also serves as the base
    // of the patterns.
    if (ignore_case_) {
        for (size_t i = 0; i < key.size(); ++i)
            key.data()[i] = ascii_lower(key.data()[i]);
    }
    if (auto* found = directories_.find(key.view()))
        return **found;
    // The vector is stored even when it stays empty, so a directory without a readable file is not
    // tried again.
    auto rules = std::make_unique<std::vector<attribute_rule>>();
    if (fs_)
        load_attributes_file(*fs_, arena_, file_path, key.view(), ignore_case_, macros_, false, *rules);
    // The key views a local buffer, so the table needs a copy that lives as long as the store.
    const substring stored = arena_.copy(key.view());
    auto& slot = directories_.insert(stored, std::move(rules));
    return *slot.value;
}

void attribute_store::apply_rules(const std::vector<attribute_rule>& rules, const match_path& path,
                                  path_attributes& attributes) const {
    for (const attribute_rule& rule : rules) {
        pattern_match state = pattern_match::none;
        rule.pattern.matches(path, false, state);
        if (state != pattern_match::matched)
            continue;
        const attribute_settings& s = rule.settings;
        if (s.encoding)
            attributes.encoding = s.encoding;
        if (s.working_tree_encoding)
            attributes.working_tree_encoding = s.working_tree_encoding;
        if (!s.filter.empty())
            attributes.filter = s.filter;
        // The values 1 to 3 mean the same in both enums, so "text" (2) casts straight to text_set.
        // "!text" drops what earlier rules chose and returns to the configured default.
        if (s.text >= attribute_text_unset && s.text <= attribute_text_auto)
            attributes.newline = static_cast<newline_normalisation>(s.text);
        else if (s.text == attribute_text_default)
            attributes.newline = defaults_.newline;
        if (s.eol >= attribute_eol_native && s.eol <= attribute_eol_crlf) {
            attributes.eol = static_cast<eol_style>(s.eol);
            // "eol=native" clears the flag that an earlier lf or crlf rule set.
            attributes.eol_attribute = s.eol != attribute_eol_native;
        } else if (s.eol == attribute_eol_default) {
            attributes.eol = defaults_.eol;
            attributes.eol_attribute = false;
        }
    }
}

path_attributes attribute_store::get_attributes(const match_path& path) const {
    path_attributes attributes = defaults_;
    apply_rules(global_rules_, path, attributes);
    const char* end = path.path + path.length;
    // For "src/lib/a.c" this looks up "src" and then "src/lib", so the deeper directory overrides.
    // It only finds rules that are already loaded; a directory not yet loaded adds nothing.
    for (const char* p = path.path; p < end; ++p) {
        if (*p != '/')
            continue;
        if (auto* rules = directories_.find(substring(path.path, p)))
            apply_rules(**rules, path, attributes);
    }
    // The info rules come last and therefore override those of every directory.
    apply_rules(info_rules_, path, attributes);
    return attributes;
}

} // namespace ostrel
