// The image loader: cache, failures, pending reads.
#include "ui/controls/html/px_image_loader.h"

#include "core/base/log.h"
#include "core/codec/base64.h"
#include "core/memory/ref_counted.h"
#include "platform/image/image_decode.h"
#include "render/texture/texture_cache.h"

namespace {

// Turns image sources into texture ids, with the source text as the key of all its bookkeeping. A
// request is answered from the cache, or with 0 if the source has failed or is being read;
// otherwise inline data is decoded at once and other allowed sources go to the reader. A finished
// read stores its texture or marks the source failed. When no reads remain pending, the owner
// hears whether a placeholder size was given out, so it can tell if earlier measurements were
// provisional.
bool starts_with(substring text, const std::string& prefix) {
    return text.size() >= prefix.size() && substring(text.begin, prefix.size()) == substring(prefix);
}

} // namespace

std::uint32_t texture_from_image_bytes(const void* data, std::size_t size) {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool has_alpha = false;
    if (!px_decode_image(data, size, pixels, width, height, &has_alpha))
        return 0;
    return px_create_texture(width, height, width, true, pixels.data());
}

// Holds the loader until its read finishes.
class px_image_loader::load_callback : public read_file_callback {
public:
    load_callback(px_image_loader* loader, std::string source)
        : loader_(loader), source_(std::move(source)) {}

    // The reading-thread step does nothing, so a finishing read touches the loader's unlocked
    // containers from the main work queue alone.
    void file_read(substring, const char*, uint64_t) override {}
    void main_file_read(substring, const char* data, uint64_t size) override {
        loader_->finish_read(source_, data, size);
    }

private:
    SP<px_image_loader> loader_;
    std::string source_;
};

px_image_loader::px_image_loader(image_source_reader reader, std::vector<std::string> readable_schemes)
    : reader_(std::move(reader)), schemes_(std::move(readable_schemes)) {}

px_image_loader::~px_image_loader() {
    // Only non-zero ids are ever stored, so each entry is a real texture to give back.
    for (const auto& [source, id] : cache_)
        px_release_texture(id);
}

bool px_image_loader::readable(substring source) const {
    // With an empty scheme list nothing is readable, not even "data:" sources.
    for (const std::string& scheme : schemes_)
        if (starts_with(source, scheme))
            return true;
    return false;
}

bool px_image_loader::has_failed(substring source) const {
    return failed_.count(source.to_string()) != 0;
}

void px_image_loader::fail(const std::string& source) {
    failed_.insert(source);
}

std::uint32_t px_image_loader::get_texture(substring source_text) {
    const std::string source = source_text.to_string();
    if (const auto found = cache_.find(source); found != cache_.end())
        return found->second;
    // A failure is final for this loader: nothing removes a source from the failed set, so it is
    // not read again.
    if (failed_.count(source) || reading_.count(source))
        return 0;
    // Documents come from outside: a source names a local path, a FIFO or a device only through a
    // scheme the host chose to allow.
    if (!readable(source_text)) {
        fail(source);
        return 0;
    }
    if (starts_with(source_text, "data:"))
        return decode_data_source(source);
    if (!reader_) {
        fail(source);
        return 0;
    }
    // The count and the reading mark are set before the reader runs, because finish_read undoes
    // both and a reader could finish within the call.
    ++pending_;
    reading_.insert(source);
    reader_(substring(source), std::make_unique<load_callback>(this, source), max_image_bytes);
    return 0;
}

std::uint32_t px_image_loader::decode_data_source(const std::string& source) {
    // The media type and base64 marker before the comma are not examined.
    const std::size_t comma = source.find(',');
    // For "data:image/png;base64,AAAA" the payload is "AAAA"; without a comma it is empty.
    std::string payload = comma == std::string::npos ? std::string() : source.substr(comma + 1);
    while (!payload.empty() && payload.back() == '=')
        payload.pop_back();
    std::string text;
    text.reserve(payload.size());
    for (const char c : payload)
        if (c != '\n' && c != '\r' && c != ' ')
            text += c;
    std::vector<std::uint8_t> bytes(base64_decoded_size(text.size()));
    if (!base64_decode(text.data(), text.size(), bytes.data()))
        log_stream() << "base64 decode failed";
    const std::uint32_t id = texture_from_image_bytes(bytes.data(), bytes.size());
    if (!id) {
        log_stream() << "decode image failed";
        fail(source);
        return 0;
    }
    cache_[source] = id;
    return id;
}

void px_image_loader::finish_read(const std::string& source, const char* data, std::uint64_t size) {
    reading_.erase(source);
    // Null data means the read failed; it takes the same path as bytes that do not decode.
    const std::uint32_t id = data ? texture_from_image_bytes(data, std::size_t(size)) : 0;
    if (id) {
        std::uint32_t& slot = cache_[source];
        if (slot)
            px_release_texture(slot);
        slot = id;
    } else {
        fail(source);
    }
    if (--pending_ == 0 && on_all_loaded) {
        // The mark is copied and cleared before the call, since the receiver may ask for sizes
        // again and set it anew for the next round of reads.
        const bool used = used_placeholder_;
        used_placeholder_ = false;
        on_all_loaded(used);
    }
}

zarirevu::image_extent px_image_loader::image_size(substring source) {
    // Asking for a size also starts the load. A failed source gets the placeholder size and sets
    // the mark too, not just one still being read.
    if (const std::uint32_t id = get_texture(source)) {
        std::int32_t width = 0;
        std::int32_t height = 0;
        px_texture_size(id, width, height);
        return {double(width), double(height)};
    }
    used_placeholder_ = true;
    return {placeholder_width, placeholder_height};
}
