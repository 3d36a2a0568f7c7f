// The thread-list matcher over UTF-8 and UTF-32.
#include "text/regex/match/run_program.h"

#include "core/text/unicode_properties.h"
#include "core/text/utf8_decode.h"
#include "text/regex/match/capture_compaction.h"
#include "text/regex/program/program_code.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// Lookaheads nest no deeper than the parser lets groups nest; a damaged program that nests
// further (a body that jumps back to its own lookahead) fails there instead of exhausting the stack.
constexpr uint32_t max_lookahead_depth = 1024;

// Capture records a run appends before it first drops those no thread holds any more.
constexpr uint32_t first_compaction = uint32_t{1} << 16;

// Tests membership in three ways: a bitmap for ASCII, general category bits when the set has no
// ranges, and otherwise a binary search. The ranges must be sorted by first and not overlap, with
// end exclusive. The category is ignored below 128, so callers may pass 0 there.
inline bool set_has(const char_set& set, uint32_t c, uint32_t category) {
    if (c < 128) {
        return (set.ascii[c / 32] >> (c % 32)) & 1u;
    }
    if (set.ranges.empty()) {
        return (set.categories >> category) & 1u;
    }
    // Finds the first range starting after c, so the one before it is the sole candidate. With
    // ranges [200, 210) and [300, 310), c = 205 lands on the second and is checked against 210.
    auto after = std::upper_bound(set.ranges.begin(), set.ranges.end(), c,
                                  [](uint32_t value, const char_range& r) { return value < r.first; });
    return after != set.ranges.begin() && c < (after - 1)->end;
}

// One alternative being followed. It is copied by value on every split, so alternatives share
// capture records but not their heads or marks.
template <class Unit>
struct match_thread {
    // Byte offset into the program of the next instruction to run.
    uint32_t pc;
    // Index in the capture log of this thread's newest record, or no_capture.
    uint32_t capture_head;
    const Unit* start;
    const Unit* end_mark; // null: none
};

// Declared ahead because runner's look calls it to start another runner for a lookahead body.
template <class Unit>
bool run_any(match_scratch& scratch, const run_program_args& args, capture_log& log,
             const run_range<Unit>& range, raw_match& out);

// Reading one character: UTF-8 decodes, UTF-32 takes the unit.
enum class read_result { character, end };

// What a byte that starts no valid UTF-8 character reads as: a unit of its own that nothing
// consumes, so a search goes on after it.
constexpr uint32_t invalid_unit = ~uint32_t{0};

// Decodes from a copy of p, so that p moves past a whole character on success and by a single byte
// on failure. For the bytes E2 82 41 it yields invalid_unit and leaves p at 82.
inline read_result read_char(const uint8_t*& p, const uint8_t* end, uint32_t& c) {
    if (p >= end) {
        return read_result::end;
    }
    uint32_t state = utf8_accept;
    const uint8_t* q = p;
    while (q < end) {
        if (utf8_decode_step(state, c, *q++) == utf8_accept) {
            p = q;
            return read_result::character;
        }
        if (state == utf8_reject) {
            break;
        }
    }
    // An invalid sequence, or one cut short by the scan end: its first byte alone is skipped.
    ++p;
    c = invalid_unit;
    return read_result::character;
}

inline read_result read_char(const char32_t*& p, const char32_t* end, uint32_t& c) {
    if (p >= end) {
        return read_result::end;
    }
    c = static_cast<uint32_t>(*p++);
    return read_result::character;
}

// Backs up over continuation bytes to a lead byte and decodes forward again. After C3 A9 it steps
// back to C3 and returns 0xE9. It needs p > begin, since it steps back before testing. Bytes that
// do not form a character give 0xFFFD.
inline uint32_t char_before(const uint8_t* p, const uint8_t* begin) {
    const uint8_t* q = p;
    do {
        --q;
    } while (q > begin && (*q & 0xC0) == 0x80);
    uint32_t state = utf8_accept;
    uint32_t c = 0;
    for (const uint8_t* r = q; r < p; ++r) {
        if (utf8_decode_step(state, c, *r) == utf8_reject) {
            return 0xFFFD;
        }
    }
    return state == utf8_accept ? c : 0xFFFD;
}

// Needs p past the start of the text, since it reads the unit before p.
inline uint32_t char_before(const char32_t* p, const char32_t* /*begin*/) {
    return static_cast<uint32_t>(p[-1]);
}

