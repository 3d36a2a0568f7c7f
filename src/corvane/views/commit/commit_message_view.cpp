// The commit message field and the command that jumps to the commit id under the pointer.
#include "corvane/views/commit/commit_message_view.h"

#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "text/storage/tree/chunk_node.h"
#include "text/view/environment/text_control_environment.h"

#include <memory>

namespace {

// The longest commit id: forty hexadecimal digits.
constexpr size_t max_commit_digits = 40;

bool is_hex_digit(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}

// The characters stored as one token at the position, without blanks and tabs at either end.
std::u32string token_at(TextBuffer& buffer, int64_t position) {
    // The tokens are made by highlighting, so the result depends on the syntax rules: an id joined
    // to other characters in one token is returned together with them.
    TokenStorage& storage = buffer.storage();
    // Highlighting decides the tokens, so bring it up to the position first.
    storage.scope_at(position);
    const chunk_cursor at = storage.locate(position);
    // The cursor may name no chunk, so both the node and the index are checked before chunks is
    // read.
    if (!at.node || at.index >= at.node->count)
        return {};
    const chunk* token = at.node->chunks[at.index];
    if (token->is_phantom())
        return {};
    std::u32string text(token->characters(), token->count);
    const size_t begin = text.find_first_not_of(U" \t");
    // A token of blanks alone has no first character to keep. Returning here keeps npos out of the
    // substr call below.
    if (begin == std::u32string::npos)
        return {};
    // This is the index of the last character kept, hence the + 1 in the length: in " ab12 " begin
    // is 1 and end is 4, which gives 4 characters.
    const size_t end = text.find_last_not_of(U" \t");
    return text.substr(begin, end - begin + 1);
}

} // namespace

void commit_message_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    builder_text_control::create_commands(list);
    // The command keeps a reference to this control and its own copy of on_navigate, so a callback
    // assigned to the control later does not reach it.
    list.push_back(std::make_unique<navigate_to_context_commit_command>(*this, on_navigate));
}

// Caption, visibility and run all ask here, so they agree on one id. The result refers to word_,
// which the next call may rewrite.
const std::string& navigate_to_context_commit_command::find_commit(const value& args) const {
    const value* event = nullptr;
    if (args.is_object()) {
        const auto found = args.members().find("event");
        if (found != args.members().end())
            event = &found->second;
    }
    if (!event) {
        position_ = -1;
        word_.clear();
        return word_;
    }
    vec2 point;
    get_event_position_args(*event, point.x, point.y);
    // The pointer is in window units, so the control's corner and the text's origin are taken off:
    // x 250 with a left edge of 200 and an origin of 10 becomes 40.
    const rect bounds = control_.bounds_in_window();
    const vec2 origin = control_.text_origin();
    TextBufferView& view = control_.view();
    TextBuffer& buffer = view.buffer();
    const int64_t position =
        view.window_to_text({point.x - bounds.x0 - origin.x, point.y - bounds.y0 - origin.y});
    if (position == position_ && buffer.change_count == change_count_)
        return word_;
    // The key is stored before the tests below, so the answer "no id here" is remembered too.
    position_ = position;
    change_count_ = buffer.change_count;
    word_.clear();
    if (position >= buffer.size())
        return word_;
    const std::u32string token = token_at(buffer, position);
    // The length is bounded only from above, so abbreviated ids are accepted.
    if (token.empty() || token.size() > max_commit_digits)
        return word_;
    for (char32_t c : token)
        if (!is_hex_digit(c))
            return word_;
    word_ = utf32_to_utf8(u32_range(token));
    return word_;
}

const char* navigate_to_context_commit_command::caption(const value& args, inline_buffer* buffer) const {
    const std::string& commit = find_commit(args);
    buffer->resize(0);
    buffer->append(substring(commit.empty() ? "Navigate to Commit" : "Navigate to "));
    buffer->append(substring(commit));
    // The caption is returned as a C string inside the caller's buffer, so it needs the terminator
    // and lasts only as long as that buffer stays unchanged.
    buffer->push_back('\0');
    return buffer->data();
}

void navigate_to_context_commit_command::run(const value& args) {
    // This is a copy, not a reference: the callback may lead to another find_commit, which would
    // change word_ while the id is still in use.
    const std::string commit = find_commit(args);
    if (!commit.empty() && on_navigate_)
        on_navigate_(commit);
}

bool navigate_to_context_commit_command::is_visible(const value& args) const {
    return !find_commit(args).empty();
}

SP<builder_text_control> commit_message_builder::make_control(TextBufferView* view) {
    return make_sp<commit_message_control>(view, environment->init_data(), control_flags(), on_navigate);
}
