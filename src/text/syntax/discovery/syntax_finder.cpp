// Syntax discovery: the summary cache of definition headers, the extension, scope, name and
// first-line tables built from it and from the extension settings, and the "file_types" menu.
#include "text/syntax/discovery/syntax_finder.h"

#include "core/base/log.h"
#include "core/codec/byte_stream.h"
#include "core/codec/md5.h"
#include "core/fs/path.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "core/text/unicode_properties.h"
#include "platform/menu/menu_set.h"
#include "text/syntax/build/syntax_build_context.h"
#include "text/syntax/cache/cache_file.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/resolve/resolve_syntax.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

using discovered_list = std::vector<std::pair<std::string, uint64_t>>;

// Old path first, present path second. canonical_path applies an entry only when the new path is a
// known syntax, so the table has no effect where the package is absent.
const std::array<std::pair<const char*, const char*>, 5> moved_syntax_paths = {{
    {"Packages/JavaScript/JSON.velvane-syntax", "Packages/JSON/JSON.velvane-syntax"},
    {"Packages/ASP/HTML-ASP.velvane-syntax", "Packages/ASP/HTML (ASP).velvane-syntax"},
    {"Packages/Java/Java Server Pages (JSP).velvane-syntax", "Packages/Java/HTML (JSP).velvane-syntax"},
    {"Packages/Rails/Ruby on Rails.velvane-syntax", "Packages/Rails/Ruby (Rails).velvane-syntax"},
    {"Packages/Rails/Ruby Haml.velvane-syntax", "Packages/Rails/HAML.velvane-syntax"},
}};

std::string_view extension_of(std::string_view path) {
    return path_extension(path).view();
}

// Directory, '/' and stem: the path without its extension.
std::string_view without_extension(std::string_view path) {
    const std::string_view extension = extension_of(path);
    // The extra 1 is the dot, which the extension does not include:
    // "Packages/Java/Java.tmLanguage" loses 10 + 1 characters and becomes "Packages/Java/Java".
    return extension.empty() ? path : path.substr(0, path.size() - extension.size() - 1);
}

std::string stem_of(std::string_view path) {
    return path_stem(path).to_string();
}

bool ascii_less_case_insensitive(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = ascii_lower(a[i]);
        const char y = ascii_lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

// Works on code points rather than bytes, so letters outside ASCII are lowered too. It must be
// applied alike when storing and when looking up keys of lower_extensions_.
std::string lower_case(std::string_view text) {
    std::string out;
    for (char32_t c : utf8_to_utf32(substring(text))) {
        char bytes[8];
        bool invalid = false;
        const size_t n = utf8_encode(to_lower_codepoint(c), bytes, invalid);
        out.append(bytes, n);
    }
    return out;
}

void write_string_list(binary_output_stream& out, const std::vector<std::string>& list) {
    out.write_u32(static_cast<uint32_t>(list.size()));
    for (const std::string& text : list)
        out.write_string(text);
}

void read_string_list(binary_input_stream& in, std::vector<std::string>& out) {
    uint32_t count = 0;
    in.read_u32(count);
    // Stops at the end of the data as well as at the count, so a wrong count cannot make the list
    // grow without input.
    for (uint32_t i = 0; i < count && in.remaining() > 0; ++i) {
        out.emplace_back();
        in.read_string(out.back());
    }
}

// Produces the ordered list of definitions that the rest of the finder works from. The order
// matters beyond the cache comparison: when two definitions claim the same extension, scope or
// first line, the one later in this list wins.
discovered_list discover(resource_loader& loader) {
    memory_arena arena(4096, 16384);
    std::vector<file_info> found;
    loader.find_resources("*.tmLanguage", found, arena);
    loader.find_resources("*.velvane-syntax", found, arena);
    discovered_list list;
    list.reserve(found.size());
    for (const file_info& info : found)
        list.emplace_back(info.path.to_string(), static_cast<uint64_t>(info.last_write_time));
    // Leaving the extension out of the key makes files of one stem compare equal, and the stable
    // sort then keeps the order of the two searches: JSON.tmLanguage comes before
    // JSON.velvane-syntax, and the loop below drops the former.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return ascii_less_case_insensitive(without_extension(a.first), without_extension(b.first));
    });
    // A property-list grammar is hidden by the file of the same stem that follows it.
    discovered_list kept;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i + 1 < list.size() && without_extension(list[i].first) == without_extension(list[i + 1].first)) {
            const std::string_view extension = extension_of(list[i].first);
            if (extension == "tmLanguage" || extension == "tmlanguage")
                continue;
        }
        // Moving the entry out is fine because later rounds look only at their own index and the
        // one after it.
        kept.push_back(std::move(list[i]));
    }
    return kept;
}

