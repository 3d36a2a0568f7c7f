// Shell text of git commands: arguments quoted so that pasting the text into a terminal runs the
// command that ran, and the titles of kinds that git does not run as one process.
#include "corvane/operations/commands/git_command_text.h"

#include "corvane/operations/commands/git_command.h"

#include <string_view>
#include <vector>

namespace {

// Characters that only the $'...' form can carry: escapes and expansions stay live inside double
// quotes.
bool needs_escapes(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\\' || c == '$' || c == '`';
}

// Characters a shell treats as syntax in an unquoted word: command separators, redirections,
// subshells, globs, brace and tilde expansion, comments and history expansion. A single quote
// starts a quoted string.
bool is_shell_syntax(char c) {
    static constexpr std::string_view syntax = ";&|<>()*?[~#!'{}";
    return syntax.find(c) != std::string_view::npos;
}

std::string escaped(const std::string& argument) {
    std::string text = "$'";
    for (char c : argument) {
        switch (c) {
        case '\t':
            text += "\\t";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\'':
            text += "\\'";
            break;
        case '\\':
            text += "\\\\";
            break;
        default:
            text += c;
        }
    }
    text += '\'';
    return text;
}

} // namespace

std::string quote_git_command_argument(const std::string& argument) {
    // An empty word must still reach the command ("commit -m ''"), so it is quoted too.
    if (argument.empty())
        return "\"\"";
    bool blank = false, syntax = false;
    for (char c : argument) {
        if (needs_escapes(c))
            return escaped(argument);
        blank = blank || c == ' ';
        syntax = syntax || is_shell_syntax(c);
    }
    if (blank)
        return '"' + argument + '"';
    return syntax ? escaped(argument) : argument;
}

std::string format_git_command(const git_command& command) {
    std::vector<std::string> arguments{"git"};
    std::vector<environment_variable> environment;
    if (!command.build_arguments(arguments, environment))
        return std::string(command.title());
    std::string text = "git";
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--progress")
            continue;
        if (argument == "-c") {
            ++i;
            continue;
        }
        text += ' ';
        text += quote_git_command_argument(argument);
    }
    return text;
}
