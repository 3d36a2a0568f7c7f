// Loose objects: the header is inflated and checked first, then the content straight into its
// buffer, so a refused or damaged object never costs a full-size allocation up front.
#include "ostrel/objects/loose_object.h"

#include <cstring>
#include <zlib.h>

namespace ostrel {

namespace {

constexpr char path_hex_digits[] = "0123456789abcdef";
constexpr uint64_t maximum_inflate_ratio = 1100;

// An inflate stream that is ended whatever path leaves the function.
class inflater {
public:
    explicit inflater(substring input) {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.begin));
        stream_.avail_in = 0;
        remaining_ = input.length();
        ok_ = inflateInit2(&stream_, 15) == Z_OK;
    }
    ~inflater() {
        if (ok_)
            inflateEnd(&stream_);
    }
    inflater(const inflater&) = delete;
    inflater& operator=(const inflater&) = delete;

    bool initialised() const { return ok_; }
    // Every input byte went in: a stream that has not ended by now was cut short.
    bool input_used_up() const { return stream_.avail_in == 0 && remaining_ == 0; }

    // Inflates into [out, out + size); returns zlib's code and adds what was produced to *produced.
    int inflate_into(uint8_t* out, uint64_t size, uint64_t* produced) {
        int code = Z_OK;
        while (size > 0) {
            feed_input();
            const uInt chunk = static_cast<uInt>(std::min<uint64_t>(size, 1u << 30));
            stream_.next_out = out;
            stream_.avail_out = chunk;
            code = ::inflate(&stream_, Z_NO_FLUSH);
            const uint64_t done = chunk - stream_.avail_out;
            *produced += done;
            out += done;
            size -= done;
            if (code != Z_OK || (done == 0 && stream_.avail_in == 0 && remaining_ == 0))
                break;
        }
        return code;
    }

private:
    // zlib counts input in 32-bit units; hand it over in slices.
    void feed_input() {
        if (stream_.avail_in > 0 || remaining_ == 0)
            return;
        const uInt slice = static_cast<uInt>(std::min<uint64_t>(remaining_, 1u << 30));
        stream_.avail_in = slice;
        remaining_ -= slice;
    }

    z_stream stream_{};
    uint64_t remaining_ = 0;
    bool ok_ = false;
};

struct loose_header {
    object_type type = object_type::none;
    uint64_t size = 0;
    uint64_t length = 0; // the word, the blank, the digits and the NUL
};

// Parses "<word> <digits>\0" from the first bytes of the object.
bool parse_header(const char* bytes, uint64_t produced, loose_header& header) {
    struct form {
        const char* word;
        object_type type;
        uint64_t minimum;
    };
    static constexpr form forms[] = {
        {"commit ", object_type::commit, 9},
        {"tree ", object_type::tree, 7},
        {"blob ", object_type::blob, 7},
        {"tag ", object_type::tag, 6},
    };
    if (produced < 6)
        return false;
    for (const form& f : forms) {
        const uint64_t word_length = std::strlen(f.word);
        if (produced < f.minimum || std::memcmp(bytes, f.word, word_length) != 0)
            continue;
        uint64_t position = word_length;
        uint64_t size = 0;
        while (position < produced && bytes[position] >= '0' && bytes[position] <= '9') {
            const uint64_t digit = static_cast<uint64_t>(bytes[position] - '0');
            if (size > (UINT64_MAX - digit) / 10)
                return false; // a size that wraps can never be allocated soundly
            size = size * 10 + digit;
            ++position;
        }
        // At least one digit, and the NUL that ends the header right after them.
        if (position == word_length || position >= produced || bytes[position] != '\0')
            return false;
        header = {f.type, size, position + 1};
        return true;
    }
    return false;
}

} // namespace

std::string loose_object_path(substring root, const object_id& id) {
    std::string path(root.begin, root.length());
    path += "/objects/";
    for (size_t i = 0; i < object_id_size; ++i) {
        if (i == 1)
            path += '/';
        path += path_hex_digits[id.bytes[i] >> 4];
        path += path_hex_digits[id.bytes[i] & 15];
    }
    return path;
}

result<object_data> inflate_loose_object(substring compressed, size_limit limit) {
    inflater stream(compressed);
    if (!stream.initialised())
        return ::error(error_kind::malformed, "Invalid deflate data", source_location::here());

    constexpr uint64_t header_room = 31;
    char header_bytes[header_room + 1];
    uint64_t produced = 0;
    const int header_code =
        stream.inflate_into(reinterpret_cast<uint8_t*>(header_bytes), header_room, &produced);
    // Damage and a cut file are told apart: a stream that is sound so far but stops early was cut.
    const auto cut_or_malformed = [&](int code) {
        return code != Z_STREAM_END && code != Z_DATA_ERROR && stream.input_used_up() ? error_kind::truncated
                                                                                      : error_kind::malformed;
    };
    if ((header_code != Z_STREAM_END && header_code != Z_OK && header_code != Z_BUF_ERROR) || produced == 0)
        return ::error(cut_or_malformed(header_code), "Invalid deflate data", source_location::here());
    header_bytes[produced] = '\0';

    loose_header header;
    if (!parse_header(header_bytes, produced, header)) {
        const bool cut = produced < header_room && cut_or_malformed(header_code) == error_kind::truncated;
        return ::error(cut ? error_kind::truncated : error_kind::malformed, "Invalid object header",
                       source_location::here());
    }
    if (const char* refused = size_limit_failure(limit, header.size))
        return ::error(error_kind::size_limit, refused, source_location::here());

    // Deflate cannot expand data more than about 1032 times, so a size beyond that from this
    // many compressed bytes cannot be there (most often the file was cut): refuse it before
    // taking room for it.
    if (header.size / maximum_inflate_ratio > compressed.length())
        return ::error(error_kind::truncated, "Unable to read object", source_location::here());

    // Content bytes that came out with the header.
    const uint64_t early = produced - header.length;
    if (early > header.size)
        return ::error(error_kind::malformed, "Unable to read object", source_location::here());
    SP<buffer> content = buffer::create(header.size);
    if (!content)
        return ::error(error_kind::unspecified, "Memory allocation failed", source_location::here());
    std::memcpy(content->mutable_data(), header_bytes + header.length, static_cast<size_t>(early));

    int code = header_code;
    uint64_t filled = early;
    if (code != Z_STREAM_END && filled < header.size)
        code = stream.inflate_into(content->mutable_data() + filled, header.size - filled, &filled);
    if (code != Z_STREAM_END && filled == header.size && code == Z_OK) {
        // Full as declared: the stream must end here, with nothing more to give.
        uint8_t extra = 0;
        uint64_t beyond = 0;
        code = stream.inflate_into(&extra, 1, &beyond);
        if (beyond != 0)
            return ::error(error_kind::malformed, "Unable to read object", source_location::here());
    }
    if (code != Z_STREAM_END || filled != header.size)
        return ::error(cut_or_malformed(code), "Unable to read object", source_location::here());
    return object_data{header.type, SP<const buffer>(std::move(content))};
}

result<object_data> find_loose_object(file_system& fs, substring root, const object_id& id,
                                      size_limit limit) {
    const std::string path = loose_object_path(root, id);
    const mem_region_ptr region = TRY(fs.read_file(substring(path), true, read_mode::sequential, limit));
    if (!region)
        return ::error(error_kind::io, "Unable to open loose file", source_location::here());
    return inflate_loose_object(region->bytes(), limit);
}

} // namespace ostrel
