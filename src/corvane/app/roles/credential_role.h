// Git's credential helper: reads a "get" request, asks for a user name and a password in one
// window, and answers in git's key=value lines.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

struct credential_request {
    std::string host;
    std::string protocol;
    std::string username;
};

// git writes a handful of short key=value lines; anything near these sizes is not a request from
// git, and reading it whole would cost memory in proportion to whatever is piped in.
inline constexpr size_t credential_line_limit = size_t{64} << 10;
inline constexpr size_t credential_request_limit = size_t{1} << 20;
// On standard error (standard output carries git's answer) when a request is refused.
inline constexpr const char* credential_request_too_long_error =
    "git-credential-velvane: the credential request is too long; refused\n";
// The heading shows at most this many bytes of the host, so the dialog stays narrower than a
// screen; a longer one keeps its start and end.
inline constexpr size_t credential_heading_host_limit = 80;

// The request's lines up to the end of the stream: "host", "protocol" and "username" keep the text
// after their first "=", a later line winning; every other line is ignored. Nothing when a line
// exceeds credential_line_limit or the whole request credential_request_limit; reading stops there.
std::optional<credential_request> read_credential_request(std::istream& in);
// "Authentication for " with "protocol://host", or the host alone without a protocol; a host longer
// than credential_heading_host_limit is shortened in its middle to an ellipsis.
std::string credential_heading(const credential_request& request);
// "Personal Access Token" for the one public hosting service whose tokens replace passwords
// (compared case-sensitively), "Password" for every other host.
std::string credential_password_label(const std::string& host);
// git's answer: "username=...\npassword=...\n".
std::string credential_answer(const std::string& username, const std::string& password);

// The role's whole process: 0 unless the request is refused or the platform or the loader cannot
// start.
int run_credential_helper(int argc, char** argv, std::istream& in);
