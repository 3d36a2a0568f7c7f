// Reads both sides of a file diff through the repository source and compares them line by line.
#include "corvane/client/service/plain_diff_provider.h"

#include "core/concurrency/work_queue.h"
#include "core/memory/inline_buffer.h"
#include "core/text/unicode.h"
#include "corvane/operations/source/repository_source.h"
#include "ostrel/diff/diff_lines.h"
#include "ostrel/objects/object_id.h"

#include <utility>

namespace {

// Answers diff requests on the UI queue and compares sides line by line. request_diff posts a task
// that runs load, which reads both sides through the repository source, decides on CR removal,
// decodes the sides and compares them. compare_sides and plain_replace_side reach the same
// comparison from sides already at hand. A decoded side is held as code points ending in LF and 0,
// and side_text turns it back into UTF-8 for the line diff. The queued task owns its request, so
// cancel only sets a flag and drops the callback.
class plain_request final : public provider_request {
public:
    explicit plain_request(file_diff_provider::diff_callback callback) : done(std::move(callback)) {}
    void cancel() override {
        cancelled = true;
        done = nullptr;
    }

    file_diff_provider::diff_callback done;
    bool cancelled = false;
};

// One side's bytes: nothing for the zero id, the working file, or the stored object.
result<std::string> read_side(repository_source& source, const std::string& path, const ostrel::object_id& id,
                              ostrel::size_limit limit) {
    if (ostrel::object_id_is_zero(id))
        return std::string();
    if (is_working_directory_id(id)) {
        auto read = source.read_working_file(path, limit);
        if (!read.ok())
            return read.take_error();
        // A read that succeeds without a value gives an empty side; only a failed read is passed
        // on as an error, which load turns into status 2.
        return read.value() ? read.value()->bytes().to_string() : std::string();
    }
    auto found = source.find_object(id, limit);
    if (!found.ok())
        return found.take_error();
    if (!found.value() || !found.value()->content)
        return std::string();
    return found.value()->content->bytes().to_string();
}

std::vector<changed_lines> compare_lines(const file_diff_texts& sides, bool ignore_whitespace) {
    // The LF that decode_side adds is part of these texts, so "a" and "a\n" are both compared as
    // "a\n"; newline_added still tells them apart.
    const std::string old_text = side_text(sides.old_text);
    const std::string new_text = side_text(sides.new_text);
    std::vector<changed_lines> changes;
    for (const ostrel::diff_hunk& hunk : ostrel::diff_lines(old_text, new_text, ignore_whitespace))
        changes.push_back({hunk.old_start, hunk.old_count, hunk.new_start, hunk.new_count});
    return changes;
}

} // namespace

decoded_text decode_side(substring bytes, character_encoding encoding, bool strip_cr) {
    decoded_text side;
    // Taken from the bytes as given, so stats and byte_size still count the CRs removed below. For
    // "a\r\nb" with strip_cr, byte_size is 4, the text becomes a, LF, b, LF, 0 and newline_added
    // is true.
    side.stats = ostrel::gather_text_stats(bytes);
    side.byte_size = bytes.length();
    side.encoding = encoding;
    side.line_ending_mode = strip_cr ? 1 : 0;
    // Declared outside the branch because bytes points into it after the strip and is read again
    // when decoding.
    std::string stripped;
    if (strip_cr) {
        stripped.reserve(bytes.length());
        for (const char* c = bytes.begin; c != bytes.end; ++c)
            if (*c != '\r')
                stripped.push_back(*c);
        bytes = substring(stripped);
    }
    inline_buffer decoded;
    substring utf8 = bytes;
    if (decode_to_utf8(bytes, encoding, decoded))
        utf8 = substring(decoded.data(), decoded.data() + decoded.size());
    const std::u32string points = utf8_to_utf32(utf8);
    auto text = std::make_shared<std::vector<uint32_t>>(points.begin(), points.end());
    // The empty test comes first because back() needs an element. Empty input becomes LF and 0
    // with newline_added set.
    if (text->empty() || text->back() != '\n') {
        text->push_back('\n');
        side.newline_added = true;
    }
    text->push_back(0);
    side.text = std::move(text);
    return side;
}