// Runs all alternatives side by side, one character at a time, without backtracking. The current
// list holds the threads waiting at this position in priority order; step runs each through its
// non-consuming instructions, and those that consume the character go to the other list, after
// which the lists swap roles. An offset runs at most once per step, which bounds a step by the
// program size. Lookahead bodies run in a nested runner that shares the search budget.
template <class Unit>
class runner {
public:
    using thread = match_thread<Unit>;

    runner(match_scratch& scratch, const run_program_args& args, capture_log& log,
           const run_range<Unit>& range, raw_match& out)
        : scratch_(scratch), args_(args), log_(log), range_(range), out_(out), code_(args.program->data()),
          size_(static_cast<uint32_t>(args.program->size())) {}

    // Advances through the range until no thread can improve the result. A match found does not
    // stop the loop while threads of higher priority are alive, since a later match of theirs
    // replaces it.
    bool run() {
        out_.matched = false;
        const size_t n = size_;
        // Visit stamps, two position indexes, two lists and the stack of split alternatives.
        const size_t words = 3 * n;
        // The thread lists follow the 32-bit arrays, rounded up to the alignment of thread. With n
        // = 5 and an alignment of 8, the 60 bytes of words become 64.
        const size_t index_bytes =
            (words * sizeof(uint32_t) + alignof(thread) - 1) / alignof(thread) * alignof(thread);
        const size_t bytes = index_bytes + 3 * n * sizeof(thread);
        // Charged before allocating, so a refused level takes no memory.
        if (!charge_level(bytes)) {
            return false;
        }
        uint8_t* buffer = scratch_.threads(bytes);
        if (buffer == nullptr) {
            args_.budget->exhausted = true;
            return false;
        }
        // Stamps must come first in the buffer, because next_stamp clears from its start. The
        // index arrays stay uninitialised; holds tolerates any content there.
        stamps_ = reinterpret_cast<uint32_t*>(buffer);
        index_[0] = stamps_ + n;
        index_[1] = stamps_ + 2 * n;
        list_[0] = reinterpret_cast<thread*>(buffer + index_bytes);
        list_[1] = list_[0] + n;
        stack_ = list_[1] + n;
        count_[0] = count_[1] = 0;

        const Unit* p = range_.scan_begin;
        // The start of the text behaves as if a newline came before it, which makes it a line
        // start. A scan that begins later looks at the real character before it.
        uint32_t previous = p == range_.context_begin ? '\n' : char_before(p, range_.context_begin);
        const bool anchored = (args_.mode & match_anchored) != 0;
        if (anchored) {
            add(current_, thread{args_.start_pc, args_.initial_head, p, nullptr});
        }
        // Set 0 decides what a word character is for the boundary flag. Without any sets both
        // sides read as non-word, so no boundary is flagged.
        const bool word_ok = !args_.sets->empty();
        bool previous_word = word_ok && set_has((*args_.sets)[0], previous, unicode_category(previous));
        const start_filter* filter =
            args_.filter != nullptr && args_.filter->active && !anchored ? args_.filter : nullptr;
        for (;;) {
            if constexpr (std::is_same_v<Unit, uint8_t>) {
                // Jumping ahead is allowed only while no thread is alive and no match is held,
                // since a skipped character would otherwise be missed by a thread. In "xxabc" with
                // prefix "abc", p goes from 0 to 2 and previous becomes 'x', which assertions at
                // the new position need.
                if (args_.prefix_length != 0 && !anchored && !out_.matched && count_[current_] == 0 &&
                    p < range_.scan_end) {
                    const void* hit = memmem(p, static_cast<size_t>(range_.scan_end - p), args_.prefix,
                                             args_.prefix_length);
                    if (hit == nullptr) {
                        // No match can start at p or later.
                        break;
                    }
                    if (hit != p) {
                        p = static_cast<const Unit*>(hit);
                        previous = char_before(p, range_.context_begin);
                        previous_word = word_ok && set_has((*args_.sets)[0], previous,
                                                           previous < 128 ? 0u : unicode_category(previous));
                    }
                }
            }
            // Only ASCII units are put to the filter; the skip stops at the first unit of 128 or
            // more and leaves it to the normal step.
            if (filter != nullptr && !out_.matched && count_[current_] == 0 && p < range_.scan_end &&
                *p < 128 && !filter->may_start(*p)) {
                // Nothing alive and nothing can start here: skip ASCII characters that cannot
                // begin a match. The last one skipped is the previous character.
                do {
                    ++p;
                } while (p < range_.scan_end && *p < 128 && !filter->may_start(*p));
                previous = static_cast<uint32_t>(p[-1]);
                previous_word = word_ok && set_has((*args_.sets)[0], previous, 0);
            }
            // The character is read ahead into next while p stays before it, because assertions
            // and captures in this step refer to the position before the character.
            const Unit* next = p;
            uint32_t c = 0;
            const read_result read = read_char(next, range_.scan_end, c);
            const bool at_end = read == read_result::end;
            if (at_end) {
                p = range_.scan_end;
            }
            if (!anchored && !out_.matched) {
                // The new start goes behind the threads already listed, so a match that began
                // earlier is preferred. Once a match is held no later start is tried.
                if (!holds(current_, args_.start_pc)) {
                    add(current_, thread{args_.start_pc, args_.initial_head, p, nullptr});
                }
            } else if (count_[current_] == 0) {
                break;
            }
            const bool invalid = c == invalid_unit;
            // Invalid bytes get category 0 without a lookup, as invalid_unit is not a code point.
            const uint32_t category = c < 128 || invalid ? 0u : static_cast<uint32_t>(unicode_category(c));
            const bool word = !at_end && !invalid && word_ok && set_has((*args_.sets)[0], c, category);
            uint32_t flags = 0;
            if (p == range_.context_begin) {
                flags |= at_text_begin;
            }
            // The end of the text is flagged only when the scan reaches the end of the context; a
            // scan cut short there does not count. The line-begin flag is not set at the text end,
            // even after a final newline.
            if (at_end && range_.scan_end == range_.context_end) {
                flags |= at_text_end;
            } else if (previous == '\n') {
                flags |= at_line_begin;
            }
            if (at_end || c == '\n') {
                flags |= at_line_end;
            }
            if (previous_word != word) {
                flags |= at_word_boundary;
            }
            invalid_ = invalid;
            step(p, at_end, c, category, flags);
            // The list just filled becomes current and the one just run is emptied, so the next
            // step again adds to an empty list.
            current_ ^= 1;
            count_[current_ ^ 1] = 0;
            // Checked after every step because the methods below return early on exhaustion, and
            // what they return does not tell it apart from an ordinary dead thread.
            if (args_.budget->exhausted) {
                return false;
            }
            if (at_end || (out_.matched && count_[current_] == 0)) {
                break;
            }
            // Done between steps, when the split stack is empty and every live head is in the
            // current list or in out_. A run on a borrowed log must not compact, since it cannot
            // see the heads of the outer threads.
            if (args_.owns_log && log_.count >= compact_at_ && !compact()) {
                return false;
            }
            previous = c;
            previous_word = word;
            p = next;
        }
        return out_.matched;
    }

private:
    // Sparse-set test: an index entry counts only if it is below the list's count and the thread
    // there has the same pc. Stale or uninitialised entries fail one of the two, so emptying a
    // list needs no more than setting its count to 0.
    bool holds(int list, uint32_t pc) const {
        if (pc >= size_) {
            return false;
        }
        const uint32_t at = index_[list][pc];
        return at < count_[list] && list_[list][at].pc == pc;
    }

