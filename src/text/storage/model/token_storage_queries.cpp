// Read-only queries of the storage's characters: regions as code points, UTF-8 and ASCII, rows,
// columns in three units and encoded sizes, from the chunk tree's cached sums.
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

struct clamped_region {
    int64_t lo;
    int64_t hi;
};

// The ends may come in either order. Only lo is held at 0 and only hi at size, so a region wholly
// past the end gives hi below lo: with size 10, {15, 12} becomes lo 12, hi 10. Callers must
// therefore test hi <= lo before using the length.
clamped_region clamp_region(text_region region, int64_t size) {
    const int64_t lo = std::max<int64_t>(std::min(region.a, region.b), 0);
    const int64_t hi = std::min<int64_t>(std::max(region.a, region.b), size);
    return {lo, hi};
}

// Units of the first count characters of a chunk.
chunk_sums chunk_prefix(const chunk& c, uint32_t count) {
    chunk_sums sums;
    sums.characters = count;
    const char32_t* p = c.characters();
    for (uint32_t i = 0; i < count; ++i) {
        sums.utf8 += utf8_units(p[i]);
        sums.utf16 += utf16_units(p[i]);
    }
    // A line break counts as soon as any character of its chunk is inside the prefix, and an empty
    // prefix has none.
    sums.line_breaks = count > 0 && c.is_line_break() ? 1 : 0;
    return sums;
}

} // namespace

// Brings the cursor to a chunk that really has a character at its offset, then caches that chunk's
// bounds as raw pointers. The position is left alone, because the chunks skipped here add no
// characters after the cursor.
void TokenStorage::iterator::load() {
    while (!tree->is_end(cursor) && tree->chunk_at(cursor)->count <= cursor.offset)
        cursor = tree->next_text_chunk(cursor);
    if (tree->is_end(cursor)) {
        // Null pointers mark the end of the text.
        at = chunk_begin = chunk_end = nullptr;
        return;
    }
    const chunk* c = tree->chunk_at(cursor);
    chunk_begin = c->characters();
    chunk_end = chunk_begin + c->count;
    at = chunk_begin + cursor.offset;
}

// Goes to the first character of the next chunk that has any, following the node links. It does
// not touch position, unlike previous_chunk.
void TokenStorage::iterator::next_chunk() {
    // The walk of next_text_chunk, kept here: tokens are short, so the search crosses a chunk
    // every few characters. Phantom chunks are the ones without characters.
    chunk_node* node = cursor.node;
    uint32_t index = cursor.index + 1;
    for (;;) {
        for (; index < node->count; ++index) {
            const chunk* c = node->chunks[index];
            if (c->count != 0) {
                cursor = {node, index, 0};
                chunk_begin = at = c->characters();
                chunk_end = chunk_begin + c->count;
                return;
            }
        }
        if (!node->next) {
            // The end is written as an index one past the last chunk of the last node, which is
            // why node loops elsewhere test the index against count.
            cursor = {node, node->count, 0};
            at = chunk_begin = chunk_end = nullptr;
            return;
        }
        node = node->next;
        index = 0;
    }
}

// Steps back one character across a chunk boundary, so the iterator must stand on the first
// character of its chunk when this is called.
void TokenStorage::iterator::previous_chunk() {
    const chunk_cursor prev = tree->prev_text_chunk(cursor);
    const chunk* c = tree->chunk_at(prev);
    // With no earlier text the iterator stays exactly as it was, position included.
    if (prev == cursor || !c || c->is_phantom() || c->count == 0)
        return;
    cursor = prev;
    // The last character of the earlier chunk: a chunk of 3 gives offset 2, and position drops by
    // just 1.
    cursor.offset = c->count - 1u;
    --position;
    load();
}

void TokenStorage::iterator::jump(int64_t to) {
    to = std::clamp<int64_t>(to, 0, tree->size());
    cursor = tree->descend(to);
    position = to;
    load();
}

TokenStorage::iterator TokenStorage::iterator_at(int64_t position) {
    position = std::clamp<int64_t>(position, 0, size());
    iterator it{locate(position), position, &tree_};
    it.load();
    return it;
}

std::u32string TokenStorage::substr(text_region region) {
    const clamped_region r = clamp_region(region, size());
    if (r.hi <= r.lo)
        return {};
    return text(r.lo, r.hi);
}

