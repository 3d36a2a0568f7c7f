// The instance-pipe message: a version, the actions with their fields, then the eight flags.
#include "corvane/app_core/pipe/command_line_codec.h"

#include "core/codec/byte_stream.h"

#include <algorithm>

namespace {

// The fewest bytes an action takes on the wire: its kind.
constexpr std::size_t smallest_action = 4;

void write_action(const command_line_action& action, binary_output_stream& out) {
    out.write_u32(static_cast<uint32_t>(action.kind));
    switch (action.kind) {
    case command_line_action_kind::open:
        out.write_string(action.repository);
        break;
    case command_line_action_kind::command:
    case command_line_action_kind::search:
        out.write_string(action.repository);
        out.write_string(action.text);
        break;
    case command_line_action_kind::blame:
        out.write_string(action.repository);
        out.write_string(action.text);
        out.write_u32(static_cast<uint32_t>(action.line));
        break;
    case command_line_action_kind::mergetool:
        out.write_string(action.base);
        out.write_string(action.left);
        out.write_string(action.right);
        out.write_string(action.merged);
        break;
    }
}

// False for a kind this program does not know; nothing is read for it.
bool read_action(binary_input_stream& in, command_line_action& action) {
    uint32_t kind = 0;
    in.read_u32(kind);
    action.kind = static_cast<command_line_action_kind>(kind);
    switch (action.kind) {
    case command_line_action_kind::open:
        in.read_string(action.repository);
        return true;
    case command_line_action_kind::command:
    case command_line_action_kind::search:
        in.read_string(action.repository);
        in.read_string(action.text);
        return true;
    case command_line_action_kind::blame: {
        in.read_string(action.repository);
        in.read_string(action.text);
        uint32_t line = 0;
        in.read_u32(line);
        action.line = static_cast<int32_t>(line);
        return true;
    }
    case command_line_action_kind::mergetool:
        in.read_string(action.base);
        in.read_string(action.left);
        in.read_string(action.right);
        in.read_string(action.merged);
        return true;
    }
    return false;
}

} // namespace

void write_command_line(const command_line& line, binary_output_stream& out) {
    out.write_u32(command_line_message_version);
    out.write_u32(static_cast<uint32_t>(line.actions.size()));
    for (const command_line_action& action : line.actions)
        write_action(action, out);
    for (const command_line_flag& flag : command_line_flags)
        out.write_u8(line.*flag.field);
}

std::string write_command_line(const command_line& line) {
    binary_output_stream out;
    write_command_line(line, out);
    return out.view().to_string();
}

bool read_command_line(binary_input_stream& in, command_line& out) {
    if (in.remaining() < 4)
        return false;
    uint32_t version = 0;
    in.read_u32(version);
    if (version != command_line_message_version)
        return false;
    uint32_t count = 0;
    in.read_u32(count);
    // The count comes from outside: room only for what the bytes left can hold, and no more than
    // a real command line needs up front, since an action is far larger in memory than on the wire.
    constexpr std::size_t reserve_limit = 256;
    out.actions.reserve(std::min({std::size_t{count}, in.remaining() / smallest_action, reserve_limit}));
    uint64_t text = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // An action that starts past the end reads as an empty one; every later one would be the
        // same, so the first such action is the last.
        const bool past_end = in.remaining() == 0;
        command_line_action action;
        if (read_action(in, action)) {
            if (out.actions.size() == max_forwarded_actions)
                return false;
            text += action.repository.size() + action.text.size() + action.base.size() + action.left.size() +
                    action.right.size() + action.merged.size();
            if (text > max_forwarded_text)
                return false;
            out.actions.push_back(std::move(action));
        }
        if (past_end)
            break;
    }
    for (const command_line_flag& flag : command_line_flags)
        in.read_u8(out.*flag.field);
    return true;
}

std::string write_exit_code(uint32_t code) {
    binary_output_stream out;
    out.write_u32(code);
    return out.view().to_string();
}

uint32_t read_exit_code(substring reply) {
    if (reply.size() < 4)
        return 0;
    binary_input_stream in(reply.begin, reply.end);
    uint32_t code = 0;
    in.read_u32(code);
    return code;
}