    // The first thread to reach an offset keeps it and later ones are dropped, as they have lower
    // priority and would behave alike from there. This also keeps a list within its n slots.
    void add(int list, const thread& t) {
        if (t.pc >= size_ || holds(list, t.pc)) {
            return;
        }
        index_[list][t.pc] = count_[list];
        list_[list][count_[list]++] = t;
    }

    // Runs the current threads from highest to lowest priority. On a match it returns at once, and
    // what is already in the next list outranks that match and keeps running.
    void step(const Unit* p, bool at_end, uint32_t c, uint32_t category, uint32_t flags) {
        stamp_ = scratch_.next_stamp(stamps_, size_);
        for (uint32_t i = 0; i < count_[current_]; ++i) {
            depth_ = 0;
            stack_[depth_++] = list_[current_][i];
            // One unit is paid per listed thread, not per split alternative it spawns.
            if (args_.depth > 0 && !charge()) {
                return;
            }
            while (depth_ > 0) {
                thread t = stack_[--depth_];
                if (run_thread(t, p, at_end, c, category, flags)) {
                    // A match: every thread still waiting has lower priority.
                    return;
                }
            }
        }
    }

    // A level's buffers are the same size on every run, so each nesting level is charged once.
    bool charge_level(size_t bytes) {
        search_budget& budget = *args_.budget;
        // Levels are first reached in order, so one counter is enough: once depth 2 has been
        // charged the counter is 3, and later runs at depths 0 to 2 pass free.
        if (args_.depth < budget.levels_charged) {
            return true;
        }
        const size_t held = match_scratch::thread_buffer_size(bytes);
        if (held > budget.buffer_bytes) {
            budget.exhausted = true;
            return false;
        }
        budget.buffer_bytes -= held;
        budget.levels_charged = args_.depth + 1;
        return true;
    }

