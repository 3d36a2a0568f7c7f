// The blame palette, ages and initials.
#include "corvane/diff/blame/blame_colors.h"

#include "core/text/unicode.h"
#include "corvane/operations/graph/commit_summary.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Works out what the blame view shows beside each line: a palette index per commit, an age from 0
// to 1, and the author's initials. The palette and age passes both write their results into the
// blame_line entries and can run in either order, since neither reads the other's field. Lines
// without a commit share the zero id when colours are assigned, and count as having no time when
// ages are computed.
constexpr rgba8 opaque(uint32_t r, uint32_t g, uint32_t b) {
    // Red takes the lowest byte and alpha the highest: opaque(193, 0, 32) gives 0xFF2000C1. A
    // component above 255 would spill into the next one.
    return rgba8{r | g << 8 | b << 16 | 0xFF000000u};
}

} // namespace

const ostrel::object_id& blame_commit_id(const blame_line& entry) {
    // Static, because the function returns a reference and a line without a commit has no id of
    // its own to refer to.
    static const ostrel::object_id none{};
    return entry.commit ? entry.commit->id : none;
}

const blame_palette& default_blame_colors() {
    // The last four entries are the same colour, so indexes 16 to 19 look alike.
    static const blame_palette colors = {
        opaque(128, 62, 117),  opaque(166, 189, 215), opaque(193, 0, 32),    opaque(206, 162, 98),
        opaque(129, 112, 102), opaque(0, 125, 52),    opaque(246, 118, 142), opaque(0, 83, 138),
        opaque(255, 122, 92),  opaque(255, 142, 0),   opaque(179, 40, 81),   opaque(244, 200, 0),
        opaque(127, 24, 13),   opaque(147, 170, 0),   opaque(89, 51, 21),    opaque(241, 58, 19),
        opaque(255, 0, 255),   opaque(255, 0, 255),   opaque(255, 0, 255),   opaque(255, 0, 255),
    };
    return colors;
}

// Gives neighbouring blocks of different commits different indexes, provided there are at least
// two colours. With three colours, the blocks A B A C D A get 0 1 0 2 0 1: the last A would have
// clashed with D's 0, so it moves on to 1.
void assign_blame_palette(std::vector<blame_line>& entries, uint32_t num_colors) {
    if (entries.empty())
        return;
    // Zero colours would make the modulo below divide by zero. With one colour every line gets
    // index 0.
    num_colors = std::max<uint32_t>(num_colors, 1);
    std::unordered_map<ostrel::object_id, uint32_t, object_id_hasher> mapped;
    uint32_t next = num_colors == 1 ? 0 : 1;
    uint32_t current = 0;
    entries[0].palette_index = 0;
    mapped[blame_commit_id(entries[0])] = 0;
    for (size_t i = 1; i < entries.size(); ++i) {
        const ostrel::object_id& id = blame_commit_id(entries[i]);
        if (id == blame_commit_id(entries[i - 1])) {
            entries[i].palette_index = uint16_t(current);
            continue;
        }
        auto found = mapped.find(id);
        // A commit not seen before starts out as the current index, so the branch below handles it
        // just like a clash with the block above.
        uint32_t d = found == mapped.end() ? current : found->second;
        if (d == current) {
            if (next == current)
                next = (next + 1) % num_colors;
            // Replaces the commit's earlier index for the blocks that follow; those already
            // coloured keep theirs.
            mapped[id] = next;
            d = next;
            next = (next + 1) % num_colors;
        }
        entries[i].palette_index = uint16_t(d);
        current = d;
    }
}

int64_t blame_commit_time(const blame_line& entry) {
    // A commit that is not loaded yet has no usable time, and 0 stands for that in
    // compute_blame_ages.
    if (!entry.commit || !entry.commit->is_loaded())
        return 0;
    return ostrel::packed_time_microseconds(entry.commit->commit_time);
}

// The newest commit gets 1 and the oldest 0: times 100, 200 and 300 give 0, 0.5 and 1 when now is
// at least 300. As oldest starts at now, commits dated wholly in the future are measured from now.
// Lines without a time get 0 and don't affect the range.
void compute_blame_ages(std::vector<blame_line>& entries, ostrel::packed_time now) {
    int64_t oldest = ostrel::packed_time_microseconds(now);
    int64_t newest = 0;
    bool timed = false;
    for (const blame_line& entry : entries) {
        const int64_t t = blame_commit_time(entry);
        if (t == 0)
            continue;
        timed = true;
        oldest = std::min(oldest, t);
        newest = std::max(newest, t);
    }
    for (blame_line& entry : entries) {
        const int64_t t = blame_commit_time(entry);
        if (!timed || t == 0)
            entry.age = 0;
        else if (newest == oldest)
            entry.age = 1;
        else
            entry.age = std::clamp(1 - double(newest - t) / double(newest - oldest), 0.0, 1.0);
    }
}

std::u32string author_initials(const std::string& name) {
    // Works on code points, so a first letter of several UTF-8 bytes stays whole.
    const std::u32string cps = utf8_to_utf32(substring(name));
    // Only ASCII letters are raised; others are kept as they are.
    auto upper = [](char32_t c) { return c >= U'a' && c <= U'z' ? char32_t(c - U'a' + U'A') : c; };
    auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
    char32_t first = U' ', second = U' ';
    if (!cps.empty()) {
        first = cps[0];
        size_t run = 0;
        while (run < cps.size() && !blank(cps[run]))
            ++run;
        size_t after = run;
        while (after < cps.size() && blank(cps[after]))
            ++after;
        // The second initial comes from the second word, or failing that from the second
        // character: "Ada Lovelace" gives "AL", "ada" gives "AD", "x" gives "X" and a space. An
        // empty name gives two spaces.
        if (after < cps.size() && run < cps.size())
            second = cps[after];
        else if (cps.size() > 1)
            second = cps[1];
    }
    return {upper(first), upper(second)};
}