// Judged by file name alone, whatever the package. The file still gets a summary and a place in
// the cache; reload skips it when it fills the tables from the summaries.
bool is_deprecated(std::string_view path) {
    const std::string_view name = path_file_name(path).view();
    return name == "HTML.tmLanguage" || name == "HTML (Rails).tmLanguage";
}

// Hashes the sixteen bytes instead of mixing the numbers arithmetically; with XOR, for example,
// two equal digests would cancel to 0.
uint64_t combined_stamp(uint64_t summary_digest, uint64_t settings_digest) {
    binary_output_stream both;
    both.write_u64(summary_digest);
    both.write_u64(settings_digest);
    return digest_stamp(both.data(), both.size());
}

// The caption or command in the menu's arena.
const char* arena_text(memory_arena& arena, const std::string& text) {
    // One byte more than the text for the terminator. The result lives as long as the arena, so a
    // menu must never outlast the arena it was built with.
    char* out = static_cast<char*>(arena.allocate(text.size() + 1));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

// The JSON string body: what write_json_string writes without its quotes.
std::string json_body(const std::string& text) {
    inline_buffer out;
    write_json_string(text, out);
    const std::string quoted = out.str();
    // Cuts the first and last character, the quotes. The text a"b is written as "a\"b" and comes
    // back as a\"b, ready to be placed between quotes in a command's arguments.
    return quoted.substr(1, quoted.size() - 2);
}

// Finds or creates the submenu with this caption; an empty group means the menu itself. A submenu
// is told from an entry by its empty command. The returned reference points into a vector and
// holds only until something is next added to that vector, so callers use it at once.
menu_item_t& group_of(menu_item_t& menu, memory_arena& arena, const std::string& group) {
    if (group.empty())
        return menu;
    for (menu_item_t& child : menu.children) {
        if (child.command[0] == '\0' && group == child.caption)
            return child;
    }
    menu_item_t entry;
    entry.caption = arena_text(arena, group);
    menu.children.push_back(std::move(entry));
    return menu.children.back();
}

// Leaves the first from children where they are. The early return also keeps the start iterator
// from passing the end of a shorter list.
void sort_children(std::vector<menu_item_t>& children, size_t from) {
    if (children.size() <= from)
        return;
    std::sort(
        children.begin() + static_cast<std::ptrdiff_t>(from), children.end(),
        [](const menu_item_t& a, const menu_item_t& b) { return strcasecmp(a.caption, b.caption) < 0; });
}

} // namespace

// The order of the fields is the cache format. read_syntax_summary has to read them in the same
// order and widths, so a change here needs the matching change there.
void write_syntax_summary(binary_output_stream& out, const syntax_summary& summary) {
    out.write_string(summary.path);
    out.write_string(summary.name);
    out.write_string(summary.symbol_name);
    out.write_string(summary.scope);
    out.write_string(summary.first_line_match);
    out.write_u8(summary.hidden);
    write_string_list(out, summary.file_extensions);
    write_string_list(out, summary.hidden_file_extensions);
}

void read_syntax_summary(binary_input_stream& in, syntax_summary& out) {
    in.read_string(out.path);
    in.read_string(out.name);
    in.read_string(out.symbol_name);
    in.read_string(out.scope);
    in.read_string(out.first_line_match);
    in.read_u8(out.hidden);
    read_string_list(in, out.file_extensions);
    read_string_list(in, out.hidden_file_extensions);
}

