// Building the debug report.
#include "corvane/app/diagnostics/debug_report.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/system/build_number.h"
#include "corvane/app/settings/key_value_lines.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/commands/file_mode_name.h"
#include "corvane/operations/git/git_binary.h"
#include "corvane/operations/git/git_run.h"
#include "ostrel/config/config.h"
#include "ostrel/config/config_locations.h"
#include "ostrel/index/index.h"
#include "ostrel/status/working_changes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The report's note about the limit spells out "100" in its own text, so the two have to change
// together.
constexpr size_t check_attr_limit = 100;

// The exit status is dropped and the printed output is the whole result, so a failed git shows up
// in the report as whatever it managed to print.
std::string run_for_report(const std::string& git, const std::string& working_dir,
                           std::vector<std::string> arguments, int limit_ms) {
    // run holds a pointer to these settings, so they have to stay alive until run_git returns.
    git_process_settings settings;
    settings.git_binary = git;
    git_run run;
    run.arguments = {"git"};
    run.arguments.insert(run.arguments.end(), arguments.begin(), arguments.end());
    run.working_directory = working_dir;
    run.settings = &settings;
    // The limit becomes a fixed point in time that the callback compares with the clock. With
    // 10000 ms and a start at tick 5000, cancelled turns true at tick 15000. Each call computes
    // its own deadline, so the runs do not share one allowance.
    const uint64_t deadline = tick_count_ms() + uint64_t(limit_ms);
    run.cancelled = [deadline] { return tick_count_ms() >= deadline; };
    return run_git(run).output;
}

bool is_zero(const ostrel::object_id& id) {
    return ostrel::object_id_is_zero(id);
}

const char* binary_kind_suffix(git_binary_kind kind) {
    switch (kind) {
    case git_binary_kind::system:
        return " (system)";
    case git_binary_kind::bundled:
        return " (bundled)";
    case git_binary_kind::custom:
        return " (custom)";
    }
    return "";
}

// Existence is tested first, so an untracked entry whose file is gone gives 'D' and not 'A'.
char working_letter(const ostrel::working_diff_entry& change) {
    if (!change.exists)
        return 'D';
    return change.untracked() ? 'A' : 'M';
}

// Modes count from 1, so 4 picks names[3], "autocrlf". The range check keeps 0 and anything above
// 6 from indexing outside the table.
const char* normalisation_name(uint8_t mode) {
    static const char* const names[] = {"disabled", "enabled", "automatic", "autocrlf", "input", "reset"};
    return mode >= 1 && mode <= 6 ? names[mode - 1] : "unspecified";
}

const char* eol_name(uint8_t mode) {
    static const char* const names[] = {"native", "lf", "crlf", "reset"};
    return mode >= 1 && mode <= 4 ? names[mode - 1] : "unspecified";
}

// Maps the mode git keeps in its index to the working-file kinds, so that both can be printed by
// file_mode_name. In octal the cases are 100755, 160000 and 120000; a plain 100644 file falls to
// the default, 0.
uint32_t index_mode_kind(uint16_t mode) {
    switch (mode) {
    case 0x81ED:
        return ostrel::working_kind_executable;
    case 0xE000:
        return ostrel::working_kind_submodule;
    case 0xA000:
        return ostrel::working_kind_symlink;
    default:
        return 0;
    }
}

