// The command line as the message a second start sends to the running instance, and the reply.
#pragma once

#include "corvane/app_core/command_line/command_line.h"

#include <cstdint>
#include <string>

class binary_input_stream;
class binary_output_stream;

// The only message version either side accepts.
inline constexpr uint32_t command_line_message_version = 24;

// Appends the message payload: the version, the actions, the eight flags.
void write_command_line(const command_line& line, binary_output_stream& out);
std::string write_command_line(const command_line& line);

// A forwarded command line holds at most this many actions and this many bytes of text in all:
// a real one names a few files, while a local process could send millions of empty actions.
inline constexpr uint32_t max_forwarded_actions = 1024;
inline constexpr uint64_t max_forwarded_text = 1u << 20;

// False when the version is missing or not ours, or when the message holds more actions or text
// than the bounds above (decoding stops there). Bytes missing at the end read as zeros and empty
// strings; an unknown action kind is skipped with nothing read for it.
bool read_command_line(binary_input_stream& in, command_line& out);

// The reply payload: the exit code, 4 bytes little-endian.
std::string write_exit_code(uint32_t code);
// The exit code a reply carries, 0 when it is shorter than 4 bytes.
uint32_t read_exit_code(substring reply);
