// 64 MB of UTF-8, Windows 1252, GB18030 and UTF-16 LE decoded through block_decoder in 32 KiB
// blocks and encoded back in 256 KiB buffers, beside glibc's iconv to and from UTF-32LE with the
// same block sizes.
#include "core/text/utf32_decode.h"
#include "core/text/utf32_encode.h"
#include "support/smoke.h"

#include <benchmark/benchmark.h>

#include <iconv.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

// A smoke run decodes a megabyte.
const size_t input_size = smoke_run() ? size_t(1) << 20 : size_t(64) << 20;
constexpr size_t encode_block = 262144;

// Pairs an encoding with the name iconv_open takes for it, which is also the label of its
// benchmark rows.
struct form {
    character_encoding encoding;
    const char* glibc;
};
const form forms[] = {
    {encoding_utf8, "UTF-8"},
    {encoding_windows_1252, "CP1252"},
    {encoding_gb18030, "GB18030"},
    {encoding_utf16_le, "UTF-16LE"},
};

// Prose-like text: mostly ASCII words with the letters each encoding is used for.
std::u32string sample_text(character_encoding encoding, size_t code_points) {
    std::mt19937 random(7);
    std::u32string letters = U"etaoinshrdlucmfwyp";
    // The last branch serves UTF-8 and UTF-16: its letters take two, three and four bytes in
    // UTF-8, and U+1F600 needs a surrogate pair in UTF-16.
    if (encoding == encoding_windows_1252) {
        letters += U"\xE9\xE8\xE0\xFC\xF6\x20AC";
    } else if (encoding == encoding_gb18030) {
        letters += U"\x4F60\x597D\x4E16\x754C\x4E2D\x6587\x5B57\x7B26";
    } else {
        letters += U"\xE9\x3B1\x4F60\x1F600\x416";
    }
    std::u32string text;
    text.reserve(code_points);
    // The size is checked only between words of 2 to 9 letters, so the text can end up to 9 code
    // points over the count asked for.
    while (text.size() < code_points) {
        const size_t word = 2 + random() % 8;
        for (size_t i = 0; i < word; ++i) {
            text.push_back(letters[random() % letters.size()]);
        }
        text.push_back(random() % 12 == 0 ? U'\n' : U' ');
    }
    return text;
}

struct sample {
    std::string bytes;
    std::u32string text;
};

// Made once per encoding: 64 MB of bytes and their code points.
const sample& sample_for(const form& f) {
    static std::map<int32_t, sample> made;
    // A std::map keeps its elements in place as others are added, so the references returned for
    // earlier encodings stay valid.
    sample& s = made[f.encoding];
    if (!s.bytes.empty()) {
        return s;
    }
    // A code point takes at least one byte in each of these encodings, so input_size code points
    // are enough to fill input_size bytes; what is left over is cut off below.
    std::u32string text = sample_text(f.encoding, input_size);
    std::string bytes(input_size + 16, '\0');
    const char32_t* begin = text.data();
    uint64_t missing = 0;
    size_t n = 0;
    // The encoder moves begin past what it has written. The loop may stop short of input_size:
    // with 2 bytes left in UTF-16, a surrogate pair of 4 doesn't fit, nothing is written and n
    // stays at input_size - 2.
    while (n < input_size && begin < text.data() + text.size()) {
        const size_t written = encode_utf32_text(f.encoding, begin, text.data() + text.size(),
                                                 reinterpret_cast<uint8_t*>(bytes.data()) + n,
                                                 std::min<size_t>(4096, input_size - n), missing);
        if (written == 0) {
            break; // the next character does not fit in the last few bytes
        }
        n += written;
    }
    // Both halves are cut to the same characters. The length checks in decode_ours and encode_ours
    // rely on this.
    bytes.resize(n);
    text.resize(static_cast<size_t>(begin - text.data()));
    s.bytes = std::move(bytes);
    s.text = std::move(text);
    return s;
}