// Encodes straight into the string's buffer chunk by chunk, growing it ahead of each chunk and
// trimming it at the end. An empty region gives an empty string.
std::string TokenStorage::text(text_region region) {
    const clamped_region r = clamp_region(region, size());
    std::string out;
    if (r.hi <= r.lo)
        return out;
    const int64_t n = r.hi - r.lo;
    // A first guess for mostly ASCII text, a quarter over and at least 8 spare bytes: 100
    // characters get 125 bytes, 10 get 18.
    out.resize(size_t(n + std::max<int64_t>(n / 4, 8)));
    size_t written = 0;
    chunk_cursor c = tree_.descend(r.lo);
    int64_t left = n;
    bool invalid = false;
    while (left > 0 && !tree_.is_end(c)) {
        const chunk* ch = tree_.chunk_at(c);
        const uint32_t take = uint32_t(std::min<int64_t>(left, ch->count - c.offset));
        // A code point takes up to 4 bytes in UTF-8, so room for the worst case must exist before
        // the inner loop writes. With 18 bytes and nothing written, a chunk of 5 needs 20 and the
        // buffer grows to 36.
        if (written + size_t(take) * 4 > out.size())
            out.resize(std::max(out.size() * 2, written + size_t(take) * 4));
        const char32_t* p = ch->characters() + c.offset;
        for (uint32_t i = 0; i < take; ++i)
            written += utf8_encode(uint32_t(p[i]), out.data() + written, invalid);
        left -= take;
        c = tree_.next_text_chunk(c);
    }
    out.resize(written);
    return out;
}

namespace {

// Converts count code points; returns how many were ASCII before the first other one when
// replacement is 0 (count when all were), else count.
size_t ascii_run(const char32_t* in, size_t count, char* out, char replacement) {
    size_t i = 0;
#ifdef __SSE2__
    const __m128i fill = _mm_set1_epi8(replacement);
    for (; i + 16 <= count; i += 16) {
        const auto* block = reinterpret_cast<const __m128i*>(in + i);
        // Saturating packs keep ASCII as it is and push everything else to 128 or above.
        const __m128i low = _mm_packs_epi32(_mm_loadu_si128(block), _mm_loadu_si128(block + 1));
        const __m128i high = _mm_packs_epi32(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3));
        const __m128i bytes = _mm_packus_epi16(low, high);
        // One bit per byte, set where the top bit is set, so zero means that all 16 were ASCII.
        const int other = _mm_movemask_epi8(bytes);
        if (other != 0 && replacement == 0) {
            alignas(16) char staged[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(staged), bytes);
            // The lowest set bit is the index of the first other character. The bytes before it
            // are still copied, so out holds the whole ASCII run that the return value counts.
            const int ascii = std::countr_zero(unsigned(other));
            std::memcpy(out + i, staged, size_t(ascii));
            return i + size_t(ascii);
        }
        // Bytes of 128 and above are negative as signed values, so this comparison marks them with
        // all ones. The mask then picks fill there and the original byte elsewhere.
        const __m128i is_other = _mm_cmplt_epi8(bytes, _mm_setzero_si128());
        const __m128i result = _mm_or_si128(_mm_andnot_si128(is_other, bytes), _mm_and_si128(is_other, fill));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
    }
#endif
    // Takes the up to 15 characters left after the blocks, or the whole input without SSE2.
    for (; i < count; ++i) {
        const char32_t c = in[i];
        if (c < 128) {
            out[i] = char(c);
            continue;
        }
        if (replacement == 0)
            return i;
        out[i] = replacement;
    }
    return count;
}

} // namespace

// Writes one byte per character and no terminator, so out needs room for the clamped length of the
// region. With replacement 0, the first character outside ASCII makes the result 0, though out may
// already hold earlier bytes. An empty region also returns 0.
int64_t TokenStorage::ascii_text(text_region region, char* out, char replacement) {
    const clamped_region r = clamp_region(region, size());
    if (r.hi <= r.lo)
        return 0;
    chunk_cursor c = tree_.descend(r.lo);
    int64_t done = 0;
    const int64_t n = r.hi - r.lo;
    while (done < n && !tree_.is_end(c)) {
        const chunk* ch = tree_.chunk_at(c);
        const size_t take = size_t(std::min<int64_t>(n - done, ch->count - c.offset));
        if (ascii_run(ch->characters() + c.offset, take, out + done, replacement) != take)
            return 0;
        done += int64_t(take);
        c = tree_.next_text_chunk(c);
    }
    return n;
}

