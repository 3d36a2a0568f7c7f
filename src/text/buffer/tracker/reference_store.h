// The reference characters a tracked buffer no longer holds: text its erasures removed, and line
// feeds recorded next to insertions. Pieces are kept apart: joined as soon as they touch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class reference_store {
public:
    // Keyed by reference position.
    using piece_map = std::map<int64_t, std::u32string>;

    // Stores chars at reference position p; characters already stored keep their value.
    void add(int64_t p, const std::u32string& chars);
    void clear() { pieces_.clear(); }

    // The stored character at p, 0 when none.
    char32_t char_at(int64_t p) const;
    // The stored span when one piece holds all of it; else false (out untouched).
    bool range(int64_t p, int64_t length, std::u32string& out) const;
    // The piece holding p, a position equal to a piece's end counting as inside; end() when none.
    piece_map::const_iterator find(int64_t p) const;
    // The piece whose characters include position p; end() when none.
    piece_map::const_iterator holding(int64_t p) const;

    const piece_map& pieces() const { return pieces_; }
    piece_map::const_iterator end() const { return pieces_.end(); }
    size_t bytes() const;

private:
    piece_map pieces_;
};
