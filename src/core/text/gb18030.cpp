// The GB18030 (2005) converter over the generated mapping tables.
#include "core/text/gb18030.h"

#include "core/text/gb18030_tables.h"

#include <algorithm>

namespace {

// Converts between GB18030 bytes and code points through one linear index that numbers the
// two-byte codes first and the four-byte codes after them. Decoding folds the bytes into that
// index one at a time, with state and value held by the caller between steps; encoding looks the
// index up and splits it by division. BMP characters beyond ASCII go through sorted tables,
// supplementary ones through a fixed offset. The two convert functions run these steps over
// buffers and leave the input pointer where conversion stopped.
constexpr uint32_t four_byte_base = 23940;
constexpr uint32_t bmp_four_byte_end = 63360;
// Four-byte codes from this index on map linearly onto U+10000-U+10FFFF.
constexpr uint32_t supplementary_base = 212940;
// U+10000 is the code 90 30 81 30 with index 212940, and 212940 - 65536 = 147404.
constexpr uint32_t supplementary_offset = 147404;
constexpr uint32_t state_invalid = 4;

// False when the key is in neither list.
bool look_up(const gb18030_index_table& table, uint32_t key, uint32_t& value) {
    const auto* pair = std::lower_bound(table.pairs.begin, table.pairs.end, key,
                                        [](const gb18030_pair& p, uint32_t k) { return p.key < k; });
    if (pair != table.pairs.end && pair->key == key) {
        value = pair->value;
        return true;
    }
    // Finds the first run that starts after the key, so only the run before it can hold the key.
    // With first_key 100 and count 5, key 104 gives first_value + 4, while key 105 lies behind the
    // run.
    const auto* run = std::upper_bound(table.runs.begin, table.runs.end, key,
                                       [](uint32_t k, const gb18030_run& r) { return k < r.first_key; });
    if (run == table.runs.begin) {
        return false;
    }
    --run;
    if (key - run->first_key >= run->count) {
        return false;
    }
    value = run->first_value + (key - run->first_key);
    return true;
}

// 0 when the index has no code point.
uint32_t code_point_in(const gb18030_index_table& table, uint32_t index) {
    uint32_t code_point = 0;
    return look_up(table, index, code_point) ? code_point : 0;
}

} // namespace

// The bounds follow from the byte ranges: 126 lead bytes times 63 second bytes make 7938 codes,
// and 126 times 127 more end at 23940. Indices 63360 to 212939 match no branch and yield 0.
uint32_t gb18030_code_point_of(uint32_t index) {
    if (index < 7938) {
        return code_point_in(gb18030_two_byte_low, index);
    }
    if (index < four_byte_base) {
        return code_point_in(gb18030_two_byte_high, index);
    }
    if (index < bmp_four_byte_end) {
        return code_point_in(gb18030_four_byte, index);
    }
    if (index >= supplementary_base && index <= 0x10FFFF + supplementary_offset) {
        return index - supplementary_offset;
    }
    return 0;
}

int32_t gb18030_index_of(uint32_t code_point) {
    if (code_point >= 0x10000) {
        return code_point <= 0x10FFFF ? static_cast<int32_t>(code_point + supplementary_offset) : -1;
    }
    if (code_point < 0x80) {
        return -1;
    }
    // Index 0 is a real index, so absence is told apart from the value.
    uint32_t index = 0;
    return look_up(gb18030_code_point, code_point, index) ? static_cast<int32_t>(index) : -1;
}

