// The command line of both programs a user types: the parsed record of actions and flags, the
// parser that fills it and the usage text.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

enum class command_line_action_kind : int32_t {
    open = 0,
    command = 1,
    search = 2,
    blame = 3,
    mergetool = 4,
};

// One action; which fields mean something depends on the kind.
struct command_line_action {
    command_line_action_kind kind = command_line_action_kind::open;
    // open: the repository folder to open; command, search, blame: the repository folder.
    std::string repository;
    // command: the command text; search: the query; blame: the file, relative to the repository
    // root (absolute outside it).
    std::string text;
    // blame: 1-based, 0 when not given.
    int32_t line = 0;
    // mergetool: base is empty with two files, merged without "-o".
    std::string base;
    std::string left;
    std::string right;
    std::string merged;

    bool operator==(const command_line_action&) const = default;
};

struct command_line {
    std::vector<command_line_action> actions;
    // argv[0], or the argument after "--fwdargv0"; not owned, never sent to another instance.
    const char* argv0 = nullptr;
    // The full path of a path argument that holds no repository (the parse then fails); never
    // sent to another instance.
    std::string missing_repository;
    // One byte each, 0 or 1, in their order on the wire.
    uint8_t debug = 0;
    uint8_t multiinstance = 0;
    uint8_t new_window = 0;
    uint8_t background = 0;
    uint8_t help = 0;
    uint8_t version = 0;
    uint8_t wait = 0;
    uint8_t safe_mode = 0;
};

// A flag's name and its byte in the record.
struct command_line_flag {
    const char* name;
    uint8_t command_line::*field;
};
// The eight flags in their order on the wire.
extern const command_line_flag command_line_flags[8];

// Parses argv[1 ..] (argv[0] is kept, not parsed), resolving paths against the current folder.
// False after printing why to standard output; the actions gathered so far stay in out. True also
// when it sets help.
bool parse_command_line(int argc, char** argv, command_line& out);

// Prints the usage text to standard output, naming the program program_name.
void print_usage(const char* program_name);

// The name the usage gives a program started as argv0: the part after its last '/'.
std::string usage_program_name(const char* argv0);

// The argument as a full path against working_directory, with '/' appended when it names an
// existing folder.
std::string resolve_command_line_path(substring working_directory, substring argument);

// The argument with a leading '~' standing for the home folder; Linux paths have no drive to add.
std::string apply_working_drive(substring working_directory, substring argument);

// The text as one term of a commit search: in double quotes, with '\' and '"' escaped, when it
// holds a blank or a double quote.
std::string quote_search_term(substring text);