    // One thread's step inside a lookahead, against the search's lookahead work.
    bool charge() {
        search_budget& budget = *args_.budget;
        if (budget.lookahead_work == 0) {
            budget.exhausted = true;
            return false;
        }
        --budget.lookahead_work;
        return true;
    }

    // Keeps only the capture chains of the threads alive and of the match found so far.
    bool compact() {
        heads_.clear();
        // Pointers to the heads are collected, not copies, because the compaction writes the new
        // indexes back through them.
        for (uint32_t i = 0; i < count_[current_]; ++i) {
            heads_.push_back(&list_[current_][i].capture_head);
        }
        if (out_.matched) {
            heads_.push_back(&out_.capture_head);
        }
        if (!compact_capture_log(log_, heads_.data(), heads_.size(), compaction_)) {
            args_.budget->exhausted = true;
            return false;
        }
        // Twice what is live, so the work of compacting stays proportional to what was appended.
        compact_at_ = std::max(first_compaction, 2 * log_.count);
        return true;
    }

    bool excluded(uint32_t pattern) const {
        for (uint16_t i = 0; i < args_.excluded_count; ++i) {
            // The pattern ids in op_match are one above those in the list: an entry of 4 refuses
            // operand 5.
            if (args_.excluded[i] + 1 == pattern) {
                return true;
            }
        }
        return false;
    }

