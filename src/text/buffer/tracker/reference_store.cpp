/*
 * Holds the known characters of the reference as a map from start position to text. add merges
 * what overlaps or touches, so the pieces stay apart, and the lookups rely on that: upper_bound
 * and one step back reach the only piece that can hold a position. Positions count in the
 * reference, not in the current text.
 */
#include "text/buffer/tracker/reference_store.h"

#include <iterator>

namespace {

int64_t piece_end(const reference_store::piece_map::value_type& piece) {
    return piece.first + static_cast<int64_t>(piece.second.size());
}

} // namespace

void reference_store::add(int64_t p, const std::u32string& chars) {
    if (chars.empty())
        return;
    int64_t end = p + static_cast<int64_t>(chars.size());
    // The first piece ending at or after p: pieces are apart, so only the one before p's
    // successor can reach back to p.
    auto it = pieces_.upper_bound(p);
    if (it != pieces_.begin() && piece_end(*std::prev(it)) >= p)
        --it;
    // Strict, so a piece that only touches the new characters is joined: "e" at 4 after "cd" at 2
    // gives "cde" at 2.
    if (it == pieces_.end() || end < it->first) {
        pieces_.emplace_hint(it, p, chars);
        return;
    }
    int64_t start = it->first;
    std::u32string text = std::move(it->second);
    // Taken out here and put back at the end, since start is the key and may move left.
    it = pieces_.erase(it);
    if (p < start) {
        text.insert(0, chars, 0, static_cast<size_t>(start - p));
        start = p;
    }
    int64_t text_end = start + static_cast<int64_t>(text.size());
    if (end > text_end) {
        text.append(chars, static_cast<size_t>(text_end - p), std::u32string::npos);
        text_end = end;
        // Join every following piece the grown one now reaches.
        while (it != pieces_.end() && it->first <= text_end) {
            // A piece that lies wholly within the grown text adds nothing and is just removed.
            int64_t overlap = text_end - it->first;
            if (overlap < static_cast<int64_t>(it->second.size())) {
                text.append(it->second, static_cast<size_t>(overlap), std::u32string::npos);
                text_end = start + static_cast<int64_t>(text.size());
            }
            it = pieces_.erase(it);
        }
    }
    pieces_.emplace_hint(it, start, std::move(text));
}

char32_t reference_store::char_at(int64_t p) const {
    auto it = pieces_.upper_bound(p);
    if (it == pieces_.begin())
        return 0;
    --it;
    return p < piece_end(*it) ? it->second[static_cast<size_t>(p - it->first)] : 0;
}

bool reference_store::range(int64_t p, int64_t length, std::u32string& out) const {
    if (length < 0)
        return false;
    auto it = pieces_.upper_bound(p);
    if (it == pieces_.begin())
        return false;
    --it;
    // The whole range must lie in one piece; as touching pieces are joined, no known range is
    // missed.
    if (p + length > piece_end(*it))
        return false;
    out.assign(it->second, static_cast<size_t>(p - it->first), static_cast<size_t>(length));
    return true;
}

reference_store::piece_map::const_iterator reference_store::find(int64_t p) const {
    auto it = pieces_.upper_bound(p);
    if (it == pieces_.begin())
        return pieces_.end();
    --it;
    // A position just after the piece counts here but not in holding: with "cd" at 2, find(4)
    // returns the piece and holding(4) returns end().
    return p <= piece_end(*it) ? it : pieces_.end();
}

reference_store::piece_map::const_iterator reference_store::holding(int64_t p) const {
    auto it = find(p);
    return it != pieces_.end() && p < piece_end(*it) ? it : pieces_.end();
}

size_t reference_store::bytes() const {
    size_t total = 0;
    for (const auto& piece : pieces_)
        total += sizeof(piece) + 32 + piece.second.capacity() * sizeof(char32_t);
    return total;
}