void decode_ours(benchmark::State& state) {
    const form& f = forms[state.range(0)];
    const sample& s = sample_for(f);
    for (auto _ : state) {
        // A new decoder for each pass, so no state carries over from the pass before; iconv_open
        // sits inside the timed loop of decode_iconv for the same effect.
        block_decoder decoder(f.encoding, encoding_undefined);
        size_t at = 0;
        size_t decoded = 0;
        while (at < s.bytes.size()) {
            const size_t n = std::min(s.bytes.size() - at, decoder.input_room());
            memcpy(decoder.input_space(), s.bytes.data() + at, n);
            at += n;
            decoder.decode_block(n, false);
            decoded += static_cast<size_t>(decoder.decoded_end() - decoder.decoded_begin());
        }
        // A closing call without new bytes ends the input, and whatever it still yields counts
        // towards the total.
        decoder.decode_block(0, true);
        decoded += static_cast<size_t>(decoder.decoded_end() - decoder.decoded_begin());
        if (decoded != s.text.size()) {
            state.SkipWithError("decoded text differs in length");
        }
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
    state.SetLabel(f.glibc);
}

void decode_iconv(benchmark::State& state) {
    const form& f = forms[state.range(0)];
    const sample& s = sample_for(f);
    std::string out(block_decoder::output_capacity * 4, '\0');
    for (auto _ : state) {
        // Naming the byte order keeps iconv from writing a byte order mark, so every 4 bytes of
        // output are one code point.
        iconv_t handle = iconv_open("UTF-32LE", f.glibc);
        char* in = const_cast<char*>(s.bytes.data());
        size_t left = s.bytes.size();
        size_t decoded = 0;
        while (left > 0) {
            size_t block = std::min<size_t>(left, 0x8000);
            const size_t before = block;
            char* o = out.data();
            size_t room = out.size();
            iconv(handle, &in, &block, &o, &room);
            // Only consumed bytes are taken off. If a block of 32,768 bytes ends after 2 of the 3
            // bytes of a UTF-8 character, iconv stops before it, 32,766 are subtracted and the
            // next block starts with that character.
            left -= before - block;
            decoded += (out.size() - room) / 4;
            // Without progress, the same bytes would be offered forever.
            if (before == block) {
                break;
            }
        }
        iconv_close(handle);
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
    state.SetLabel(f.glibc);
}

void encode_ours(benchmark::State& state) {
    const form& f = forms[state.range(0)];
    const sample& s = sample_for(f);
    std::string out(encode_block, '\0');
    for (auto _ : state) {
        const char32_t* begin = s.text.data();
        const char32_t* const end = begin + s.text.size();
        uint64_t missing = 0;
        size_t written = 0;
        // Each call starts again at the front of the buffer, which has far more room than one
        // character needs, so the zero check of sample_for isn't repeated here.
        while (begin < end) {
            written += encode_utf32_text(f.encoding, begin, end, reinterpret_cast<uint8_t*>(out.data()),
                                         out.size(), missing);
        }
        if (written != s.bytes.size()) {
            state.SkipWithError("encoded bytes differ in length");
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
    state.SetLabel(f.glibc);
}

void encode_iconv(benchmark::State& state) {
    const form& f = forms[state.range(0)];
    const sample& s = sample_for(f);
    std::string out(encode_block, '\0');
    for (auto _ : state) {
        iconv_t handle = iconv_open(f.glibc, "UTF-32LE");
        // The code points are passed as raw bytes under the name UTF-32LE, which holds only on a
        // little-endian machine.
        char* in = reinterpret_cast<char*>(const_cast<char32_t*>(s.text.data()));
        size_t left = s.text.size() * 4;
        size_t written = 0;
        while (left > 0) {
            char* o = out.data();
            size_t room = out.size();
            const size_t before = left;
            // The whole remaining text is offered each time; iconv stops when the output buffer is
            // full and leaves in and left at the first character not yet converted.
            iconv(handle, &in, &left, &o, &room);
            written += out.size() - room;
            if (before == left) {
                break;
            }
        }
        iconv_close(handle);
        benchmark::DoNotOptimize(written);
    }
    // Counts encoded bytes, not the UTF-32 input, so the encode and decode rates of one encoding
    // can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.bytes.size()));
    state.SetLabel(f.glibc);
}

// The range includes both ends and indexes forms, so it has to change along with that table.
BENCHMARK(decode_ours)->DenseRange(0, 3)->Iterations(smoke_or(1, 3))->Unit(benchmark::kMillisecond);
BENCHMARK(decode_iconv)->DenseRange(0, 3)->Iterations(smoke_or(1, 3))->Unit(benchmark::kMillisecond);
BENCHMARK(encode_ours)->DenseRange(0, 3)->Iterations(smoke_or(1, 3))->Unit(benchmark::kMillisecond);
BENCHMARK(encode_iconv)->DenseRange(0, 3)->Iterations(smoke_or(1, 3))->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
