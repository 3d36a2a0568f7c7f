// One forwarded command line per message: decoded, handed on, answered.
#include "corvane/app/pipe/connection_handler.h"

#include "core/base/log.h"
#include "core/codec/byte_stream.h"
#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"
#include "corvane/app_core/pipe/command_line_codec.h"

#include <sstream>
#include <string_view>

namespace {

// Serves one connection: on_message decodes a command line, passes it to the receiver and sends
// the returned exit code through reply. When the receiver returns reply_later, the answer comes
// from the callbacks that wait_for_tabs made. Those callbacks and the handler share one
// pending_tabs object, and its handler pointer is null once the answer is sent or the handler is
// gone. The describing functions below keep no state and only build the log line.
const char* action_name(command_line_action_kind kind) {
    switch (kind) {
    case command_line_action_kind::open:
        return "open";
    case command_line_action_kind::command:
        return "command";
    case command_line_action_kind::search:
        return "search";
    case command_line_action_kind::blame:
        return "blame";
    case command_line_action_kind::mergetool:
        return "mergetool";
    }
    // Reached for a value outside the listed kinds; describe_command_line then prints "?" with no
    // texts after it.
    return "?";
}

// Escaped, so that a text holding a line break or a quote cannot break or forge log lines.
void write_quoted(std::ostream& out, const std::string& text) {
    inline_buffer quoted;
    write_json_string(text, quoted);
    out << ' ' << std::string_view(quoted.data(), quoted.size());
}

} // namespace

connection_handler::connection_handler(px_ipc_connection* connection, command_line_receiver receiver)
    : connection_(connection), receiver_(std::move(receiver)) {}

connection_handler::~connection_handler() {
    // The callbacks may outlive this object. They share the counter, so clearing the pointer here
    // is what stops them from calling a destroyed handler.
    if (pending_)
        pending_->handler = nullptr;
}

void connection_handler::on_message(substring bytes) {
    binary_input_stream in(bytes.begin, bytes.end);
    command_line line;
    if (!read_command_line(in, line)) {
        log_stream() << "ERROR: invalid command line";
        // The sender waits for an answer it will never get: let it see the end instead.
        connection_->close();
        return;
    }
    // An empty receiver counts as success and answers 0.
    const int code = receiver_ ? receiver_(line, *this) : 0;
    if (code != reply_later)
        reply(code);
}

// With a count of 3, two successes leave remaining at 1 and send nothing; the third brings it to 0
// and sends 0. If the second fails instead, 1 is sent at once and the third only counts down. A
// count of 0 yields no callback, so the receiver must then return a code itself.
std::vector<std::function<void(bool)>> connection_handler::wait_for_tabs(size_t count) {
    auto pending = std::make_shared<pending_tabs>();
    pending->remaining = count;
    pending->handler = this;
    pending_ = pending;
    std::vector<std::function<void(bool)>> callbacks;
    for (size_t i = 0; i < count; ++i) {
        callbacks.push_back([pending](bool success) {
            connection_handler* handler = pending->handler;
            const bool last = --pending->remaining == 0;
            if (!handler || (success && !last))
                return;
            // Answered: later tabs only count down.
            pending->handler = nullptr;
            // The callback's own capture keeps the shared object alive after the handler lets go
            // of it.
            handler->pending_ = nullptr;
            handler->reply(success ? 0 : 1);
        });
    }
    return callbacks;
}

void connection_handler::reply(int code) {
    // Asked for before the answer goes out, while the caller is still waiting.
    connection_->allow_foreground();
    connection_->reply(substring(write_exit_code(static_cast<uint32_t>(code))));
}

std::string describe_command_line(const command_line& line) {
    std::ostringstream out;
    out << "command line:";
    for (const command_line_action& action : line.actions) {
        out << ' ' << action_name(action.kind);
        switch (action.kind) {
        case command_line_action_kind::open:
            write_quoted(out, action.repository);
            break;
        case command_line_action_kind::command:
        case command_line_action_kind::search:
            write_quoted(out, action.repository);
            write_quoted(out, action.text);
            break;
        case command_line_action_kind::blame:
            write_quoted(out, action.repository);
            write_quoted(out, action.text);
            out << ' ' << action.line;
            break;
        case command_line_action_kind::mergetool:
            write_quoted(out, action.base);
            write_quoted(out, action.left);
            write_quoted(out, action.right);
            write_quoted(out, action.merged);
            break;
        }
        out << ';';
    }
    out << " flags:";
    for (const command_line_flag& flag : command_line_flags) {
        // The table holds pointers to members, so a flag added there shows up here without a
        // change.
        if (line.*flag.field)
            out << ' ' << flag.name;
    }
    return out.str();
}

void log_forwarded_command_line(const command_line& line) {
    log_stream() << describe_command_line(line);
}
