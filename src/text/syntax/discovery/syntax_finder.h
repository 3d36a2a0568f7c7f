// Every syntax definition of the installed packages, known from a summary cache of their headers:
// which syntax belongs to a file name, extension or first line, the names and scopes of the
// syntaxes, the user's extension assignments and the "file_types" menu.
#pragma once

#include "core/text/substring.h"
#include "platform/menu/menu_item.h"
#include "text/syntax/discovery/reload_timer.h"
#include "text/syntax/oniguruma/oniguruma_regex.h"
#include "ui/controls/tree/observable.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class binary_input_stream;
class binary_output_stream;
class memory_arena;
class menu_set;
class resource_loader;
class settings_loader;

inline constexpr const char* syntax_summary_cache_path = "Cache/Default/Syntax Summary.cache";

struct syntax_info {
    std::string name;
    std::string scope;
    uint8_t hidden = 0;
    // (extension, hidden flag) in the order assigned, without repeats.
    std::vector<std::pair<std::string, int32_t>> extensions;
};

// One discovered file's header; all empty (path included) when the file did not parse.
struct syntax_summary {
    std::string path;
    std::string name;
    std::string symbol_name;
    std::string scope;
    std::string first_line_match;
    uint8_t hidden = 0;
    std::vector<std::string> file_extensions;
    std::vector<std::string> hidden_file_extensions;
};

void write_syntax_summary(binary_output_stream& out, const syntax_summary& summary);
void read_syntax_summary(binary_input_stream& in, syntax_summary& out);

// "Lisp.velvane-syntax" -> "Lisp.velvane-settings": the settings of a syntax file.
std::string syntax_settings_file_name(substring path);
// The folder after "Packages/", or empty when the path has no further '/'.
std::string package_of_path(substring path);

// Its value is the syntax stamp, which changes whenever the syntaxes or extension settings do.
// Queries may come from any thread; reloads run on the main thread.
class SyntaxFinder final : public observable<uint64_t> {
public:
    // settings and menus may be null. Reloads once now, and 250 ms after the last change of a
    // syntax or settings resource.
    SyntaxFinder(resource_loader& loader, settings_loader* settings, menu_set* menus);
    ~SyntaxFinder() override;
    SyntaxFinder(const SyntaxFinder&) = delete;
    SyntaxFinder& operator=(const SyntaxFinder&) = delete;

    void queue_reload();
    void reload();

    std::string syntax_for_file_name(substring path) const;
    std::string syntax_for_extension(substring key) const;
    // The syntax later in discovery order wins when several first-line patterns match.
    std::string find_by_first_line(const char32_t* begin, const char32_t* end) const;
    std::string canonical_path(substring path) const;
    void assign_extension(const std::string& extension, const std::string& syntax);
    std::string syntax_name(substring path) const;
    std::string syntax_scope(substring path) const;
    std::string path_of_scope(substring scope) const;
    std::map<std::string, std::string> scope_paths() const;
    std::map<std::string, std::string> scope_symbol_names() const;
    syntax_info info(substring path) const;
    // The "file_types" menu of the present tables, its texts in arena; the one each reload hands
    // to the menu set.
    menu_item_t file_types_menu(memory_arena& arena) const;

    // True from queue_reload until the reload it queued has finished.
    observable<bool> loading{false};

private:
    void register_extension(const std::string& path, const std::string& extension, int32_t hidden);
    std::string extension_unlocked(substring key) const;
    // Header summaries of the discovered files, from the cache or read anew; the digest of the
    // summary payload goes to digest.
    std::vector<syntax_summary> summaries(const std::vector<std::pair<std::string, uint64_t>>& found,
                                          uint64_t& digest);
    uint64_t register_settings(const std::vector<std::pair<std::string, uint64_t>>& found);
    menu_item_t menu_unlocked(memory_arena& arena) const;

    resource_loader& loader_;
    settings_loader* settings_;
    menu_set* menus_;
    mutable std::mutex lock_;
    std::unordered_map<std::string, std::string> extensions_;
    std::unordered_map<std::string, std::string> lower_extensions_;
    std::unordered_map<std::string, syntax_info> syntaxes_;
    std::unordered_map<std::string, std::string> scopes_;
    std::vector<std::pair<oniguruma::regex, std::string>> first_lines_;
    std::unordered_map<std::string, std::string> names_;
    std::unordered_map<std::string, std::string> path_scopes_;
    std::unordered_map<std::string, std::string> symbol_names_;
    // The discovered paths in discovery order.
    std::vector<std::string> discovered_;
    reload_timer timer_;
};
