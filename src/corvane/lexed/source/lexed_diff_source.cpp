// The lexed diff source: reading the sides of a request, image diffs, and the two work items
// every request goes through (lexing on "lex_queue", delivery on the requester's queue).
#include "corvane/lexed/source/lexed_diff_source.h"

#include "core/base/log.h"
#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/environment/lexing_environment.h"
#include "corvane/lexed/merge/merge_lines.h"
#include "corvane/lexed/text/lex_lines.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/reads/lfs_pointer.h"
#include "corvane/operations/source/hand_back.h"
#include "corvane/operations/source/repository_source.h"
#include "platform/image/image_decode.h"
#include "text/syntax/symbols/symbol_index.h"

#include <new>
#include <optional>

namespace {

// Raises the limit state for a failed read. A side that could not be read is not empty: shown as
// empty it would read as a deletion of the whole file, which a staged hunk would then write.
// Of two sides' failures the one a "load anyway" cannot mend wins: the diff limit, then a failed
// read, then the automatic limit.
void note_limit(const error& failure, uint32_t& limit_state) {
    // Failures are told apart by their message. An automatic limit on one side and a failed read
    // on the other end as unreadable in either order, because the automatic limit is set only over
    // none.
    if (failure.message == ostrel::diff_size_limit_message)
        limit_state = diff_limit_diff;
    else if (failure.message != ostrel::automatic_diff_size_limit_message)
        limit_state = limit_state == diff_limit_diff ? limit_state : diff_limit_unreadable;
    else if (limit_state == diff_limit_none)
        limit_state = diff_limit_automatic;
}

// Gives the side's bytes, or an empty string with limit_state raised when the read failed. Both
// sides of a diff share one limit_state, so it is raised here and never reset.
std::string read_side(repository_source& source, const ostrel::object_id& id, const std::string& path,
                      ostrel::size_limit limit, uint32_t& limit_state) {
    if (is_working_directory_id(id)) {
        auto read = source.read_working_file(path, limit);
        if (!read.ok()) {
            // A file gone since the scan is a deletion.
            if (read.error().kind != error_kind::not_found)
                note_limit(read.error(), limit_state);
            return std::string();
        }
        return read.value() ? read.value()->bytes().to_string() : std::string();
    }
    auto found = source.find_object(id, limit);
    if (!found.ok()) {
        note_limit(found.error(), limit_state);
        return std::string();
    }
    // A missing object, or one that is not a blob, is an absent side: empty, with the limit state
    // left alone.
    if (!found.value() || found.value()->type != ostrel::object_type::blob || !found.value()->content)
        return std::string();
    std::string bytes = found.value()->content->bytes().to_string();
    // A large-file pointer stands for the stored file when the store has it.
    const substring name = lfs_pointer_oid(bytes);
    if (!name.empty()) {
        auto stored = source.read_lfs_object(name.to_string(), limit);
        // The pointer text stays when the stored file cannot be had; only the limits are told.
        if (!stored.ok()) {
            // Any other failure, such as a stored file that is not there, leaves the limit state
            // as it was and the pointer is diffed as text.
            if (stored.error().kind == error_kind::size_limit)
                note_limit(stored.error(), limit_state);
        } else if (stored.value()) {
            bytes = stored.value()->bytes().to_string();
        }
    }
    return bytes;
}

// A failed read, a missing object and an object of another type all become an empty string. A
// caller that must tell them apart looks at the read itself, as request_blob does.
std::string blob_bytes(const object_read& found) {
    if (!found.ok() || !found.value() || found.value()->type != ostrel::object_type::blob ||
        !found.value()->content)
        return std::string();
    return found.value()->content->bytes().to_string();
}

// Only the first character is matched in both cases, and it must be given as a capital ASCII
// letter: 'P' and '6' match "P6" and "p6". Fewer than two bytes never match.
bool starts_with_nocase(const std::string& bytes, char first, char second) {
    return bytes.size() >= 2 && (bytes[0] == first || bytes[0] == char(first + 32)) && bytes[1] == second;
}

// The extension in lower case without its dot: "img/Photo.PPM" gives "ppm". A dot before the last
// slash belongs to a folder, so "a.b/notes" gives an empty string. Only ASCII letters are lowered.
std::string lower_extension(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return extension;
}

// Whether the path is shown as an image: by its extension, except that PPM and PGM files count
// only in their binary forms ("P6", "P5"); their text forms are diffed as text.
bool shows_as_image(const std::string& path, const std::string& bytes) {
    if (!is_image_file_name(path))
        return false;
    const std::string extension = lower_extension(path);
    if (extension == "ppm")
        return starts_with_nocase(bytes, 'P', '6');
    if (extension == "pgm")
        return starts_with_nocase(bytes, 'P', '5');
    return true;
}

// Always sets pixels, to an empty vector when the side is empty or cannot be decoded; the sizes
// and the alpha flag are written only on success.
void decode_side(const std::string& bytes, std::shared_ptr<std::vector<uint32_t>>& pixels, uint32_t& width,
                 uint32_t& height, bool& has_alpha) {
    auto decoded = std::make_shared<std::vector<uint32_t>>();
    int32_t w = 0, h = 0;
    bool alpha = false;
    if (!bytes.empty() && px_decode_image(bytes.data(), bytes.size(), *decoded, w, h, &alpha)) {
        width = uint32_t(w);
        height = uint32_t(h);
        has_alpha = alpha;
    } else {
        // Drops whatever a failed decode left behind, so that empty pixels mean no picture.
        decoded->clear();
    }
    pixels = std::move(decoded);
}

// A diff that shows no text: its file could not be read.
file_diff unreadable_diff() {
    file_diff failure;
    failure.diff = std::make_shared<lexed_diff>();
    failure.diff->limit_state = diff_limit_unreadable;
    return failure;
}

} // namespace

