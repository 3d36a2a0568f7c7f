// Git's credential helper: reads a "get" request, asks for a user name and a password in one
// window, and answers in git's key=value lines.
#pragma once

#include <istream>
#include <string>

struct credential_request {
    std::string host;
    std::string protocol;
    std::string username;
};

// The request's lines up to the end of the stream: "host", "protocol" and "username" keep the text
// after their first "=", a later line winning; every other line is ignored.
credential_request read_credential_request(std::istream& in);
// "Authentication for " with "protocol://host", or the host alone without a protocol.
std::string credential_heading(const credential_request& request);
// "Personal Access Token" for the one public hosting service whose tokens replace passwords
// (compared case-sensitively), "Password" for every other host.
std::string credential_password_label(const std::string& host);
// git's answer: "username=...\npassword=...\n".
std::string credential_answer(const std::string& username, const std::string& password);

// The role's whole process: 0 unless the platform or the loader cannot start.
int run_credential_helper(int argc, char** argv, std::istream& in);
