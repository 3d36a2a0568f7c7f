// The lexer side the token storage drives: syntaxes with their lock, lexer states, line lexing,
// the token piece rule and the lexer's record of cross-line branches.
#pragma once

#include "core/memory/ref_counted.h"
#include "text/scopes/names/scope_name_table.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// An interned scope path (each scope followed by one blank); compared by address.
using scope_path = scope_name;

// Opaque to the storage, which compares states by address and reads only these fields.
struct lexer_state {
    // The scope given to text that is not lexed.
    const scope_name* scope = nullptr;
    const lexer_state* parent = nullptr;
    uint32_t branch_id = 0;
    // Copied into the branch flag of each run lexed in this state.
    uint8_t branch_flag = 0;
};

// Whether text lexed in the state lies inside a cross-line branch that may still fail: a state of
// its chain belongs to a branch.
inline bool inside_branch(const lexer_state* state) {
    for (; state; state = state->parent)
        if (state->branch_id != 0)
            return true;
    return false;
}

struct token_run {
    const char32_t* begin = nullptr;
    const char32_t* end = nullptr;
    const scope_name* scope = nullptr;
    // The state at the start of the run's line, on the first run of a line only.
    const lexer_state* state = nullptr;
    uint8_t branch_flag = 0;
    // 1 on the first run of a line the lexer lexed.
    uint8_t lexed_line = 0;
    // 1 on the first run of a line that ended at a fail whose branch point cannot be retried
    // within the line; the branch record then holds the pending fail.
    uint8_t mark = 0;
};

// A line of this many code points or more is never lexed.
inline constexpr size_t unlexed_line_length = 16385;
inline constexpr size_t token_piece_limit = 255;

// The end of the first token-sized chunk of [begin, end), looking at 255 code points at most: a
// run of tabs or a line feed alone, text up to and including a run of blanks, and one of
// ( ) / < > [ ] apart when a letter, digit or non-ASCII character follows it (at the start, or
// after a letter, digit or non-ASCII character); otherwise the whole window.
const char32_t* split_token_text(const char32_t* begin, const char32_t* end);
// Cuts [begin, end) into the chunks of split_token_text. Every run gets the scope, no state and
// no flags.
void cut_token_pieces(const char32_t* begin, const char32_t* end, const scope_path* scope,
                      std::vector<token_run>& runs);

// One branch point entered at a position: which alternative is in use and, once the context the
// branch pushed was popped, where that happened.
struct BranchPointRecord {
    int64_t position = 0;
    uint32_t branch_point = 0;
    // The alternative (target) in use; 0 is the first. Past last_alternative: none is left.
    uint8_t alternative = 0;
    uint8_t last_alternative = 0;
    // Where the pushed context was popped; -1 while the record is active.
    int64_t end = -1;
    // The fail range remembered with a completed record; -1 for none.
    int64_t range_start = -1;
    int64_t range_end = -1;
};

// A span lexed under a branch point that failed. start -1: not known yet (open).
struct FailRange {
    int64_t start = -1;
    int64_t end = -1;
};

// Ranges with a known start first, by start; then the open ones, by end.
bool fail_range_before(const FailRange& a, const FailRange& b);

// The lexer's record of cross-line branches, embedded in the storage and handed to the lexer
// with every line. The three positions are the storage's; -1 is unset.
struct branch_record {
    // Branch points entered whose pushed context has not been popped, and those whose context
    // was, both sorted by position.
    std::vector<BranchPointRecord> active;
    std::vector<BranchPointRecord> completed;
    // The fail whose rewind is pending: where it matched and its branch point (0: none).
    int64_t fail_position = -1;
    uint32_t fail_branch = 0;
    // The lowest position edits changed since highlighting last caught up.
    int64_t edit_floor = -1;
    // The lowest line start below the edit floor marked for lexing again.
    int64_t restart_position = -1;
    // Where the region an edit inside fail ranges sends back for lexing starts.
    int64_t range_reset_position = -1;
    // In fail_range_before order.
    std::vector<FailRange> fail_ranges;
    // The branch point whose next alternative is taken when it is entered next; 0 for none.
    uint32_t retry_branch = 0;
    // Positions entered since the last forget_unentered, so that a caller lexing a line again can
    // drop the records of marks the line no longer holds.
    std::vector<int64_t> entered;

