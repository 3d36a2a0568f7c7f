// Commits whose messages are not UTF-8, made by git the way users make them: with
// i18n.commitEncoding naming the encoding (git writes it as the commit's "encoding" header), and
// one without any header whose bytes are not valid UTF-8.
#pragma once

#include "support/git_fixture.h"

#include <string>
#include <vector>

namespace test_support {

struct encoded_message {
    const char* encoding; // the i18n.commitEncoding the commit is made with; empty for none
    std::string bytes;    // the message as stored
};

// Latin-1 ("Café naïve über déjà vu"), Latin-2, Shift_JIS and windows-1252 messages with a body,
// and one with bytes that are not UTF-8 and no header.
const std::vector<encoded_message>& encoded_messages();

// Commits the message on top of HEAD (an empty commit) with git commit, or, without an encoding,
// writes the commit object itself; returns the new commit's id in hex.
std::string commit_encoded(const git_repository& repository, const encoded_message& message);

} // namespace test_support
