// Crash reporting: a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGTRAP, SIGSYS) or a pure
// virtual call writes a report "<id>.dmp" into the crash folder, starts the crash reporter "faultpost" beside
// the program and then ends the process by the signal. Everything a crash needs is made beforehand: the
// handler thread that writes the report, the alternate signal stack, the id and the paths.
#pragma once

#include "core/base/result.h"
#include "core/text/substring.h"

// Installs the handler for the life of the process. product is the program's file name
// ("corvane"); program is the executable whose folder holds the reporter (empty: this process's
// own). Until set_crash_report_folder a crash writes its report to standard error only. A second
// call does nothing.
// With crash_server_pipe, the handler registers with the crash-generation server listening under
// that pipe name; once registered, a crash asks that server for the dump (waiting at most 15 s)
// instead of writing the report itself. Registration that fails leaves the handler writing reports
// in-process.
void install_crash_handler(substring product, substring program = {}, substring crash_server_pipe = {});

// Once the data folders are settled: reports go to folder (an absolute path, created 0700 and
// refused unless it is a folder of this user's, never a link), each file created 0600 and only if
// it does not exist yet. A development build writes reports but starts no reporter.
result<void> set_crash_report_folder(substring folder, bool development_build);

// The report file this process would write; empty before set_crash_report_folder.
const char* crash_report_path();