    // Runs t until it consumes, dies or matches; true on a match.
    bool run_thread(thread& t, const Unit* p, bool at_end, uint32_t c, uint32_t category, uint32_t flags) {
        const std::vector<char_set>& sets = *args_.sets;
        // At the end and on an invalid byte nothing is consumed.
        const bool no_char = at_end || invalid_;
        for (;;) {
            const uint32_t pc = t.pc;
            // An offset already run in this step was reached by a thread of higher priority, so
            // this one ends. It also stops loops that consume nothing.
            if (pc >= size_ || stamps_[pc] == stamp_) {
                return false;
            }
            stamps_[pc] = stamp_;
            const uint8_t b = code_[pc];
            // An even byte is an ASCII character stored doubled: 'a' (97) is encoded as 194.
            if ((b & 1) == 0) {
                if (!no_char && c == b / 2u) {
                    t.pc = pc + 1;
                    add(current_ ^ 1, t);
                }
                return false;
            }
            if (is_one_byte_opcode(b)) {
                switch (b) {
                case op_any:
                    if (!no_char) {
                        t.pc = pc + 1;
                        add(current_ ^ 1, t);
                    }
                    return false;
                case op_any_but_newline:
                    if (!no_char && c != '\n') {
                        t.pc = pc + 1;
                        add(current_ ^ 1, t);
                    }
                    return false;
                case op_peek_not_newline:
                    // At the end c is 0 and on an invalid byte it is invalid_unit, so both pass as
                    // not being a newline.
                    if (c == '\n') {
                        return false;
                    }
                    t.pc = pc + 1;
                    continue;
                case op_mark_end:
                    // The first mark stays; op_match then reports it as the end instead of the
                    // position reached.
                    if (t.end_mark == nullptr) {
                        t.end_mark = p;
                    }
                    t.pc = pc + 1;
                    continue;
                default:
                    return false;
                }
            }
            // The remaining instructions start with a four-byte word, which must lie wholly inside
            // the program. The subtraction cannot wrap, as pc < size_ was checked above.
            if (size_ - pc < 4) {
                return false;
            }
            const uint32_t word = program_word(code_, pc);
            // The low 6 bits are the opcode and the upper 26 the operand, enough for any code
            // point.
            const uint32_t operand = word >> 6;
            switch (word & 0x3F) {
            case op_match: {
                const Unit* end = t.end_mark != nullptr ? t.end_mark : p;
                // Exclusion applies solely to an empty match at the scan start. Returning false
                // lets alternatives of lower priority go on, so another pattern or a longer match
                // can still win.
                if (end == range_.scan_begin && t.start == range_.scan_begin && args_.excluded_count != 0 &&
                    excluded(operand)) {
                    return false;
                }
                out_.matched = true;
                out_.start = t.start;
                out_.end = end;
                out_.capture_head = t.capture_head;
                out_.pattern = operand;
                return true;
            }
            case op_char:
                if (!no_char && c == operand) {
                    t.pc = pc + 4;
                    add(current_ ^ 1, t);
                }
                return false;
            case op_jump:
                t.pc = operand;
                continue;
            case op_split:
                if (depth_ >= size_) {
                    // No room for the alternative: the thread ends here rather than write past
                    // the stack (reachable only through a corrupt program).
                    return false;
                }
                // The alternative at operand waits on the stack while the preferred one at pc + 4
                // runs on. The stack is last in, first out, so everything the preferred path leads
                // to is tried before it.
                stack_[depth_] = t;
                stack_[depth_++].pc = operand;
                t.pc = pc + 4;
                continue;
            case op_set:
                if (!no_char && operand < sets.size() && set_has(sets[operand], c, category)) {
                    t.pc = pc + 4;
                    add(current_ ^ 1, t);
                }
                return false;
            case op_peek_char:
                // Peek instructions test the character without consuming it, so the thread goes on
                // within the same step.
                if (c != operand) {
                    return false;
                }
                t.pc = pc + 4;
                continue;
            case op_peek_set:
                if (invalid_ || operand >= sets.size() || !set_has(sets[operand], c, category)) {
                    return false;
                }
                t.pc = pc + 4;
                continue;
            case op_table:
            case op_table_or_next:
            case op_peek_table:
            case op_peek_table_or_next: {
                const uint32_t opcode = word & 0x3F;
                const uint32_t count = table_count(word);
                // For c below the table's low value the unsigned subtraction wraps to a huge
                // number, so the single comparison with count covers both ends.
                const uint32_t i = c - table_low(word);
                const bool consuming = opcode == op_table || opcode == op_table_or_next;
                if (i < count) {
                    // Each character has its own four-byte slot after the header: with low 'a',
                    // the character 'c' gives i = 2 and goes to pc + 12. A consuming table parks
                    // the thread on that slot for the next position.
                    t.pc = pc + 4 + 4 * i;
                    if (consuming) {
                        if (!no_char) {
                            add(current_ ^ 1, t);
                        }
                        return false;
                    }
                    continue;
                }
                if (opcode == op_table || opcode == op_peek_table) {
                    return false;
                }
                // The fallback code starts right after the slots; with a count of 3 that is pc +
                // 16.
                t.pc = pc + 4 + 4 * count;
                continue;
            }
            case op_assert: {
                uint32_t f = flags;
                // These two flags depend on where the thread started, so they are added to a copy
                // and not to the flags shared by the whole step.
                if (p == t.start) {
                    f |= at_thread_start;
                    if ((args_.mode & match_flag_search_start) != 0 && p == range_.scan_begin) {
                        f |= at_search_start;
                    }
                }
                // The low 13 bits of the operand select the flags to look at and the 13 bits above
                // them give the values required. A mask of 0x10 with value 0x10 asks for a word
                // boundary, with value 0 for none.
                if ((f & (operand & 0x1FFF)) != (word >> 19)) {
                    return false;
                }
                t.pc = pc + 4;
                continue;
            }
            case op_lookahead:
            case op_negative_lookahead: {
                const bool positive = (word & 0x3F) == op_lookahead;
                if (at_end) {
                    if (positive) {
                        return false;
                    }
                    t.pc = operand;
                    continue;
                }
                if (args_.depth >= max_lookahead_depth) {
                    return false;
                }
                uint32_t head = t.capture_head;
                // The body starts right after this word and operand is where the thread resumes.
                // Only a positive lookahead hands its captures on.
                const bool found = look(pc + 4, p, positive, head);
                if (found != positive) {
                    return false;
                }
                if (positive) {
                    t.capture_head = head;
                }
                t.pc = operand;
                continue;
            }
            case op_save:
                if (log_.count == log_.capacity && !log_.grow()) {
                    args_.budget->exhausted = true;
                    return false;
                }
                // Existing records are not changed; the new one links to the old head. Threads
                // split earlier therefore keep their own captures while sharing the older part of
                // the chain.
                log_.records[log_.count] = capture_record{t.capture_head, operand, p};
                t.capture_head = log_.count++;
                t.pc = pc + 4;
                continue;
            default:
                return false;
            }
        }
    }

