// Saving the merged text: the question while conflicts remain, the save dialog without a path, and
// the atomic write that keeps a read-only file as it is and reports why it failed.
#include "corvane/diff/merge/merge_container.h"

#include "core/fs/out_stream.h"
#include "core/fs/path.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "platform/px_dialog.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/trailing_whitespace.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/token_storage.h"
#include "ui/controls/tree/window.h"

namespace {

px_window_t* native_window_of(const control& c) {
    return c.window() ? c.window()->native_window() : nullptr;
}

std::u32string hunk_lines(TextBuffer& buffer, int64_t start, int64_t count) {
    const auto line_start = [&](int64_t line) {
        return line >= buffer.line_count() ? buffer.size() : buffer.text_point(int32_t(line), 0, 1);
    };
    return buffer.substr(text_region{line_start(start), line_start(start + count), -1.0});
}

// The lines, ended by a line feed so that the marker after them stands on a line of its own.
void append_marker_lines(std::u32string& out, const std::u32string& lines) {
    out += lines;
    if (!lines.empty() && lines.back() != U'\n')
        out += U'\n';
}

} // namespace

std::u32string merge_container_control::text_to_write() {
    TextBuffer& buffer = pane_view(merge_pane::merged).buffer();
    std::u32string text = buffer.all_characters();
    // Back to front, so that the earlier positions stay valid.
    for (size_t i = hunks_.size(); i-- > 0;) {
        int64_t begin = 0, end = 0;
        if (!hunks_[i].conflict || !has_label(i) || !hunk_region(i, begin, end))
            continue;
        // Untouched: still the one empty line the merge put there, on a line of its own.
        if (end - begin != 1 || text[size_t(begin)] != U'\n' ||
            (begin > 0 && text[size_t(begin - 1)] != U'\n'))
            continue;
        const merge_hunk& h = hunks_[i];
        const auto lines_of = [&](merge_pane pane) {
            const uint32_t column = pane_column(pane);
            return hunk_lines(pane_view(pane).buffer(), h.start[column], h.count[column]);
        };
        std::u32string conflict = U"<<<<<<< ours\n";
        append_marker_lines(conflict, lines_of(merge_pane::left));
        conflict += U"||||||| base\n";
        append_marker_lines(conflict, lines_of(merge_pane::base));
        conflict += U"=======\n";
        append_marker_lines(conflict, lines_of(merge_pane::right));
        conflict += U">>>>>>> theirs\n";
        text.replace(size_t(begin), 1, conflict);
    }
    return text;
}

void merge_container_control::save(bool stage) {
    const merge_status now = status();
    if (now.conflicts == now.resolved) {
        save_impl(stage);
        return;
    }
    SP<merge_container_control> keep(this);
    show_message_box(native_window_of(*this),
                     "There are still unresolved conflicts remaining.\n\n Are you sure you want to continue?",
                     "Unresolved Merge Conflicts", "Continue", [keep, stage](bool confirmed) {
                         if (confirmed)
                             keep->save_impl(stage);
                     });
}

void merge_container_control::save_impl(bool stage) {
    if (!arguments_.save_path.empty()) {
        write_file(arguments_.save_path, stage);
        return;
    }
    const path_parts proposed = split_path(substring(arguments_.default_location));
    SP<merge_container_control> keep(this);
    show_save_dialog(native_window_of(*this), {}, proposed.directory, proposed.file_name, proposed.extension,
                     [keep, stage](px_path_answer chosen) {
                         if (chosen)
                             keep->write_file(*chosen, stage);
                     });
}

bool merge_container_control::write_file(const std::string& path, bool stage) {
    TextBufferView& view = pane_view(merge_pane::merged);
    TextBuffer& buffer = view.buffer();
    const lexed_merge& merge = *arguments_.merge;
    int32_t encoding = 0;
    for (const lexed_file* f : {&merge.base, &merge.ours, &merge.theirs}) {
        if (f->encoding != encoding_undefined) {
            encoding = int32_t(f->encoding);
            break;
        }
    }
    trim_on_save(buffer, &view);
    const std::u32string text = text_to_write();
    std::string message;
    int32_t result = commit_succeeded;
    bool written = false;
    {
        // Atomic: a failed write leaves the file as it was, and a read-only file stays read-only.
        FileOutStream out(path, out_stream_atomic);
        if (int64_t(text.size()) == buffer.size()) {
            written = buffer.storage().write_to(&out, encoding, message, result, nullptr);
        } else {
            // Conflict markers were added for the file only: the buffer keeps its text.
            TokenStorage markers(buffer.storage().syntax());
            lexer_scratch scratch;
            markers.insert(0, u32_range(text), scratch);
            markers.line_ending_kind = buffer.storage().line_ending_kind;
            markers.line_ending_unknown = 0;
            markers.encoding = buffer.storage().encoding;
            markers.fallback_encoding = buffer.storage().fallback_encoding;
            written = markers.write_to(&out, encoding, message, result, nullptr);
        }
    }
    if (!written) {
        if (message.empty())
            message = "the file could not be written";
        const std::string folder = path_directory(substring(path)).to_string();
        px_show_error_message(native_window_of(*this),
                              substring("Unable to save " + folder + ": " + message));
        return false;
    }
    buffer.mark_saved();
    if (arguments_.on_status)
        arguments_.on_status(status());
    if (stage && arguments_.on_staged)
        arguments_.on_staged();
    if (arguments_.on_saved)
        arguments_.on_saved();
    return true;
}