std::string side_text(const decoded_text& side) {
    if (!side.text || side.text->empty())
        return std::string();
    // Leaves out the closing 0 but keeps the final LF, added or not.
    std::u32string points(side.text->begin(), side.text->end() - 1);
    return utf32_to_utf8(points);
}

provider_request* plain_diff_provider::request_diff(const file_diff_key& key, bool ignore_whitespace,
                                                    diff_callback done) {
    auto* request = new plain_request(std::move(done));
    // The key is copied because the caller's reference may be gone when the task runs. A cancelled
    // request returns before this is used.
    ui_queue_.post([this, request, key, ignore_whitespace] {
        // Ownership is taken before the flag is tested, so the request is freed on both paths. The
        // pointer given to the requester is valid only until then.
        std::unique_ptr<plain_request> owned(request);
        if (owned->cancelled)
            return;
        shared_file_diff diff = load(key, ignore_whitespace);
        if (owned->done)
            owned->done(std::move(diff));
    });
    return request;
}

shared_file_diff plain_diff_provider::load(const file_diff_key& key, bool ignore_whitespace) {
    auto diff = std::make_shared<file_diff>();
    diff->ignore_whitespace = ignore_whitespace;
    auto old_bytes =
        read_side(source_, key.old_path.empty() ? key.path() : key.old_path, key.old_id, key.limit);
    auto new_bytes = read_side(source_, key.path(), key.new_id, key.limit);
    // Both reads have been tried by now; if both failed, the old side's message is the one kept.
    if (!old_bytes.ok() || !new_bytes.ok()) {
        diff->status = 2;
        diff->error = !old_bytes.ok() ? old_bytes.error().message : new_bytes.error().message;
        return diff;
    }
    const ostrel::text_stats old_stats = ostrel::gather_text_stats(old_bytes.value());
    const ostrel::text_stats new_stats = ostrel::gather_text_stats(new_bytes.value());
    // The choice needs the statistics of both sides, so it is made before either is decoded. Only
    // the new side is stripped.
    const bool strip = ostrel::should_strip_cr(old_stats, new_stats, key.newline);
    diff->sides.old_text = decode_side(old_bytes.value(), key.old_encoding, false);
    diff->sides.new_text = decode_side(new_bytes.value(), key.new_encoding, strip);
    diff->changes = compare_lines(diff->sides, ignore_whitespace);
    return diff;
}

shared_file_diff compare_sides(file_diff_texts sides, bool ignore_whitespace) {
    auto diff = std::make_shared<file_diff>();
    // Status keeps its default of 0, which is what lets plain_text_sides accept the result.
    diff->sides = std::move(sides);
    diff->ignore_whitespace = ignore_whitespace;
    diff->changes = compare_lines(diff->sides, ignore_whitespace);
    return diff;
}

bool plain_text_sides(const file_diff& diff, file_diff_texts& out) {
    // out is left untouched when this returns false.
    if (diff.status != 0)
        return false;
    out = diff.sides;
    return true;
}

shared_file_diff plain_replace_side(const file_diff& base, bool new_side, const predicted_side& side,
                                    bool ignore_whitespace, bool& has_changes) {
    // The base is a shared record, so the change is made on a copy; its status, error and other
    // side carry over.
    auto diff = std::make_shared<file_diff>(base);
    decoded_text& replaced = new_side ? diff->sides.new_text : diff->sides.old_text;
    replaced = decode_side(substring(reinterpret_cast<const char*>(side.bytes.data()),
                                     reinterpret_cast<const char*>(side.bytes.data() + side.bytes.size())),
                           side.encoding, side.strip_cr);
    // The statistics are those of the file's bytes, before any CR was taken out.
    replaced.stats = side.stats;
    diff->ignore_whitespace = ignore_whitespace;
    // The copied changes describe the base's pair of sides and have to be computed anew.
    diff->changes = compare_lines(diff->sides, ignore_whitespace);
    has_changes = !diff->changes.empty();
    return diff;
}
