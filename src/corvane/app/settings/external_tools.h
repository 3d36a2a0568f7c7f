// The external programs the application starts for the user: the sibling editor Quillon beside the
// program, and the configured editor, whose command line is made from an argument template and
// which runs on a thread of its own until it exits.
#pragma once

#include "core/base/result.h"

#include <string>
#include <vector>

// The first of "Quillon/quillon" and "Quillon 3/quillon" in the parent of the program folder that
// is a file; empty when neither is.
std::string find_quillon_executable(const std::string& program_directory);

// Replaces the first occurrence of pattern in text, if any.
void replace_first(std::string& text, const std::string& pattern, const std::string& replacement);

// The editor's argument vector: the editor path, then one argument per blank-separated token of the
// format with "${file}", "${line}" and "${col}" each replaced once (an empty line or column reads
// "1"). Substitution follows splitting, so a file with blanks stays one argument. A quote anywhere
// in the format fails: quoting is not supported.
result<std::vector<std::string>> build_editor_arguments(const std::string& editor_path,
                                                        const std::string& format, const std::string& file,
                                                        std::string line, std::string column);

// What the editor thread is handed.
struct editor_launch_request {
    std::string editor_path;
    std::string argument_format;
    std::string file;
    std::string line;
    std::string column;
};

// The editor thread's body: starts the editor with the template's arguments, waits for it, and logs
// a template that does not parse, a start that fails or anything the editor wrote to its error output.
void run_editor_thread(const editor_launch_request& request);
// Starts run_editor_thread on a thread named "open_in_editor" that nobody waits for.
void start_editor_thread(editor_launch_request request);
