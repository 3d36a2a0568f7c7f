// The command-line language of both programs: options, the repository sub-commands, the merge
// tool's files and a repository path.
#include "corvane/app_core/command_line/command_line.h"

#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/system/build_number.h"
#include "ostrel/layout/discovery.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

// Entries must keep this order, which is the one on the wire. The names are not the command-line
// spellings, which flag_options holds: wait is set by "--waitforipc".
const command_line_flag command_line_flags[8] = {{"debug", &command_line::debug},
                                                 {"multiinstance", &command_line::multiinstance},
                                                 {"new_window", &command_line::new_window},
                                                 {"background", &command_line::background},
                                                 {"help", &command_line::help},
                                                 {"version", &command_line::version},
                                                 {"wait", &command_line::wait},
                                                 {"safe_mode", &command_line::safe_mode}};

namespace {

// A line number: decimal digits only, from 0 (no line) to the 32-bit limit. Anything else, a
// sign, a blank or trailing text among them, is refused rather than read as some other line.
std::optional<int32_t> parse_line_number(const char* text) {
    // Without this test an empty text would skip the loop and come out as 0, which means no line.
    if (*text == '\0')
        return std::nullopt;
    int64_t value = 0;
    for (const char* at = text; *at; ++at) {
        if (*at < '0' || *at > '9')
            return std::nullopt;
        value = value * 10 + (*at - '0');
        // Testing after each digit keeps the 64-bit value from overflowing however long the text
        // is: it never passes 21474836479. "2147483647" is accepted, "2147483648" is refused at
        // its last digit.
        if (value > INT32_MAX)
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

// The long options that only set a flag.
constexpr std::pair<const char*, uint8_t command_line::*> flag_options[] = {
    {"--safe-mode", &command_line::safe_mode},
    {"--multiinstance", &command_line::multiinstance},
    {"--debug", &command_line::debug},
    {"--new-window", &command_line::new_window},
    {"--help", &command_line::help},
    {"--version", &command_line::version},
    {"--background", &command_line::background},
    {"--waitforipc", &command_line::wait}};

// The flag an option sets; null for any other argument.
uint8_t command_line::*flag_option(const char* argument) {
    // The whole argument must match, so "--debug=1" sets nothing and is later passed over as an
    // unknown option.
    for (const auto& [option, field] : flag_options) {
        if (std::strcmp(argument, option) == 0)
            return field;
    }
    return nullptr;
}

// The repository the current folder (or GIT_DIR) belongs to; empty after printing the failure.
std::string working_repository(const std::string& working_directory) {
    std::string repository = ostrel::find_repository(substring(working_directory), true);
    if (repository.empty())
        std::printf("Unable to find a git repository\n");
    return repository;
}

// Both sides are full paths when compared, so the command may be run from a subfolder: in /r/src
// with the repository /r, "a.c" becomes /r/src/a.c and then src/a.c.
std::string relative_to_repository(const std::string& repository, const std::string& working_directory,
                                   const char* argument) {
    const std::string full = resolve_command_line_path(substring(working_directory), substring(argument));
    return path_relative_to(substring(repository), substring(full)).to_string();
}

// A '/' at the end counts as a wildcard because it marks a folder; resolve_command_line_path adds
// it to existing ones. So "*.c" and "src/" are wildcards and "src/a.c" is not.
bool is_wildcard(const std::string& relative) {
    return relative.find_first_of("*?") != std::string::npos || (!relative.empty() && relative.back() == '/');
}

// Letters combine: "-bn" sets background and new_window. An unknown letter is skipped without
// losing those after it, and a lone "-" sets nothing.
void set_short_options(const char* option, command_line& out) {
    for (const char* c = option + 1; *c; ++c) {
        switch (*c) {
        case 'b':
            out.background = 1;
            break;
        case 'd':
            out.debug = 1;
            break;
        case 'h':
            out.help = 1;
            break;
        case 'n':
            out.new_window = 1;
            break;
        case 'v':
            out.version = 1;
            break;
        default:
            break;
        }
    }
}

// "log": every argument after it is a file or folder of the repository; they become one search.
command_line_action log_search(const std::string& repository, const std::string& working_directory, int first,
                               int argc, char** argv) {
    // Counts the arguments as given, including those the loop skips.
    const int count = argc - first;
    std::string query;
    for (int i = first; i < argc; ++i) {
        const std::string relative = relative_to_repository(repository, working_directory, argv[i]);
        // An argument with nothing left relative to the repository would make a term with a prefix
        // and no value. Since " or " is added only to a query that already has a term, skipping
        // leaves no stray separator.
        if (relative.empty())
            continue;
        if (!query.empty())
            query += " or ";
        // One plain file gives "file:a.c"; two give "path:a.c or path:b.c"; a single existing
        // folder src gives "path:src/".
        query += count == 1 && !is_wildcard(relative) ? "file:" : "path:";
        query += quote_search_term(substring(relative));
    }
    command_line_action action;
    action.kind = command_line_action_kind::search;
    action.repository = repository;
    action.text = std::move(query);
    return action;
}

enum class mergetool_outcome { appended, help, failed };

// "mergetool": two or three files and "-o merged"; i moves past what it used (and past an argument
// that found every file slot taken).
mergetool_outcome parse_mergetool(const std::string& working_directory, int& i, int argc, char** argv,
                                  command_line& out) {
    // Waiting is the default for the merge tool; "--no-wait" among its arguments turns it off
    // again.
    out.wait = 1;
    std::string files[3];
    int filled = 0;
    std::string merged;
    for (; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "-o") == 0) {
            if (i + 1 >= argc) {
                std::printf("You must provide an output path\n");
                return mergetool_outcome::failed;
            }
            // Whatever follows "-o" is the output path, even when it starts with a dash.
            ++i;
            merged = resolve_command_line_path(substring(working_directory), substring(argv[i]));
        } else if (std::strcmp(argument, "--no-wait") == 0) {
            out.wait = 0;
        } else if (filled < 3) {
            // Only "-o" and "--no-wait" are options here; other arguments, dashes or not, fill the
            // next slot.
            files[filled++] = resolve_command_line_path(substring(working_directory), substring(argument));
        } else {
            // Steps over the fourth file; otherwise the caller would go on with it as a repository
            // path.
            ++i;
            break;
        }
    }
    // Too few files is not a failure: help is set, no action is added and the whole parse ends
    // with true.
    if (filled < 2) {
        out.help = 1;
        return mergetool_outcome::help;
    }
    command_line_action action;
    action.kind = command_line_action_kind::mergetool;
    // The meaning of a slot depends on how many are filled: "a b c" gives base a, left b, right c,
    // while "a b" gives left a, right b and an empty base.
    if (filled == 3) {
        action.base = std::move(files[0]);
        action.left = std::move(files[1]);
        action.right = std::move(files[2]);
    } else {
        action.left = std::move(files[0]);
        action.right = std::move(files[1]);
    }
    action.merged = std::move(merged);
    out.actions.push_back(std::move(action));
    return mergetool_outcome::appended;
}

enum class path_outcome { ignored, opened, failed };

path_outcome parse_path(const std::string& working_directory, const char* argument, command_line& out) {
    // A '~' has to be expanded before the join below, while it is still the first character.
    std::string path = apply_working_drive(substring(working_directory), substring(argument));
    if (path.empty())
        return path_outcome::ignored;
    // The root keeps its '/': without it the path would name the working folder.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    path = path_join(substring(working_directory), substring(path));
    std::string repository = ostrel::find_repository(substring(path), true);
    if (repository.empty()) {
        std::printf("Unable to find a git repository at %s\n", argument);
        // The message shows the argument as typed; the record keeps the full path for the caller.
        out.missing_repository = std::move(path);
        return path_outcome::failed;
    }
    command_line_action action;
    action.kind = command_line_action_kind::open;
    action.repository = std::move(repository);
    out.actions.push_back(std::move(action));
    return path_outcome::opened;
}

bool equals(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

} // namespace

// Walks the arguments from left to right, handing each to the first branch that fits. A path that
// opens a repository ends the parse, so flags count only before it: "--debug /r" sets debug, "/r
// --debug" does not. After command, search, blame or a complete mergetool the walk goes on, so
// several actions can gather in out.
bool parse_command_line(int argc, char** argv, command_line& out) {
    const std::string working_directory = current_directory();
    if (argc > 0)
        out.argv0 = argv[0];
    int i = 1;
    while (i < argc) {
        const char* argument = argv[i];
        // Known flags come first because the "--" branch further down passes over every long
        // option that reaches it.
        if (uint8_t command_line::*flag = flag_option(argument)) {
            out.*flag = 1;
        } else if (equals(argument, "command") || equals(argument, "search")) {
            std::string repository = working_repository(working_directory);
            if (repository.empty())
                return false;
            command_line_action action;
            action.kind = equals(argument, "command") ? command_line_action_kind::command
                                                      : command_line_action_kind::search;
            action.repository = std::move(repository);
            // Only one argument is taken, whatever it looks like, so a text of several words must
            // arrive quoted. In "search fix bug" the text is "fix", and "bug" is then read as a
            // path. With no argument left the text stays empty.
            if (i + 1 < argc)
                action.text = argv[++i];
            out.actions.push_back(std::move(action));
        } else if (equals(argument, "blame")) {
            std::string repository = working_repository(working_directory);
            if (repository.empty())
                return false;
            command_line_action action;
            action.kind = command_line_action_kind::blame;
            if (i + 1 < argc) {
                action.text = relative_to_repository(repository, working_directory, argv[++i]);
                if (i + 1 < argc) {
                    // Whatever follows the file is read as the line, so "blame a.c --debug" fails.
                    // Flags go before blame or after the line number.
                    const char* line_text = argv[++i];
                    const std::optional<int32_t> line = parse_line_number(line_text);
                    if (!line) {
                        std::printf("Invalid line number %s\n", line_text);
                        return false;
                    }
                    action.line = *line;
                }
            }
            // Moved only here, because relative_to_repository above still reads it.
            action.repository = std::move(repository);
            out.actions.push_back(std::move(action));
        } else if (equals(argument, "log")) {
            const std::string repository = working_repository(working_directory);
            if (repository.empty())
                return false;
            // Takes all the remaining arguments, so nothing is left to parse and flags must come
            // before "log".
            out.actions.push_back(log_search(repository, working_directory, i + 1, argc, argv));
            return true;
        } else if (equals(argument, "mergetool")) {
            ++i;
            const mergetool_outcome outcome = parse_mergetool(working_directory, i, argc, argv, out);
            if (outcome == mergetool_outcome::failed)
                return false;
            if (outcome == mergetool_outcome::help)
                return true;
            // i already stands on the first unused argument; the increment at the end of the loop
            // would skip it.
            continue;
        } else if (equals(argument, "--fwdargv0")) {
            // Must be tested before the general "--" branch, which would pass over the option
            // alone and leave its value to be read as a path.
            if (i + 1 < argc)
                out.argv0 = argv[++i];
        } else if (argument[0] == '-' && argument[1] == '-') {
            // Options this parser does not know are no error.
        } else if (argument[0] == '-') {
            set_short_options(argument, out);
        } else {
            const path_outcome outcome = parse_path(working_directory, argument, out);
            if (outcome == path_outcome::failed)
                return false;
            // An ignored path, one that came out empty, falls through to the next argument.
            if (outcome == path_outcome::opened)
                return true;
        }
        ++i;
    }
    return true;
}

void print_usage(const char* program_name) {
    const char* build = program_build;
    const char* name = program_name;
    // The format takes the build and then the name five times; a new usage line that names the
    // program needs one more argument at the end.
    std::printf("Corvane build %s\n"
                "\n"
                "Usage: %s path               Open the given repository\n"
                "   or: %s search query       Search for commits in the current repository\n"
                "   or: %s blame file [line]  Blame the given file in the current repository\n"
                "   or: %s log file           Show the file history in the current repository\n"
                "   or: %s mergetool          Opens the merge tool for the given files \n"
                "         [--no-wait] [base] left right [-o merged]\n"
                "\n"
                "  -n or --new-window:      Open a new window\n"
                "  --launch-or-new-window:  Only open a new window if the application is running\n"
                "  -b or --background:      Don't activate the application\n"
                "  --safe-mode:             Launch using a sandboxed (clean) environment\n"
                "  -h or --help:            Show help (this message) and exit\n"
                "  -v or --version:         Show version and exit\n",
                build, name, name, name, name, name);
}

// "/usr/bin/corvane" gives "corvane", a name without '/' is returned whole, and null gives an
// empty string.
std::string usage_program_name(const char* argv0) {
    if (argv0 == nullptr)
        return {};
    const char* slash = std::strrchr(argv0, '/');
    return slash ? std::string(slash + 1) : std::string(argv0);
}

std::string resolve_command_line_path(substring working_directory, substring argument) {
    std::string path =
        path_join(working_directory, substring(apply_working_drive(working_directory, argument)));
    // Asks the file system, so the result depends on what exists now: src gains a '/' only while
    // it is a folder. log_search relies on this to tell folders from files.
    if (!path.empty() && path.back() != '/' && is_directory(path.c_str()))
        path += '/';
    return path;
}

std::string apply_working_drive(substring, substring argument) {
    std::string path = long_path(argument);
    // Only "~" alone or "~/..." means the home folder; "~name" is returned with its tilde.
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const std::string& home = home_directory();
    // The fallback keeps this string from being empty, which the back() below needs.
    std::string expanded = home.empty() ? std::string("/") : home;
    // "~" and "~/" give just the home folder. For "~/x" the first two characters are dropped and
    // one '/' is ensured between: /home/u gives /home/u/x, and the fallback "/" gives /x.
    if (path.size() > 2) {
        if (expanded.back() != '/')
            expanded += '/';
        expanded.append(path, 2, std::string::npos);
    }
    return expanded;
}

std::string quote_search_term(substring text) {
    const std::string plain = text.to_string();
    // A text without blank or double quote is returned untouched, backslashes included, since
    // escapes are written only inside quotes. So a\b stays a\b, while a "b" becomes "a \"b\"".
    if (plain.find_first_of(" \"") == std::string::npos)
        return plain;
    std::string quoted = "\"";
    for (const char c : plain) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}