// Only the stem is kept: "Packages/Java/Java.velvane-syntax" gives "Java.velvane-settings".
// Definitions with the same stem in different packages therefore share one settings name.
std::string syntax_settings_file_name(substring path) {
    return stem_of(path.view()) + ".velvane-settings";
}

std::string package_of_path(substring path) {
    const std::string_view text = path.view();
    constexpr size_t prefix = 9; // "Packages/"
    if (text.size() <= prefix)
        return std::string();
    // For "Packages/Java/Java.tmLanguage" the search from index 9 finds the slash at 13, and the 4
    // characters between are "Java". The prefix itself is not compared, and a path with no further
    // slash has no package.
    const size_t slash = text.find('/', prefix);
    return slash == std::string_view::npos ? std::string() : std::string(text.substr(prefix, slash - prefix));
}

SyntaxFinder::SyntaxFinder(resource_loader& loader, settings_loader* settings, menu_set* menus)
    : loader_(loader), settings_(settings), menus_(menus) {
    // The settings files are watched too because their extension lists feed the same tables. The
    // three listeners share one timer, so a change seen by several of them still leads to one
    // reload.
    for (const char* pattern : {"*.velvane-settings", "*.tmLanguage", "*.velvane-syntax"})
        loader_.add_coalesced_listener(this, pattern, [this] { queue_reload(); });
    reload();
}

SyntaxFinder::~SyntaxFinder() {
    // Removing the listeners before cancelling means no late change can arm the timer for an
    // object that is going away.
    loader_.remove_change_listeners(this);
    timer_.cancel();
}

void SyntaxFinder::queue_reload() {
    // Observers are told once that loading has begun; further changes before the reload runs
    // merely restart the delay. reload clears the flag.
    if (!loading.current) {
        loading.current = true;
        notify(loading);
    }
    timer_.arm([this] { reload(); });
}

// Gives one summary for each found file, from the cache if its paths and stamps match the list,
// otherwise by resolving each definition. The payload is count, paths, count, stamps, count,
// summaries. digest receives the stamp of that payload on both routes.
std::vector<syntax_summary> SyntaxFinder::summaries(const discovered_list& found, uint64_t& digest) {
    std::vector<syntax_summary> out;
    inline_buffer payload;
    if (read_cache_file(loader_, syntax_summary_cache_path, cache_tag_syntax_summary, 0, 0, payload,
                        cache_read_limit)) {
        binary_input_stream in(payload.data(), payload.data() + payload.size());
        uint32_t count = 0;
        in.read_u32(count);
        bool usable = count == found.size();
        for (uint32_t i = 0; usable && i < count; ++i) {
            std::string path;
            in.read_string(path);
            usable = path == found[i].first;
        }
        // Read only while the paths agree: after a mismatch the stream stands in the middle of the
        // path list, and the next bytes are not a count.
        if (usable)
            in.read_u32(count);
        usable = usable && count == found.size();
        for (uint32_t i = 0; usable && i < count; ++i) {
            uint64_t stamp = 0;
            in.read_u64(stamp);
            usable = stamp == found[i].second;
        }
        // Nothing has been added to out before this point, so a rejected cache leaves it empty for
        // the rebuild below.
        if (usable) {
            in.read_u32(count);
            for (uint32_t i = 0; i < count && in.remaining() > 0; ++i) {
                out.emplace_back();
                read_syntax_summary(in, out.back());
            }
            digest = digest_stamp(payload.data(), payload.size());
            return out;
        }
    }

    log_stream(__func__, __FILE__, __LINE__) << "generating syntax summary";
    for (const auto& [path, stamp] : found) {
        syntax_summary summary;
        syntax_build_context build(loader_, false);
        ResolvedSyntax header;
        try {
            // This comes before any field is set, so a definition that throws leaves the summary
            // wholly empty. reload recognises the failure by the empty path.
            resolve_syntax(build, path, header, true);
            summary.path = path;
            summary.name = header.name;
            summary.symbol_name = header.symbol_name;
            summary.scope = header.scope;
            summary.first_line_match = header.first_line_match;
            summary.hidden = header.hidden ? 1 : 0;
            summary.file_extensions = header.file_extensions;
            summary.hidden_file_extensions = header.hidden_file_extensions;
        } catch (const ParseException& error) {
            // The error may come from another file that the definition pulls in, so its own source
            // is named when it has one.
            log_stream(__func__, __FILE__, __LINE__)
                << "error parsing lexer: " << (error.source().empty() ? path : error.source()) << ": "
                << error.what();
        }
        // A failed definition is kept as an empty entry and goes into the cache as well. It is not
        // parsed again as long as the cached listing still matches.
        out.push_back(std::move(summary));
    }
    binary_output_stream encoded;
    encoded.write_u32(static_cast<uint32_t>(found.size()));
    for (const auto& entry : found)
        encoded.write_string(entry.first);
    encoded.write_u32(static_cast<uint32_t>(found.size()));
    for (const auto& entry : found)
        encoded.write_u64(entry.second);
    encoded.write_u32(static_cast<uint32_t>(out.size()));
    for (const syntax_summary& summary : out)
        write_syntax_summary(encoded, summary);
    write_cache_file(loader_, syntax_summary_cache_path, cache_tag_syntax_summary, 0, 0, encoded.data(),
                     encoded.size());
    digest = digest_stamp(encoded.data(), encoded.size());
    return out;
}