    // The alternative to push for the branch match `record` (new: alternative 0, end and ranges
    // -1), or -1 when none is left.
    int enter_branch(BranchPointRecord record);
    // The context pushed by branch point `branch` was popped at position end.
    bool complete_branch(int64_t end, uint32_t branch);
    // start -1: not known yet.
    void add_fail_range(int64_t start, int64_t end);
    // Where to go back to for the pending fail (dropping the active records after it), or -1.
    int64_t rewind_target();
    // Lexing starts again at position: completed records whose span holds it become active.
    void reopen_at(int64_t position);
    bool in_fail_range(int64_t position);
    // Called before each line the storage lexes, at the line's start.
    void on_line_start(int64_t position);
    // After a line [start, end) was lexed again: records in it that the lexer did not enter this
    // time stand for marks the text no longer has there; they go from both lists.
    void forget_unentered(int64_t start, int64_t end);

    void reset_transient() {
        fail_position = -1;
        fail_branch = 0;
    }
    bool rewind_requested() const { return fail_branch != 0; }
    // Empties both record lists and the fail ranges and clears the fail and the retry branch.
    void reset_scratch();
};

// How much to drop from the end of tokens, whose last one ends at end_position, to restart at a
// line start before target: (tokens, code points). A target exactly at the start of the last line
// goes back one more line; one before the first token drops every token.
std::pair<size_t, int64_t> token_lines_back(const std::vector<token_run>& tokens, int64_t end_position,
                                            int64_t target);

// What a lexer keeps in a scratch between lines: the engines' working memory and reusable lists.
struct lexer_search_state {
    virtual ~lexer_search_state() = default;
};

// The lexer's working memory, supplied by the caller of every edit. One thread at a time.
struct lexer_scratch {
    std::vector<char32_t> buffer;
    // Made by the lexer that first lexes with this scratch.
    std::unique_ptr<lexer_search_state> search;
};

// Where the lexer stores the state of the line that holds position.
struct state_capture {
    int64_t position = -1;
    const lexer_state* state = nullptr;
};

class Lexer {
public:
    virtual ~Lexer() = default;
    virtual const lexer_state* initial_state() const = 0;
    // The scope of the syntax's main context: what an empty text and phantoms carry.
    virtual const scope_name* top_level_scope() const { return initial_state()->scope; }
    // The scope path of a scope text ("a.b c.d" becomes "a.b c.d "), interned in this lexer's path
    // table so that it compares with the paths of its tokens; null when the lexer keeps none.
    // Called with the Syntax lock held.
    virtual const scope_name* intern_path(substring) { return nullptr; }
    // Lexes one line: [line, line + length) ends with its line feed (the last line may lack it)
    // and a 0 follows. Appends the line's runs in text order and returns the state after the line.
    // A failed cross-line branch leaves a rewind request in branches.
    virtual const lexer_state* lex(lexer_scratch& scratch, const lexer_state* start, const char32_t* line,
                                   size_t length, std::vector<token_run>& runs, int64_t position,
                                   branch_record& branches, state_capture& capture) = 0;
};

class Syntax;

class SyntaxLoader {
public:
    virtual ~SyntaxLoader() = default;
    // Compiles the syntax's lexer (or loads it) and stores it with set_lexer. Called with the
    // Syntax lock held, only when the lexer is missing.
    virtual void realiseSyntax(const SP<Syntax>& syntax) = 0;
};

class Syntax : public ref_counted {
public:
    explicit Syntax(SyntaxLoader* loader) : loader_(loader) {}

    // Null until realised.
    Lexer* lexer() const { return lexer_.load(std::memory_order_acquire); }
    void set_lexer(std::unique_ptr<Lexer> lexer);
    // Held while the lexer is realised and while lines are lexed. Realising does not re-enter it.
    std::mutex& lock() { return lock_; }
    SyntaxLoader* loader() const { return loader_; }

private:
    ~Syntax() override;

    std::mutex lock_;
    SyntaxLoader* loader_;
    std::unique_ptr<Lexer> owned_lexer_;
    std::atomic<Lexer*> lexer_{nullptr};
};

// The lexer of syntax, realised when still missing; the caller holds the Syntax lock.
Lexer& realised_lexer(Syntax& syntax);

// One line through the lexer, with the rules every lexer shares: a line of 16385 or more code
// points is not lexed (pieces in the start state's scope, the first carrying the start state
// without the lexed-line flag, and the start state returned); otherwise the first run carries the
// start state and the lexed-line flag.
const lexer_state* lex_line(Lexer& lexer, lexer_scratch& scratch, const lexer_state* start,
                            const char32_t* line, size_t length, std::vector<token_run>& runs,
                            int64_t position, branch_record& branches, state_capture& capture);
