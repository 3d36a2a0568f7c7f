// TokenStorage::write_to: the text encoded with the storage's line endings into an OutStream.
#include "core/fs/out_stream.h"
#include "core/text/character_encoding.h"
#include "core/text/line_endings.h"
#include "core/text/utf32_encode.h"
#include "text/storage/model/token_storage.h"

#include <memory>

namespace {

// Writes the whole text to a stream in one encoding, with stored line feeds replaced by the
// storage's line ending. write_to settles the encoding first, scanning the text when the chosen
// one may be too narrow, then walks the chunk tree and feeds byte_sink, which gathers the bytes in
// one buffer. Hexadecimal text takes its own path and is packed back into bytes one at a time. The
// sink has to be flushed before the stream is committed, or the last partial buffer would be
// missing.
constexpr size_t write_buffer_size = 262144;

// Fills a buffer and hands it to the stream whenever it is full; a short write stops everything.
class byte_sink {
public:
    byte_sink(OutStream& stream, character_encoding encoding)
        : stream_(stream), encoding_(encoding),
          buffer_(std::make_unique_for_overwrite<uint8_t[]>(write_buffer_size)) {}

    bool ok() const { return ok_; }

    // Flushing before the store keeps used_ below the buffer size at the write, even after a
    // failed one, since flush resets it either way.
    void put(uint8_t byte) {
        if (used_ == write_buffer_size) {
            flush();
        }
        buffer_[used_++] = byte;
    }

    // Makes no check for room, so it belongs before any text, while the buffer is still empty.
    void put_mark() { used_ += write_byte_order_mark(encoding_, buffer_.get() + used_); }

    // Encodes the whole range; false when the encoder stalls on an empty buffer.
    bool encode(const char32_t* begin, const char32_t* end) {
        while (begin < end && ok_) {
            uint64_t unrepresentable = 0;
            // The encoder moves begin past what it consumed, so a later round resumes at the first
            // code point that did not fit.
            const size_t n = encode_utf32_text(encoding_, begin, end, buffer_.get() + used_,
                                               write_buffer_size - used_, unrepresentable);
            used_ += n;
            if (begin == end) {
                break;
            }
            // Nothing produced into an empty buffer means that another flush cannot help, and the
            // loop would never end.
            if (n == 0 && used_ == 0) {
                return false;
            }
            flush();
        }
        return ok_;
    }

    void flush() {
        if (used_ > 0 && ok_) {
            ok_ = stream_.write(buffer_.get(), used_) == used_;
        }
        // Reset after a failure too: the bytes are dropped and the buffer can still be filled
        // without running past its end.
        used_ = 0;
    }

private:
    OutStream& stream_;
    character_encoding encoding_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    bool ok_ = true;
};

} // namespace

bool TokenStorage::write_to(OutStream* stream, int32_t encoding, std::string& message, int32_t& status,
                            const storage_notice_sink& notice) {
    if (stream == nullptr) {
        return false;
    }
    // Zero means no choice at each step: first the argument, then the storage's own encoding, then
    // the fallback, then UTF-8.
    int32_t chosen = encoding != 0 ? encoding : static_cast<int32_t>(this->encoding);
    if (chosen == 0) {
        chosen = fallback_encoding;
    }
    if (chosen == 0) {
        chosen = encoding_utf8;
    }
    const auto target = static_cast<character_encoding>(chosen);
    // Single-byte encodings and GB18030 cannot hold every code point; nor can an id that names no
    // encoding, which would otherwise write nothing at all.
    bool representable = chosen > 0 && chosen < encoding_count;
    if (representable && chosen <= encoding_gb18030) {
        for (chunk_cursor c = tree_.begin_cursor(); representable && !tree_.is_end(c);
             c = tree_.next_chunk(c)) {
            const chunk* ch = tree_.chunk_at(c);
            if (ch->is_phantom()) {
                continue;
            }
            for (uint32_t i = 0; i < ch->count; ++i) {
                const char32_t code_point = ch->characters()[i];
                // Code point 0 is passed over, so it never forces the fallback by itself.
                if (code_point != 0 && !encoding_can_represent(target, code_point)) {
                    representable = false;
                    break;
                }
            }
        }
    }
    character_encoding used = target;
    if (!representable) {
        if (notice) {
            notice("Not all characters are representable in " + encoding_name(target).to_string() +
                   ", falling back to UTF-8");
        }
        used = encoding_utf8;
    }
    // The storage takes on the encoding really used, so after a fallback a later call with 0
    // starts from UTF-8.
    this->encoding = static_cast<uint32_t>(used);

    byte_sink sink(*stream, used);
    sink.put_mark();
    bool encoded = true;
    if (used == encoding_hexadecimal) {
        // The packer lives across chunks because the digits of one byte may lie in two of them.
        hex_view_packer packer;
        uint8_t byte = 0;
        for (chunk_cursor c = tree_.begin_cursor(); !tree_.is_end(c); c = tree_.next_chunk(c)) {
            const chunk* ch = tree_.chunk_at(c);
            for (uint32_t i = 0; i < ch->count && !ch->is_phantom(); ++i) {
                if (packer.push(ch->characters()[i], byte)) {
                    sink.put(byte);
                }
            }
        }
        // Gives out a byte still pending when the text ends.
        if (packer.flush(byte)) {
            sink.put(byte);
        }
    } else {
        // A kind out of range takes entry 0 instead of reading past the table.
        const std::u32string_view ending =
            line_ending_code_points[line_ending_kind < line_ending_kind_count ? line_ending_kind : 0];
        for (chunk_cursor c = tree_.begin_cursor(); encoded && !tree_.is_end(c); c = tree_.next_chunk(c)) {
            const chunk* ch = tree_.chunk_at(c);
            if (ch->is_phantom()) {
                continue;
            }
            // run marks the first code point not yet written. For "ab\ncd" the loop writes "ab"
            // and the ending, and the call after it writes "cd".
            const char32_t* run = ch->characters();
            const char32_t* const end = run + ch->count;
            for (const char32_t* p = run; p < end && encoded; ++p) {
                if (*p != U'\n') {
                    continue;
                }
                encoded = sink.encode(run, p) && sink.encode(ending.data(), ending.data() + ending.size());
                run = p + 1;
            }
            encoded = encoded && sink.encode(run, end);
        }
    }
    sink.flush();
    if (!encoded) {
        message = "Unable to encode the text in " + encoding_name(used).to_string();
        status = commit_failed;
        return false;
    }
    // The stream keeps the error of a short write and reports it here, removing its temporary.
    const bool committed = stream->commit(message, status);
    // A commit that succeeds does not hide a short write seen by the sink; the caller still gets a
    // failure.
    if (committed && !sink.ok()) {
        message = "Not all bytes could be written";
        status = commit_failed;
        return false;
    }
    return committed;
}