// The environment is used at once, so it must not be null, and the symbol settings are built on
// the calling thread, which the program's environment requires to be the main one. The runner
// takes the queue, so it must stay declared after it.
lexed_diff_source::lexed_diff_source(work_queue& results, repository_source* source,
                                     lexing_environment* environment)
    : results_(results), source_(source), environment_(environment),
      symbols_(environment->make_symbol_settings()), runner_(queue_, "lex_queue") {}

lexed_diff_source::~lexed_diff_source() {
    // Joined before any member goes, because the running work uses the source, the environment and
    // the symbol settings through this object.
    runner_.join();
}

// Queues the work and returns at once. The work reads both sides, builds either an image pair or a
// lexed diff, and hands the request back with its result; a request found cancelled is freed on
// the way without an answer.
lexed_diff_source::operation*
lexed_diff_source::request_diff(const std::string& path, const ostrel::object_id& old_id,
                                character_encoding old_encoding, const ostrel::object_id& new_id,
                                character_encoding new_encoding, ostrel::newline_normalisation newline,
                                bool ignore_whitespace, uint64_t first_line, uint64_t end_line,
                                bool entire_file, ostrel::size_limit limit, operation::callback done) {
    auto* created = new operation(std::move(done), unreadable_diff());
    // The path and ids are captured by value, as the caller's references may be gone when the work
    // runs. The queued work owns the request from here on.
    queue_.post([=, this, owned = std::unique_ptr<operation>(created)]() mutable {
        // Empty when the request was cancelled on the way.
        const auto build = [&]() -> std::optional<file_diff> {
            if (owned->cancelled())
                return std::nullopt;
            uint32_t limit_state = diff_limit_none;
            const std::string old_bytes = read_side(*source_, old_id, path, limit, limit_state);
            const std::string new_bytes = read_side(*source_, new_id, path, limit, limit_state);
            // Asked again after the reads, which can take long, and before the decoding, diffing
            // and lexing.
            if (owned->cancelled())
                return std::nullopt;
            file_diff result;
            // The new bytes decide whether this is an image; for a deleted file they are empty and
            // the old ones do.
            const std::string& sample = new_bytes.empty() ? old_bytes : new_bytes;
            if (shows_as_image(path, sample)) {
                auto images = std::make_shared<image_diff>();
                decode_side(old_bytes, images->old_pixels, images->old_width, images->old_height,
                            images->old_has_alpha);
                decode_side(new_bytes, images->new_pixels, images->new_width, images->new_height,
                            images->new_has_alpha);
                // Compares the files, not the pictures: two files with equal pixels but different
                // metadata still differ.
                images->differs = old_bytes != new_bytes;
                result.kind = file_diff::image;
                result.images = std::move(images);
            } else {
                // Here the old text comes first and the new one serves when it is empty, as for an
                // added file. Both sides are lexed with this one syntax.
                const SP<Syntax> syntax =
                    load_syntax_for_file(path, old_bytes.empty() ? new_bytes : old_bytes, *environment_);
                auto diff = std::make_shared<lexed_diff>();
                // The limit state goes along so that a side left empty by a failed read is not
                // taken for an empty file.
                build_file_diff(*diff, old_bytes, old_encoding, new_bytes, new_encoding, syntax, newline,
                                ignore_whitespace, first_line, end_line, entire_file, limit_state);
                // Done on this thread, as the settings may be used by only one thread at a time.
                assign_line_symbols(*diff, *symbols_);
                result.kind = file_diff::lexed;
                result.diff = std::move(diff);
            }
            return result;
        };
        try {
            std::optional<file_diff> result = build();
            if (!result)
                return;
            // Set only once the whole result is built, so a failure on the way leaves nothing half
            // done.
            owned->result_ = std::move(*result);
        } catch (const std::bad_alloc&) {
            // The memory ran out over this file: its diff is not shown, and the program goes on.
            log_stream() << "The diff of " << path << " ran out of memory";
            // Answers with the failure made along with the request, then goes on to the hand-back,
            // so the requester still hears of it. A text with too many distinct scopes ends here
            // too, as its token list throws the same exception.
            owned->fail(out_of_memory_text);
        }
        hand_back(results_, std::move(owned));
    });
    // For cancelling only; the queued work holds the ownership.
    return created;
}