    // The nested anchored search of a lookahead body at p.
    bool look(uint32_t pc, const Unit* p, bool positive, uint32_t& head) {
        match_scratch& nested = scratch_.nested();
        run_program_args args = args_;
        args.start_pc = pc;
        args.mode = args_.mode | match_anchored;
        args.depth = args_.depth + 1;
        // Exclusions refuse a pattern's empty match, not a lookahead body's.
        args.excluded_count = 0;
        args.excluded = nullptr;
        args.filter = nullptr;
        args.prefix = nullptr;
        args.prefix_length = 0;
        // The context stays that of the outer run, so assertions in the body still see the text
        // before p.
        const run_range<Unit> range{p, range_.scan_end, range_.context_begin, range_.context_end};
        raw_match found;
        if (positive) {
            const uint32_t count = log_.count;
            args.owns_log = false;
            args.initial_head = head;
            if (!run_any(nested, args, log_, range, found)) {
                // Nothing refers to the records of a failed body, so they are dropped by restoring
                // the count. The outer chains all lie below it.
                log_.count = count;
                return false;
            }
            head = found.capture_head;
            return true;
        }
        // take_log leaves the nested scratch without storage, so keep_log must follow the run. It
        // also has to come afterwards because the run may reallocate the records through own.
        capture_log own = nested.take_log(args_.slot_count != 0);
        args.owns_log = true;
        args.initial_head = no_capture;
        const bool matched = run_any(nested, args, own, range, found);
        nested.keep_log(own);
        return matched;
    }

    match_scratch& scratch_;
    const run_program_args& args_;
    capture_log& log_;
    const run_range<Unit>& range_;
    raw_match& out_;
    const uint8_t* code_;
    uint32_t size_;
    uint32_t* stamps_ = nullptr;
    // The value that marks an offset as visited in the present step; renewed at the start of each
    // step.
    uint32_t stamp_ = 0;
    uint32_t* index_[2] = {nullptr, nullptr};
    thread* list_[2] = {nullptr, nullptr};
    uint32_t count_[2] = {0, 0};
    thread* stack_ = nullptr;
    uint32_t depth_ = 0;
    // Which of the two lists is being run, 0 or 1; current_ ^ 1 is the one being filled.
    int current_ = 0;
    // Set before each step for run_thread: the character just read is an invalid byte.
    bool invalid_ = false;
    uint32_t compact_at_ = first_compaction;
    std::vector<uint32_t*> heads_;
    capture_compaction compaction_;
};

template <class Unit>
bool run_any(match_scratch& scratch, const run_program_args& args, capture_log& log,
             const run_range<Unit>& range, raw_match& out) {
    // An empty program would leave the lists and the stack with no slots, so it is answered here
    // as no match.
    if (args.program->empty()) {
        out.matched = false;
        return false;
    }
    runner<Unit> run(scratch, args, log, range, out);
    return run.run();
}

template <class Unit>
bool run_search(match_scratch& scratch, const run_program_args& args, capture_log& log,
                const run_range<Unit>& range, raw_match& out) {
    // The budget lives for one search and is shared by pointer with every nested run, so
    // exhaustion at any depth ends the whole search.
    search_budget budget;
    budget.lookahead_work = scratch.lookahead_work();
    run_program_args top = args;
    top.budget = &budget;
    top.owns_log = true;
    const bool matched = run_any(scratch, top, log, range, out);
    // Written on every search, so a reused scratch does not keep an earlier failure.
    scratch.set_failure(budget.exhausted ? match_too_complex : nullptr);
    // A match may have been recorded before the budget ran out; it is withdrawn, since a better
    // alternative might have been cut off.
    if (budget.exhausted) {
        out.matched = false;
        return false;
    }
    return matched;
}

} // namespace

bool run_program_utf8(match_scratch& scratch, const run_program_args& args, capture_log& log,
                      const run_range<uint8_t>& range, raw_match& out) {
    return run_search(scratch, args, log, range, out);
}

bool run_program_utf32(match_scratch& scratch, const run_program_args& args, capture_log& log,
                       const run_range<char32_t>& range, raw_match& out) {
    return run_search(scratch, args, log, range, out);
}
