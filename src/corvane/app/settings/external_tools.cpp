// Finding Quillon, the editor's argument template and the editor thread.
#include "corvane/app/settings/external_tools.h"

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/fs/file.h"
#include "core/fs/path.h"
#include "core/system/process.h"
#include "core/text/carriage_returns.h"

#include <thread>

// Finds the Quillon program in a folder next to this program's own, and opens files in an editor
// from a separate thread. For "/opt/corvane" the search tries "/opt/Quillon/quillon", then
// "/opt/Quillon 3/quillon". start_editor_thread gives the request to a thread, where
// run_editor_thread has build_editor_arguments split the template and then starts the process. The
// caller gets no result; failures reach only the log.
std::string find_quillon_executable(const std::string& program_directory) {
    if (program_directory.empty())
        return {};
    const std::string parent = path_directory(substring(program_directory)).to_string();
    for (const char* relative : {"/Quillon/quillon", "/Quillon 3/quillon"}) {
        const std::string candidate = parent + relative;
        if (is_file(candidate.c_str()))
            return candidate;
    }
    return {};
}

// Replaces one occurrence; a second one stays as written.
void replace_first(std::string& text, const std::string& pattern, const std::string& replacement) {
    const size_t at = text.find(pattern);
    if (at != std::string::npos)
        text.replace(at, pattern.size(), replacement);
}

// Splits at spaces before filling in values, so a path with spaces stays one argument.
// "${file}:${line}:${col}" with file "/a b.c", line "7" and no column gives "/a b.c:7:1".
result<std::vector<std::string>> build_editor_arguments(const std::string& editor_path,
                                                        const std::string& format, const std::string& file,
                                                        std::string line, std::string column) {
    if (line.empty())
        line = "1";
    if (column.empty())
        column = "1";
    std::vector<std::string> arguments{editor_path};
    std::string token;
    auto finish_token = [&] {
        // Repeated spaces give no empty arguments.
        if (token.empty())
            return;
        replace_first(token, "${file}", file);
        replace_first(token, "${line}", line);
        replace_first(token, "${col}", column);
        arguments.push_back(std::move(token));
        token.clear();
    };
    for (char c : format) {
        if (c == '"' || c == '\'')
            return error("quotes are not supported in the editor argument format");
        if (c == ' ')
            finish_token();
        else
            token += c;
    }
    // The last token has no space after it to finish it.
    finish_token();
    return arguments;
}

void run_editor_thread(const editor_launch_request& request) {
    result<std::vector<std::string>> arguments = build_editor_arguments(
        request.editor_path, request.argument_format, request.file, request.line, request.column);
    if (!arguments) {
        log_stream() << "ERROR: cannot parse editor arg format " << request.argument_format;
        return;
    }
    // Holds pointers into the strings of arguments, which must therefore outlive the spawn_process
    // call.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments.value())
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    result<process_output> ran = spawn_process(substring(request.editor_path), argv.data(), substring(), {},
                                               substring(), spawn_inherit_environment);
    if (!ran)
        log_stream() << "ERROR: " << apply_carriage_returns(substring(ran.error().message));
    else if (!ran.value().standard_error.empty())
        log_stream() << "ERROR: " << apply_carriage_returns(substring(ran.value().standard_error));
}

// The thread is detached and outlives this call, so it owns the request.
void start_editor_thread(editor_launch_request request) {
    std::thread([request = std::move(request)] {
        set_thread_name("open_in_editor");
        run_editor_thread(request);
    }).detach();
}