// The last registration of an extension wins in both maps. Registering "C" for one syntax and then
// "c" for another keeps both in extensions_, while lower_extensions_ has just "c" with the second
// path. The caller holds lock_.
void SyntaxFinder::register_extension(const std::string& path, const std::string& extension, int32_t hidden) {
    extensions_[extension] = path;
    lower_extensions_[lower_case(extension)] = path;
    // Creates the syntax's entry if there is none yet. The list is kept per syntax and is not cut
    // when another syntax takes the extension over; an extension may appear twice if it was
    // registered both as hidden and as visible.
    std::vector<std::pair<std::string, int32_t>>& listed = syntaxes_[path].extensions;
    const std::pair<std::string, int32_t> entry(extension, hidden);
    if (std::find(listed.begin(), listed.end(), entry) == listed.end())
        listed.push_back(entry);
}

// Adds the extensions that the settings give to each definition. reload calls it after the
// summaries have been registered, so the settings override what the definitions claim. The digest
// covers the lists as read, which lets a change of settings alone alter the stamp; without a
// settings loader it is 0.
uint64_t SyntaxFinder::register_settings(const discovered_list& found) {
    if (settings_ == nullptr)
        return 0;
    binary_output_stream stream;
    for (const auto& entry : found) {
        const SP<settings> layered = settings_->load(syntax_settings_file_name(entry.first));
        std::vector<std::string> extensions;
        std::vector<std::string> hidden;
        if (layered) {
            layered->get_string_array("extensions", extensions);
            layered->get_string_array("hidden_extensions", hidden);
        }
        for (const std::string& extension : hidden)
            register_extension(entry.first, extension, 1);
        for (const std::string& extension : extensions)
            register_extension(entry.first, extension, 0);
        // Written even when both lists are empty, with the path first, so that moving an extension
        // from one syntax to another changes the digest.
        stream.write_string(entry.first);
        write_string_list(stream, extensions);
        write_string_list(stream, hidden);
    }
    return digest_stamp(stream.data(), stream.size());
}

menu_item_t SyntaxFinder::file_types_menu(memory_arena& arena) const {
    std::lock_guard<std::mutex> hold(lock_);
    return menu_unlocked(arena);
}