// Prints two status letters and a path per line, like git's short status: unmerged files first,
// then working changes, staged-only files and untracked files. The first letter is the staged
// state and the second the working one.
void write_our_status(std::string& out, const browse_working_state& page) {
    for (const ostrel::unmerged_file& file : page.unmerged_files)
        out += ostrel::unmerged_status(file) + " " + file.path + "\n";
    for (const ostrel::working_diff_entry& change : page.modified_files) {
        // A blank first column means that no staged entry with this path was found. A file changed
        // only in the working directory prints " M path"; one that is also staged as modified
        // prints "MM path".
        char staged = ' ';
        if (change.exists) {
            for (const ostrel::diff_summary_entry& s : page.staged_files) {
                if (s.new_path == change.path) {
                    staged = s.status_letter();
                    break;
                }
            }
        }
        out += staged;
        out += working_letter(change);
        out += " " + change.path + "\n";
    }
    for (const ostrel::diff_summary_entry& s : page.staged_files) {
        // A staged file changed again is listed once, above, with both letters.
        const bool changed_again =
            std::any_of(page.working_directory.begin(), page.working_directory.end(),
                        [&](const ostrel::working_diff_entry& w) { return w.old_id == s.new_id; });
        if (changed_again)
            continue;
        out += s.status_letter();
        out += "  ";
        // Two different, non-empty paths print as "old->new". Otherwise the new path is used, or
        // the old one when the new one is empty, so the line still names a file.
        if (!s.old_path.empty() && !s.new_path.empty() && s.old_path != s.new_path)
            out += s.old_path + "->" + s.new_path;
        else
            out += s.new_path.empty() ? s.old_path : s.new_path;
        out += "\n";
    }
    for (const ostrel::working_diff_entry& change : page.untracked_files)
        out += "?? " + change.path + "\n";
}