int32_t TokenStorage::row_span(text_region region) {
    return int32_t(row_at(std::max(region.a, region.b)) - row_at(std::min(region.a, region.b)));
}

int32_t TokenStorage::newline_count() {
    return tree_.totals().line_breaks;
}

// UTF-8 bytes come first, UTF-16 units second.
std::pair<uint64_t, uint64_t> TokenStorage::encoded_size() {
    const chunk_sums total = tree_.totals();
    return {total.utf8, total.utf16};
}

namespace {

// Sums of every node before node in text order.
chunk_sums nodes_before(chunk_tree& tree, chunk_node* node) {
    chunk_sums sums = tree.node_total(node->left);
    // Climbs to the root. Arriving from a right child means that the parent's left subtree and its
    // own chunks come earlier in the text; arriving from a left child adds nothing.
    for (chunk_node *child = node, *parent = node->parent; parent; child = parent, parent = parent->parent) {
        if (child != parent->right)
            continue;
        sums.add(tree.node_total(parent->left));
        sums.add(parent->own);
    }
    return sums;
}

// Sums of a node's characters before a cursor in it.
chunk_sums within_node(const chunk_cursor& c, uint32_t from_index = 0, uint32_t from_offset = 0) {
    chunk_sums sums;
    // The second test covers an end cursor, whose index equals count.
    for (uint32_t i = from_index; i <= c.index && i < c.node->count; ++i) {
        const chunk& ch = *c.node->chunks[i];
        const uint32_t end = i == c.index ? c.offset : ch.count;
        const uint32_t begin = i == from_index ? from_offset : 0;
        if (end <= begin)
            continue;
        // A part from the middle of a chunk is the difference of two prefixes.
        chunk_sums part = chunk_prefix(ch, end);
        if (begin > 0)
            part.subtract(chunk_prefix(ch, begin));
        sums.add(part);
    }
    return sums;
}

} // namespace

// Gives the column in characters, UTF-16 units and UTF-8 bytes. After one ASCII letter, one é and
// one emoji outside the basic plane, these are 3, 4 and 7. It tries a short walk back inside the
// node first and falls back to tree sums when the line start isn't found there.
void TokenStorage::row_col_units(int64_t position, int32_t& row, int32_t& column, int32_t& utf16_column,
                                 int32_t& utf8_column) {
    position = std::clamp<int64_t>(position, 0, size());
    const int64_t r = row_at(position);
    row = int32_t(r);
    const chunk_cursor at = tree_.descend(position);
    // Lines are short: walking back to the line start inside the node is the usual answer.
    chunk_sums walked;
    if (at.index < at.node->count)
        walked = chunk_prefix(*at.node->chunks[at.index], at.offset);
    for (uint32_t i = at.index; i-- > 0;) {
        const chunk& ch = *at.node->chunks[i];
        // Stops at the break ending the previous line, whose units are not counted, or at the very
        // first chunk of the text, whose units are.
        if (ch.is_line_break() || (i == 0 && !at.node->prev)) {
            if (!ch.is_line_break())
                walked.add(chunk_prefix(ch, ch.count));
            column = int32_t(walked.characters);
            utf16_column = int32_t(walked.utf16);
            utf8_column = int32_t(walked.utf8);
            return;
        }
        walked.add(chunk_prefix(ch, ch.count));
    }
    // In the first chunk of the text the loop above has nothing to visit, and the prefix alone is
    // the answer.
    if (at.index == 0 && !at.node->prev) {
        column = int32_t(walked.characters);
        utf16_column = int32_t(walked.utf16);
        utf8_column = int32_t(walked.utf8);
        return;
    }
    const int64_t line = row_start(r);
    column = int32_t(position - line);
    const chunk_cursor from = tree_.descend(line);
    chunk_sums units;
    // The line can still start in this node when the break before it closes the previous node.
    if (from.node == at.node) {
        units = within_node(at, from.index, from.offset);
    } else {
        // Otherwise the units are everything before the position less everything before the line
        // start.
        units = nodes_before(tree_, at.node);
        units.add(within_node(at));
        chunk_sums before = nodes_before(tree_, from.node);
        before.add(within_node(from));
        units.subtract(before);
    }
    utf16_column = int32_t(units.utf16);
    utf8_column = int32_t(units.utf8);
}