// The caller holds lock_. std::mutex cannot be locked twice by one thread, so reload, which
// already has it, calls this rather than file_types_menu. Captions and commands built here live in
// arena, which must outlive the returned menu.
menu_item_t SyntaxFinder::menu_unlocked(memory_arena& arena) const {
    menu_item_t root;
    menu_item_t open_all;
    open_all.caption = "Open all with current extension as...";
    menu_item_t separator;
    separator.caption = "-";
    // These two must stay children 0 and 1: the code below reaches the "Open all" submenu as
    // children[0] and starts sorting at index 2.
    root.children.push_back(std::move(open_all));
    root.children.push_back(std::move(separator));

    std::vector<std::string> visible;
    std::unordered_map<std::string, int> per_package;
    for (const std::string& path : discovered_) {
        const auto known = syntaxes_.find(path);
        // A path is unknown here when nothing registered it, as with a definition that failed to
        // parse and has no extensions in its settings.
        if (known == syntaxes_.end() || known->second.hidden)
            continue;
        visible.push_back(path);
        // Counted in a pass of its own, because the grouping below needs a package's total before
        // its first entry is placed.
        ++per_package[package_of_path(path)];
    }
    for (const std::string& path : visible) {
        const auto named = names_.find(path);
        const std::string caption = named != names_.end() ? named->second : stem_of(path);
        const std::string package = package_of_path(path);
        std::string group;
        // A package gets a submenu only if it has more than one visible syntax. With two visible
        // ones in Rails both go under "Rails", while a single one in Java stays at the top level.
        // XML and C++ stay ungrouped whatever their count.
        if (per_package[package] > 1 && package != "XML" && package != "C++")
            group = stem_of(package);
        // A finished command reads set_file_type {"syntax": "Packages/Java/Java.velvane-syntax"}.
        // The path is escaped because it stands inside a JSON string.
        const std::string arguments = " {\"syntax\": \"" + json_body(path) + "\"}";
        menu_item_t set_entry;
        set_entry.caption = arena_text(arena, json_body(caption));
        set_entry.command = arena_text(arena, "set_file_type" + arguments);
        menu_item_t assign_entry;
        assign_entry.caption = set_entry.caption;
        assign_entry.command = arena_text(arena, "assign_file_type" + arguments);
        group_of(root, arena, group).children.push_back(std::move(set_entry));
        // children[0] is indexed afresh each time: the line above may have grown root.children and
        // moved its elements, so a reference kept from before the loop would dangle.
        group_of(root.children[0], arena, group).children.push_back(std::move(assign_entry));
    }
    sort_children(root.children, 2);
    sort_children(root.children[0].children, 0);
    // Top-level commands have no children, so sorting theirs does nothing; the loop needs no test
    // for submenus.
    for (size_t i = 2; i < root.children.size(); ++i)
        sort_children(root.children[i].children, 0);
    for (menu_item_t& child : root.children[0].children)
        sort_children(child.children, 0);
    return root;
}