uint32_t gb18030_decode_step(uint32_t state, uint32_t& value, uint8_t byte) {
    const bool digit = byte >= 0x30 && byte <= 0x39;
    switch (state) {
    case 0:
        if (byte < 0x80) {
            value = byte;
            return 0;
        }
        if (byte == 0x80) {
            // A single-byte extension that only decoding accepts.
            value = 0x20AC;
            return 0;
        }
        if (byte == 0xFF) {
            return state_invalid;
        }
        value = byte - 0x81u;
        return 1;
    case 1: {
        if (digit) {
            // value still holds the lead byte less 0x81. The later bytes count in bases 10, 126
            // and 10, so one step of the second byte spans 1260 codes and one of the lead byte
            // 12600.
            value = value * 12600 + (byte - 0x30u) * 1260 + four_byte_base;
            return 2;
        }
        uint32_t index;
        if (byte >= 0x40 && byte <= 0x7E) {
            index = value * 63 + (byte - 0x40u);
        } else if (byte >= 0x80 && byte <= 0xFE) {
            // B0 A1 gives 7938 + 47 * 127 + 33 = 13940.
            index = 7938 + value * 127 + (byte - 0x80u);
        } else {
            return state_invalid;
        }
        value = gb18030_code_point_of(index);
        return value != 0 ? 0 : state_invalid;
    }
    case 2:
        if (byte < 0x81 || byte > 0xFE) {
            return state_invalid;
        }
        value += (byte - 0x81u) * 10;
        return 3;
    case 3:
        if (!digit) {
            return state_invalid;
        }
        value = gb18030_code_point_of(value + (byte - 0x30u));
        return value != 0 ? 0 : state_invalid;
    default:
        return state_invalid;
    }
}

// out needs room for four bytes. unencodable is set but not cleared here, so the caller starts it
// as false.
size_t gb18030_encode(uint32_t code_point, char* out, bool& unencodable) {
    auto* o = reinterpret_cast<uint8_t*>(out);
    if (code_point < 0x80) {
        o[0] = static_cast<uint8_t>(code_point);
        return 1;
    }
    const int32_t found = gb18030_index_of(code_point);
    if (found < 0) {
        unencodable = true;
        return 0;
    }
    const auto i = static_cast<uint32_t>(found);
    if (i <= 7937) {
        o[0] = static_cast<uint8_t>(0x81 + i / 63);
        o[1] = static_cast<uint8_t>(0x40 + i % 63);
        return 2;
    }
    if (i < four_byte_base) {
        const uint32_t d = i - 7938;
        o[0] = static_cast<uint8_t>(0x81 + d / 127);
        o[1] = static_cast<uint8_t>(0x80 + d % 127);
        return 2;
    }
    // Reverses the decoder's sums: U+10FFFF has index 1261515, so e is 1237575 and the bytes are
    // E3 32 9A 35.
    const uint32_t e = i - four_byte_base;
    o[0] = static_cast<uint8_t>(0x81 + e / 12600);
    o[1] = static_cast<uint8_t>(0x30 + (e % 12600) / 1260);
    o[2] = static_cast<uint8_t>(0x81 + (e % 1260) / 10);
    o[3] = static_cast<uint8_t>(0x30 + e % 10);
    return 4;
}

conversion_status convert_gb18030_to_utf32(const char*& in, const char* in_end, char32_t*& out,
                                           char32_t* out_end) {
    const char* sequence_start = in;
    uint32_t state = 0;
    uint32_t value = 0;
    for (const char* p = in; p < in_end; ++p) {
        // The mark moves only at the first byte of a code, so a failure further in rewinds to the
        // start of that code.
        if (state == 0) {
            sequence_start = p;
        }
        state = gb18030_decode_step(state, value, static_cast<uint8_t>(*p));
        if (state == state_invalid) {
            in = sequence_start;
            return conversion_status::illegal;
        }
        if (state != 0) {
            continue;
        }
        // Room is checked after decoding, so a code that finds the output full is given back and
        // decoded again on the next call.
        if (out == out_end) {
            in = sequence_start;
            return conversion_status::output_full;
        }
        *out++ = value;
    }
    // The input ended inside a code; its bytes stay unconsumed so they can be presented again with
    // the rest.
    if (state != 0) {
        in = sequence_start;
        return conversion_status::incomplete;
    }
    in = in_end;
    return conversion_status::ok;
}

conversion_status convert_utf32_to_gb18030(const char32_t*& in, const char32_t* in_end, char*& out,
                                           char* out_end) {
    for (; in < in_end; ++in) {
        // Encoding into scratch first keeps partial codes out of the output. On either failure, in
        // still points at the code point that was not written.
        char scratch[4];
        bool unencodable = false;
        const size_t n = gb18030_encode(*in, scratch, unencodable);
        if (unencodable) {
            return conversion_status::illegal;
        }
        if (static_cast<size_t>(out_end - out) < n) {
            return conversion_status::output_full;
        }
        std::copy(scratch, scratch + n, out);
        out += n;
    }
    return conversion_status::ok;
}
