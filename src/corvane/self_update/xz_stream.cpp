// Incremental XZ decoding through liblzma.
#include "corvane/self_update/xz_stream.h"

#include <algorithm>

namespace {

// Decodes an XZ document while it arrives over HTTP and hands it over only when complete.
// fetch_xz_document starts the request, on_data feeds each piece to the xz_stream, and on_complete
// appends the output to the target. Once the stream has failed or ended, feed ignores further
// input.
constexpr std::size_t first_output = 16384;

} // namespace

xz_stream::xz_stream(std::size_t output_limit) : limit_(output_limit) {
    // A decoder that cannot be set up marks the stream failed, so feed never runs it.
    if (lzma_stream_decoder(&stream_, xz_memory_limit, 0) != LZMA_OK)
        failed_ = true;
}

xz_stream::~xz_stream() {
    lzma_end(&stream_);
}

void xz_stream::feed(const char* bytes, std::size_t count) {
    if (failed_ || ended_)
        return;
    stream_.next_in = reinterpret_cast<const uint8_t*>(bytes);
    stream_.avail_in = count;
    // Runs until the input is used up and the decoder has room left, so that nothing it holds
    // back waits for a call that may never come.
    for (;;) {
        // The first pass offers 16384 bytes; later the size doubles once fewer than about 16384
        // bytes of capacity remain.
        const std::size_t used = output_.size();
        std::size_t size =
            used < first_output
                ? first_output
                : (used + first_output >= output_.capacity() ? output_.capacity() * 2 : output_.capacity());
        // One byte past the limit shows that the document is too large.
        size = std::min(size, limit_ + 1);
        // Keeps size - used from wrapping. The largest possible limit makes limit_ + 1 zero and
        // ends here.
        if (size <= used) {
            failed_ = true;
            return;
        }
        output_.resize(size);
        stream_.next_out = reinterpret_cast<uint8_t*>(output_.data()) + used;
        stream_.avail_out = size - used;
        const lzma_ret status = lzma_code(&stream_, LZMA_RUN);
        const bool room_left = stream_.avail_out > 0;
        // Trims the string to what was decoded: 16384 offered with 6384 unused leaves 10000.
        output_.resize(size - stream_.avail_out);
        if (output_.size() > limit_) {
            failed_ = true;
            return;
        }
        if (status == LZMA_STREAM_END) {
            ended_ = true;
            return;
        }
        // Without input this status only means that no progress was possible, so it is not a
        // failure.
        if (status == LZMA_BUF_ERROR && stream_.avail_in == 0)
            return; // waits for more input
        if (status != LZMA_OK) {
            failed_ = true;
            return;
        }
        // Unused room with no input left shows that the decoder holds nothing back.
        if (stream_.avail_in == 0 && room_left)
            return;
    }
}

bool xz_string_http_connection_handler::on_response(std::uint32_t status, std::uint32_t) {
    return status == 200;
}

// Returns true even after a decoding failure, which shows only in on_complete.
bool xz_string_http_connection_handler::on_data(const char* bytes, std::uint32_t count) {
    stream_.feed(bytes, count);
    return true;
}

void xz_string_http_connection_handler::on_complete(bool success) {
    // The target stays as it was unless both the transfer and the decoding finished.
    if (success && stream_.finished())
        target_.append(stream_.output());
    stream_.output().clear();
    stream_.output().shrink_to_fit();
}

void fetch_xz_document(const std::string& host, const std::string& path, const char* user_agent,
                       std::uint16_t port, std::size_t output_limit, std::string& target) {
    http_request_info request;
    request.scheme = 1;
    request.host = host;
    request.path = path;
    request.user_agent = user_agent;
    request.allow_cache = true;
    request.port = port;
    xz_string_http_connection_handler handler(target, output_limit);
    http_request(request, handler);
}
