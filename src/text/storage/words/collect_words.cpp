// The distinct words of a storage's text, weighted by how often and how near the caret they occur.
#include "core/memory/hash.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One word met during a call, in the order words were first met.
struct weighted_word {
    // Points at the arena's copy of the word, so it stays good after the piece it was cut from is
    // cleared.
    const char32_t* text;
    uint32_t length;
    double weight;
};

// Open addressing from a word's text to its place in the list; slots hold place + 1 (0 is empty).
class word_weights {
public:
    explicit word_weights(memory_arena& arena) : arena_(arena) {}

    // Adds w to a word already listed, or lists a new one. Each miss steps one slot farther than
    // the last (1, 3, 6 ... from the first slot), which in a power-of-two table reaches every
    // slot, so the search ends as long as one is empty.
    void add(const char32_t* begin, uint32_t length, double w) {
        // Keeps the table at most three quarters full, counting the word about to come: with 3
        // words in 4 slots, 12 < 16 holds and the table doubles to 8.
        if (3 * slots_.size() < 4 * words_.size() + 4)
            grow();
        const uint64_t h = mx3_hash(begin, length * sizeof(char32_t), text_hash_seed);
        const size_t mask = slots_.size() - 1;
        size_t slot = size_t(h) & mask;
        for (size_t step = 1;; ++step) {
            uint32_t& entry = slots_[slot];
            if (entry == 0) {
                const auto copy = arena_.copy_u32(begin, begin + length);
                words_.push_back({copy.first, length, 0.0});
                hashes_.push_back(h);
                entry = uint32_t(words_.size());
                words_.back().weight += w;
                return;
            }
            weighted_word& known = words_[entry - 1];
            // Hash and length go first, so the characters are compared only where both agree.
            if (hashes_[entry - 1] == h && known.length == length &&
                std::equal(begin, begin + length, known.text)) {
                known.weight += w;
                return;
            }
            slot = (slot + step) & mask;
        }
    }

    // Once the caller erases or moves entries, the slots and hashes_ no longer match the list, and
    // add must not be called again.
    std::vector<weighted_word>& words() { return words_; }

private:
    // Places the words by their kept hashes, without reading their text. The steps must be those
    // of add, or add would miss words that are already listed.
    void grow() {
        std::vector<uint32_t> bigger(slots_.empty() ? 2 : slots_.size() * 2, 0);
        const size_t mask = bigger.size() - 1;
        for (uint32_t place = 1; place <= words_.size(); ++place) {
            size_t slot = size_t(hashes_[place - 1]) & mask;
            for (size_t step = 1; bigger[slot] != 0; ++step)
                slot = (slot + step) & mask;
            bigger[slot] = place;
        }
        slots_ = std::move(bigger);
    }

    memory_arena& arena_;
    std::vector<uint32_t> slots_;
    std::vector<weighted_word> words_;
    std::vector<uint64_t> hashes_;
};

// The separator set: a bit per ASCII character, a search for the rest.
class separator_set {
public:
    // A character below 128 is bit c % 64 of word c / 64: '_' (95) is bit 31 of ascii_[1].
    explicit separator_set(const std::u32string& separators) : others_(separators) {
        for (char32_t c : separators)
            if (c < 128)
                ascii_[c / 64] |= uint64_t(1) << (c % 64);
    }
    bool contains(char32_t c) const {
        if (c < 128)
            return (ascii_[c / 64] >> (c % 64)) & 1;
        return others_.find(c) != std::u32string::npos;
    }

private:
    uint64_t ascii_[2] = {0, 0};
    std::u32string others_;
};

} // namespace

// Joins chunks into pieces, cuts the pieces into words and appends the words to out, heaviest
// first. The views point into arena. With a caret outside 0 ... size each counted occurrence
// weighs 1, so the order is by frequency.
void TokenStorage::collect_words(const std::u32string& given_separators, uint32_t minimum_length,
                                 int64_t caret, std::vector<std::u32string_view>& out, memory_arena& arena) {
    tokenise_to(size());
    const separator_set separators(U" " + given_separators);
    const bool cut_every_chunk = given_separators.empty();
    const bool caret_inside = caret >= 0 && caret <= size();
    word_weights weights(arena);

    std::u32string piece;
    int64_t piece_start = 0;
    auto finish_piece = [&](int64_t piece_end) {
        // A piece from 10 to 16 is passed over for carets 10 to 16, both ends included.
        const bool holds_caret = caret >= 0 && piece_start <= caret && caret <= piece_end;
        if (!holds_caret) {
            // The distance runs to the piece's end and is shared by its words: a piece ending at
            // 40 gives each 0.1 for a caret at 50.
            const double w =
                caret_inside && piece_end != caret ? 1.0 / double(std::llabs(piece_end - caret)) : 1.0;
            size_t word = 0;
            // Runs one past the last character, so that a word without a separator after it is
            // closed too.
            for (size_t i = 0; i <= piece.size(); ++i) {
                if (i < piece.size() && !separators.contains(piece[i]))
                    continue;
                // Hyphens at a word's ends are dropped; the piece usually ends in a space, so
                // trimming the piece alone would keep a hyphen before it.
                size_t first = word;
                size_t last = i;
                while (first < last && piece[first] == U'-')
                    ++first;
                while (last > first && piece[last - 1] == U'-')
                    --last;
                const size_t length = last - first;
                if (length > 0 && length <= 255)
                    weights.add(piece.data() + first, uint32_t(length), w);
                word = i + 1;
            }
        }
        piece.clear();
    };

    int64_t position = 0;
    for (chunk_cursor at = tree_.begin_cursor(); !tree_.is_end(at); at = tree_.next_chunk(at)) {
        // Chunks are interned and lie apart in memory: ask for a later one while this one is read.
        constexpr uint32_t prefetch_distance = 8;
        if (at.index + prefetch_distance < at.node->count)
            __builtin_prefetch(at.node->chunks[at.index + prefetch_distance]);
        const chunk* ch = tree_.chunk_at(at);
        if (!ch || ch->is_phantom() || ch->count == 0)
            continue;
        if (piece.empty())
            piece_start = position;
        const bool started_piece = piece.empty();
        piece.append(ch->characters(), ch->count);
        position += ch->count;
        const char32_t last = ch->characters()[ch->count - 1];
        // A chunk ending in a space closes only a piece begun earlier: "foo " then "bar " make one
        // piece, "foo bar ". The space is tested first because it is a separator itself.
        bool ends = cut_every_chunk;
        if (last == U' ')
            ends = ends || !started_piece;
        else if (separators.contains(last))
            ends = true;
        if (ends)
            finish_piece(position);
    }
    if (!piece.empty())
        finish_piece(position);

    std::vector<weighted_word>& words = weights.words();
    std::erase_if(words, [&](const weighted_word& w) { return w.length < minimum_length; });
    // Stable, so that words of equal weight stay in the order they were first met.
    std::stable_sort(words.begin(), words.end(),
                     [](const weighted_word& x, const weighted_word& y) { return x.weight > y.weight; });
    for (const weighted_word& w : words)
        out.emplace_back(w.text, w.length);
}