// Works like request_diff, but reads three stored blobs and never the work tree, and does not
// follow large-file pointers.
lexed_diff_source::merge_operation* lexed_diff_source::request_merge(const std::string& path,
                                                                     const ostrel::object_id& base,
                                                                     const ostrel::object_id& ours,
                                                                     const ostrel::object_id& theirs,
                                                                     merge_operation::callback done) {
    // The failure is a null merge, so the callback must be ready for one.
    auto* created = new merge_operation(std::move(done), nullptr);
    queue_.post([=, this, owned = std::unique_ptr<merge_operation>(created)]() mutable {
        if (owned->cancelled())
            return;
        try {
            const std::string base_bytes = blob_bytes(source_->find_object(base, ostrel::size_limit::object));
            const std::string ours_bytes = blob_bytes(source_->find_object(ours, ostrel::size_limit::object));
            const std::string theirs_bytes =
                blob_bytes(source_->find_object(theirs, ostrel::size_limit::object));
            if (owned->cancelled())
                return;
            // The first text that is not empty picks the syntax: a file added on both sides has no
            // base, so ours decides.
            const std::string& sample =
                !base_bytes.empty() ? base_bytes : (!ours_bytes.empty() ? ours_bytes : theirs_bytes);
            const SP<Syntax> syntax = load_syntax_for_file(path, sample, *environment_);
            // The path's attributes give one encoding for all three texts.
            const character_encoding encoding = source_->get_attributes(path).encoding;
            auto merge = std::make_shared<lexed_merge>();
            build_merge_lines(*merge, base_bytes, ours_bytes, theirs_bytes, encoding, syntax);
            owned->result_ = std::move(merge);
        } catch (const std::bad_alloc&) {
            log_stream() << "The merge of " << path << " ran out of memory";
            owned->fail(out_of_memory_text);
        }
        hand_back(results_, std::move(owned));
    });
    return created;
}

lexed_diff_source::blob_operation* lexed_diff_source::request_blob(const std::string& path,
                                                                   const ostrel::object_id& commit,
                                                                   blob_operation::callback done) {
    auto* created = new blob_operation(std::move(done), nullptr);
    queue_.post([=, this, owned = std::unique_ptr<blob_operation>(created)]() mutable {
        if (owned->cancelled())
            return;
        try {
            // The read is kept beside its bytes, because its error is needed after lexing.
            const object_read found = source_->find_file_at_commit(path, commit);
            const std::string bytes = blob_bytes(found);
            if (owned->cancelled())
                return;
            const SP<Syntax> syntax = load_syntax_for_file(path, bytes, *environment_);
            auto file = std::make_shared<lexed_file>();
            const ostrel::path_attributes attributes = source_->get_attributes(path);
            // The repository stores a file with a working-tree encoding in UTF-8.
            const character_encoding encoding = attributes.encoding != encoding_undefined &&
                                                        attributes.working_tree_encoding == encoding_undefined
                                                    ? attributes.encoding
                                                    : encoding_utf8;
            lex_lines(bytes, encoding, decoded_line_endings::normalised, bytes.size(), syntax, *file);
            // A failed read still delivers a file, lexed from no bytes and carrying the message,
            // while a null file means that memory ran out.
            if (!found.ok()) {
                file->read_failure = found.error().message;
                file->over_size_limit = found.error().is(error_kind::size_limit);
            }
            owned->result_ = std::move(file);
        } catch (const std::bad_alloc&) {
            log_stream() << "The file " << path << " ran out of memory";
            owned->fail(out_of_memory_text);
        }
        hand_back(results_, std::move(owned));
    });
    return created;
}
