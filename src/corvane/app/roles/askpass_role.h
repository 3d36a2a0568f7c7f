// The SSH passphrase prompt: the prompt the SSH client passes, one window that asks for the
// passphrase or a yes/no answer, and the answer on standard output.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Every argument after argv[0] followed by one blank; "Enter your SSH Key Passphrase" without any.
std::string askpass_prompt_text(int argc, char** argv);
// Case-insensitive for ASCII letters, anywhere in the prompt.
bool is_yes_no_prompt(const std::string& prompt);
bool is_fingerprint_prompt(const std::string& prompt);
// Masked unless the prompt asks yes/no or for a fingerprint.
bool askpass_input_masked(const std::string& prompt);
// The prompt's lines split at "\n", empty ones left out.
std::vector<std::string> prompt_lines(const std::string& prompt);
// The error to show for an answer that cannot be written, or nothing when it can.
std::optional<std::string> askpass_answer_error(const std::string& prompt, const std::string& answer);

// The role's whole process: 0 after an answer was written, 1 otherwise.
int run_askpass(int argc, char** argv);