// Rebuilds the tables from the files found, their summaries and then the settings, registers the
// menu, and tells observers if the combined stamp changed.
void SyntaxFinder::reload() {
    uint64_t stamp = 0;
    {
        // Held for the whole rebuild, so a lookup from another thread sees the old tables or the
        // new ones but not a half-filled state. The block ends before the notifications because
        // observers may call the lookup methods, which take the same lock.
        std::lock_guard<std::mutex> hold(lock_);
        extensions_.clear();
        lower_extensions_.clear();
        syntaxes_.clear();
        scopes_.clear();
        names_.clear();
        path_scopes_.clear();
        symbol_names_.clear();
        first_lines_.clear();

        const discovered_list found = discover(loader_);
        discovered_.clear();
        for (const auto& entry : found)
            discovered_.push_back(entry.first);
        uint64_t summary_digest = 0;
        const std::vector<syntax_summary> all = summaries(found, summary_digest);
        for (const syntax_summary& summary : all) {
            if (summary.path.empty())
                continue;
            if (is_deprecated(summary.path)) {
                log_stream(__func__, __FILE__, __LINE__)
                    << "ignoring deprecated syntax definition: " << summary.path;
                continue;
            }
            // Hidden and visible extensions resolve files alike; the flag is merely recorded in
            // the syntax's list.
            for (const std::string& extension : summary.hidden_file_extensions)
                register_extension(summary.path, extension, 1);
            for (const std::string& extension : summary.file_extensions)
                register_extension(summary.path, extension, 0);
            // The entry may already exist with the extensions registered just above, so its fields
            // are set one by one instead of replacing the whole.
            syntax_info& info = syntaxes_[summary.path];
            info.name = summary.name;
            info.scope = summary.scope;
            info.hidden = summary.hidden;
            if (!summary.scope.empty()) {
                // If two definitions share a scope, the later path replaces the earlier one here,
                // while path_scopes_ still knows the scope of both.
                scopes_[summary.scope] = summary.path;
                path_scopes_[summary.path] = summary.scope;
                symbol_names_[summary.scope] = summary.symbol_name;
            }
            if (!summary.first_line_match.empty()) {
                oniguruma::regex pattern;
                try {
                    oniguruma::regex::compile(pattern, summary.first_line_match, 0);
                    if (!pattern.empty())
                        first_lines_.emplace_back(std::move(pattern), summary.path);
                } catch (const oniguruma::regex_error& error) {
                    log_stream(__func__, __FILE__, __LINE__)
                        << "unable to parse firstLineMatch \"" << summary.first_line_match
                        << "\":" << error.what();
                }
            }
            if (!summary.name.empty())
                names_[summary.path] = summary.name;
        }
        const uint64_t settings_digest = register_settings(found);
        if (menus_ != nullptr) {
            // The menu's texts point into this arena, so the ownership of the two is handed over
            // together.
            auto arena = std::make_unique<memory_arena>(4096, 16384);
            menu_item_t menu = menu_unlocked(*arena);
            menus_->register_menu("file_types", std::move(menu), std::move(arena));
        }
        // Both digests count: a change of either alone changes the stamp.
        stamp = combined_stamp(summary_digest, settings_digest);
    }
    if (stamp != current) {
        current = stamp;
        notify(*this);
    }
    // Cleared even when the stamp is unchanged, or observers would see loading forever. It comes
    // after the notification above, so the end of loading is announced once the new tables have
    // been.
    if (loading.current) {
        loading.current = false;
        notify(loading);
    }
}

// Tries the exact spelling, then the lowered key among the exact ones, then the table of lowered
// extensions. With "txt" registered, "TXT" is found in the second step; with "CMakeLists.txt"
// registered, "cmakelists.txt" is found in the third. An empty string means none. The caller holds
// lock_.
std::string SyntaxFinder::extension_unlocked(substring key) const {
    const std::string exact = key.to_string();
    if (const auto found = extensions_.find(exact); found != extensions_.end())
        return found->second;
    const std::string lower = lower_case(exact);
    if (const auto found = extensions_.find(lower); found != extensions_.end())
        return found->second;
    if (const auto found = lower_extensions_.find(lower); found != lower_extensions_.end())
        return found->second;
    return std::string();
}

std::string SyntaxFinder::syntax_for_extension(substring key) const {
    std::lock_guard<std::mutex> hold(lock_);
    return extension_unlocked(key);
}

// Tries the whole name first and then ever shorter endings, so the longest registered one wins:
// "a.tar.gz" is tried as "a.tar.gz", "tar.gz" and "gz".
std::string SyntaxFinder::syntax_for_file_name(substring path) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::string_view name = path_file_name(path).view();
    while (true) {
        std::string answer = extension_unlocked(name);
        if (!answer.empty())
            return answer;
        // The text after a dot (the last of a run) that is not the name's last character.
        size_t next = std::string_view::npos;
        // Starting at 1 leaves a leading dot alone, so ".profile" is tried only as a whole. Each
        // round cuts at least two characters, which ends the outer loop.
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] == '.' && i + 1 < name.size() && name[i + 1] != '.') {
                next = i + 1;
                break;
            }
        }
        if (next == std::string_view::npos)
            return std::string();
        name = name.substr(next);
    }
}

std::string SyntaxFinder::find_by_first_line(const char32_t* begin, const char32_t* end) const {
    std::lock_guard<std::mutex> hold(lock_);
    oniguruma::match_data match;
    // Walks backwards so that the definition registered last wins, as it does in the maps where a
    // later entry overwrites an earlier one.
    for (auto entry = first_lines_.rbegin(); entry != first_lines_.rend(); ++entry) {
        if (oniguruma::regex::search(begin, end, begin, end, match, entry->first))
            return entry->second;
    }
    return std::string();
}

