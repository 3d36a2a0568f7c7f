// The debug report: what git says about the current tab's repository beside what the program
// itself believes (status, configuration, attributes, line-ending and file-mode views), as plain
// text for a support request, with secrets taken out.
#pragma once

#include "core/text/substring.h"
#include "corvane/browse/records/page_parts.h"
#include "corvane/operations/git/git_process_settings.h"

#include <map>
#include <optional>
#include <string>

// Each git run's limit: a hung git ends with its process group and keeps what it printed.
inline constexpr int debug_report_git_limit_ms = 10000;

// The parts of the page the report reads: the repository's place and configuration, its state and
// the working directory's files.
using debug_report_reads =
    page_parts<const browse_location_state, const browse_repository_state, const browse_working_state>;
// Without a page the report holds the version sections only. Blocks until every git run ended.
std::string build_debug_information(const git_process_settings& tools, std::optional<debug_report_reads> page,
                                    int git_limit_ms = debug_report_git_limit_ms);

// Credentials out of a key=value listing: URL user information in every value, and the whole value
// of a key whose name contains "extraheader", "password", "token", "secret" or "cookie".
std::map<std::string, std::string> redact_config_listing(const std::map<std::string, std::string>& listing);
