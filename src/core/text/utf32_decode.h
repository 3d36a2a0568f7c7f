// Decoding a file's bytes into code points block by block in any of the 40 encodings, with the
// detection of the first block (byte-order marks, UTF-16 without a mark, binary content).
#pragma once

#include "core/text/character_encoding.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Result codes of the decoding calls.
inline constexpr int32_t decode_ok = 0;
// Automatic detection met invalid UTF-8 and adopted the fallback encoding (the caller logs it).
inline constexpr int32_t decode_fell_back = 1;
// The output filled up while automatic detection was running.
inline constexpr int32_t decode_output_full = 2;

// The encoding the first bytes of a file call for: a byte-order mark, UTF-16 without a mark, or
// (with check_binary) "Hexadecimal" for a zero byte among the first 256 bytes; otherwise the
// requested encoding. Callers fold the "enable_hexadecimal_encoding" setting into check_binary.
character_encoding detect_encoding(character_encoding requested, bool check_binary, bool utf16_marks,
                                   const char* bytes, size_t length);

// Decodes from in towards end into out, advancing both. Bytes that cannot be decoded yet (an
// incomplete sequence before the final call, an odd byte of UTF-16, a partial hexadecimal row)
// stay behind in. Automatic detection (encoding 0) switches encoding to 38 once a byte of 0x80 or
// above decoded as UTF-8, or to the fallback (25 when 0) on invalid UTF-8.
int32_t decode_to_utf32(character_encoding& encoding, character_encoding fallback, const char*& in,
                        const char* end, char32_t*& out, char32_t* out_end, bool final);
// detect_encoding first, then the byte-order mark of the detected encoding is skipped.
int32_t decode_first_block(character_encoding& encoding, character_encoding fallback, bool check_binary,
                           const char*& in, const char* end, char32_t*& out, char32_t* out_end, bool final);

// The state of one file being decoded: the caller reads up to input_room() bytes into
// input_space(), calls decode_block, and takes decoded(); a last call with no bytes and final set
// flushes the tail.
class block_decoder {
public:
    static constexpr size_t input_capacity = 0x8000;
    static constexpr size_t output_capacity = 81920;

    block_decoder(character_encoding requested, character_encoding fallback, bool check_binary = true);

    char* input_space() { return input_.get() + carried_; }
    size_t input_room() const { return input_capacity - carried_; }
    int32_t decode_block(size_t new_bytes, bool final);
    // The characters of the last call, followed by a 0 code point.
    const char32_t* decoded_begin() const { return output_.get(); }
    const char32_t* decoded_end() const { return cursor_; }
    size_t carried() const { return carried_; }
    // The requested encoding until detection or the fallback changed it.
    character_encoding encoding() const { return encoding_; }

private:
    std::unique_ptr<char[]> input_;
    std::unique_ptr<char32_t[]> output_;
    char32_t* cursor_;
    size_t carried_ = 0;
    bool first_block_ = true;
    bool check_binary_;
    character_encoding encoding_;
    character_encoding fallback_;
};