// Maps a stored path to one that exists now: a known path stays as it is, then the table of moved
// files is tried, then the same stem with the present extension. "Packages/Java/Java.tmLanguage"
// can thus become "Packages/Java/Java.velvane-syntax". If nothing fits, the path comes back
// unchanged, so the result need not be a known syntax.
std::string SyntaxFinder::canonical_path(substring path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const std::string text = path.to_string();
    if (syntaxes_.count(text) != 0)
        return text;
    for (const auto& [old_path, new_path] : moved_syntax_paths) {
        if (text == old_path && syntaxes_.count(new_path) != 0)
            return new_path;
    }
    const std::string replaced = std::string(without_extension(text)) + ".velvane-syntax";
    if (syntaxes_.count(replaced) != 0)
        return replaced;
    return text;
}

void SyntaxFinder::assign_extension(const std::string& extension, const std::string& syntax) {
    log_stream(__func__, __FILE__, __LINE__) << "Assigning " << extension << " to syntax " << syntax;
    std::string old;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Asked before registering, since afterwards the answer would be the new syntax and the
        // old owner would be lost.
        old = extension_unlocked(extension);
        register_extension(syntax, extension, 0);
    }
    if (settings_ == nullptr)
        return;
    // Adds the extension to one syntax's settings or takes it out, then saves the file. It runs
    // after the lock is released, so loading and saving do not hold up lookups.
    const auto store = [&](const std::string& path, bool add) {
        const std::string file = syntax_settings_file_name(path);
        const SP<settings> layered = settings_->load(file);
        if (!layered)
            return;
        std::vector<std::string> extensions;
        layered->get_string_array("extensions", extensions);
        if (add) {
            extensions.push_back(extension);
        } else {
            const auto found = std::find(extensions.begin(), extensions.end(), extension);
            if (found != extensions.end())
                extensions.erase(found);
        }
        // The setting is replaced as a whole, so the array is rebuilt from the list just read with
        // the one change applied.
        value list = value::make_array();
        for (const std::string& text : extensions)
            list.elements().emplace_back(text);
        layered->set("extensions", std::move(list));
        settings_->save(file);
    };
    // Removal comes before the addition. If the old and the new syntax are the same, the entry is
    // taken out and put back instead of being listed twice.
    if (!old.empty())
        store(old, false);
    store(syntax, true);
}

std::string SyntaxFinder::syntax_name(substring path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = names_.find(path.to_string());
    // Definitions without a name are not in names_, so the file's stem stands in:
    // "Packages/Java/Java.velvane-syntax" shows as "Java".
    return found != names_.end() ? found->second : stem_of(path.view());
}

std::string SyntaxFinder::syntax_scope(substring path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = path_scopes_.find(path.to_string());
    return found != path_scopes_.end() ? found->second : std::string();
}

std::string SyntaxFinder::path_of_scope(substring scope) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = scopes_.find(scope.to_string());
    return found != scopes_.end() ? found->second : std::string();
}

// Returns a sorted copy made under the lock, so the caller can walk it while a reload replaces the
// tables.
std::map<std::string, std::string> SyntaxFinder::scope_paths() const {
    std::lock_guard<std::mutex> hold(lock_);
    return std::map<std::string, std::string>(scopes_.begin(), scopes_.end());
}

std::map<std::string, std::string> SyntaxFinder::scope_symbol_names() const {
    std::lock_guard<std::mutex> hold(lock_);
    return std::map<std::string, std::string>(symbol_names_.begin(), symbol_names_.end());
}

// Returns a copy for the same reason; an unknown path gives a default-constructed syntax_info,
// which a caller cannot tell from an entry without data.
syntax_info SyntaxFinder::info(substring path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = syntaxes_.find(path.to_string());
    return found != syntaxes_.end() ? found->second : syntax_info{};
}