// Matches anywhere in the key and ignores case, so "http.extraHeader" and "http.cookieFile" both
// count. A key that merely contains one of the words loses its value too.
bool key_holds_secret(const std::string& key) {
    std::string lower = key;
    // std::tolower is undefined for negative values, so each byte goes through unsigned char
    // first.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* word : {"extraheader", "password", "token", "secret", "cookie"}) {
        if (lower.find(word) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

// Works on a copy and leaves the listing as it was. The secret test looks at the key alone; values
// under other keys go through redact_url_userinfo.
std::map<std::string, std::string> redact_config_listing(const std::map<std::string, std::string>& listing) {
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : listing) {
        // A masked value keeps its trailing line feed, so "abc\n" becomes "***\n" and the entry
        // still ends its line.
        const bool line_feed = !value.empty() && value.back() == '\n';
        if (key_holds_secret(key))
            out[key] = line_feed ? "***\n" : "***";
        else
            out[key] = redact_url_userinfo(value);
    }
    return out;
}

// Builds the text section by section, in reading order. A page costs three git runs plus one for
// each checked file, at most 103, one after another and each with the full git_limit_ms. At the
// default of 10 seconds the worst case is about 1030 seconds of blocking.
std::string build_debug_information(const git_process_settings& tools, std::optional<debug_report_reads> page,
                                    int git_limit_ms) {
    std::string out = "=== App Version Information ===\n";
    out += std::string("Build: ") + program_build + "\n";

    git_binary_kind kind = git_binary_kind::system;
    const std::string git = resolve_git_binary(tools, &kind);
    out += "\n=== Git Version Information ===\n";
    out += "Using Git: " + git + binary_kind_suffix(kind) + "\n";
    // Without a page there is no working directory to run git in, so even "git --version" is left
    // out.
    if (!page)
        return out;
    const browse_location_state& location = page->location();
    const browse_repository_state& repository = page->repository();
    const browse_working_state& working = page->working();

    const std::string& dir = location.working_dir;
    out += run_for_report(git, dir, {"--version"}, git_limit_ms);
    out += "PATH: ";
    // A PATH among the git settings is shown in place of the process's own and marked as custom.
    // When neither exists the line stays empty, since getenv may return null.
    const auto custom_path = std::find_if(tools.git_env.begin(), tools.git_env.end(),
                                          [](const environment_variable& v) { return v.name == "PATH"; });
    if (custom_path != tools.git_env.end())
        out += custom_path->value + " (custom)";
    else if (const char* path = std::getenv("PATH"))
        out += path;
    out += "\n";

    out += "\n=== Browse Page Information ===\n";
    out += "HEAD: " + ostrel::to_hex(repository.head) + "\n";
    // A merge can have several heads, so an empty list means none. Cherry-pick and revert have a
    // single id each, where zero means that none is under way.
    out += std::string("Is in merge: ") + (repository.merge_heads.empty() ? "0" : "1") + "\n";
    out += std::string("Is in cherry_pick: ") + (is_zero(repository.cherry_pick_head) ? "0" : "1") + "\n";
    out += std::string("Is in rebase: ") + (repository.in_rebase ? "1" : "0") + "\n";
    out += std::string("Is in revert: ") + (is_zero(repository.revert_head) ? "0" : "1") + "\n";

    out += "\n=== Git Status Information ===\n";
    out += run_for_report(git, dir, {"status", "--short"}, git_limit_ms);

    out += "\n=== Our Status Information ===\n";
    write_our_status(out, working);

    const std::string git_config_text = run_for_report(git, dir, {"config", "--list"}, git_limit_ms);
    // Both listings go through the same parser into sorted maps, so the comparison below looks at
    // keys and values and not at the order of lines. "a=1, b=2" equals "b=2, a=1".
    const std::map<std::string, std::string> git_config = parse_key_value_lines(git_config_text);
    std::string our_config_text;
    // A page without a repository configuration leaves the text empty. It then counts as different
    // from git's listing unless that one is empty as well.
    if (location.repository_config) {
        location.repository_config->for_each_entry([&](const ostrel::config_entry& entry) {
            our_config_text += entry.key + "=" + entry.value + "\n";
        });
    }
    const std::map<std::string, std::string> our_config = parse_key_value_lines(our_config_text);
    // Compared as read; only what is written is redacted.
    const bool same_config = git_config == our_config;

    out += "\n=== Git Config Information ===\n";
    if (git_config_text.empty())
        out += "<Empty Config Output>\n";
    else
        out += format_key_value_lines(redact_config_listing(git_config));

    out += "\n=== Our Config Information ===\n";
    out += "Git Config Path Information\n";
    for (const ostrel::config_file& file : ostrel::system_config_paths(git))
        out += "Using config path: " + file.path + "\n";
    out += "Using config path: " + location.git_dir + "/config\n";
    out += "\n";
    // Equal listings are printed once, above; the second one is written out only when it differs.
    if (same_config) {
        out += "Our config output is identical to the Git config output\n";
    } else {
        out += "Our config output is different to the Git config output\n";
        out += our_config_text.empty() ? std::string("<Empty Config Output>\n")
                                       : format_key_value_lines(redact_config_listing(our_config));
    }

    out += "\n=== Git Attributes Information ===\n";
    out += "git check_attr --all output\n";
    // The note appears only when files are left out: 100 modified files print no note, while 250
    // print it and 100 of them are checked.
    if (working.modified_files.size() > check_attr_limit)
        out += "Limited to the first 100 modified files\n";
    const size_t checked = std::min(working.modified_files.size(), check_attr_limit);
    for (size_t i = 0; i < checked; ++i) {
        const std::string& path = working.modified_files[i].path;
        out += path + "\n";
        // "--" keeps a path that starts with "-" from reading as an option.
        out += run_for_report(git, dir, {"check-attr", "--all", "--", path}, git_limit_ms);
    }

    out += "\n=== Our Modified Files Newline Normalisation and EOL Information ===\n";
    // These values come from the page's own records and need no git run, so the list is not cut at
    // check_attr_limit.
    for (const ostrel::working_diff_entry& change : working.modified_files) {
        out += change.path + ": " + normalisation_name(change.newline_normalisation) + " - " +
               eol_name(change.eol_style) + "\n";
    }

    out += "\n=== Our Modified Files Flag Information ===\n";
    out += std::string("Ignoring symlinks: ") + (repository.ignoring_symlinks ? "1" : "0") + "\n";
    for (const ostrel::working_diff_entry& change : working.modified_files) {
        // new_kind is already a working-file kind, while old_mode is an index mode and has to be
        // converted before it can be named.
        out += change.path + ": Working - " + std::string(file_mode_name(change.new_kind)) + " : Index - " +
               std::string(file_mode_name(index_mode_kind(change.old_mode))) + "\n";
    }
    return out;
}
