// Our API over Oniguruma for the patterns the program's own engine does not take: UTF-32 subjects,
// Ruby syntax, compiles serialised by one process-wide lock, searches without a lock.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

struct re_pattern_buffer;
struct re_registers;

namespace oniguruma {

// Serialises every compile in the process (Oniguruma's compiler keeps shared state).
extern std::mutex oniguruma_compile_lock;

// The retry limit set once for every search of the process.
inline constexpr unsigned long retry_limit_in_match = 10000000;
// Replaces the process-wide retry limit (tests lower it to reach it quickly).
void set_retry_limit_in_match(unsigned long limit);

class regex_error : public std::exception {
public:
    // The code Oniguruma reported, or no_code for errors of the wrapper itself.
    static constexpr int no_code = 0;
    // Oniguruma's code for a search that ran past the retry limit.
    static const int retry_limit_code;

    explicit regex_error(const std::string& text, int code = no_code);
    const char* what() const noexcept override { return message_; }
    int code() const { return code_; }
    bool is_retry_limit() const { return code_ == retry_limit_code; }

private:
    char message_[256];
    int code_;
};

// One compiled expression, shared by every copy of the regex that compiled it. The last-match
// slots belong to whoever searches with it and guards them.
class regex_handle final : public ref_counted {
public:
    explicit regex_handle(re_pattern_buffer* compiled);

    re_pattern_buffer* compiled() const { return compiled_; }
    int32_t group_count() const { return group_count_; }

    uint32_t search_id = 0;
    int64_t match_start = 0;
    int64_t match_end = 0;
    int64_t* capture_ranges = nullptr;

    ~regex_handle() override;

private:
    re_pattern_buffer* compiled_;
    int32_t group_count_;
};

// The subject a search ran on and the group offsets of its match.
class match_data {
public:
    match_data();
    ~match_data();
    match_data(const match_data&) = delete;
    match_data& operator=(const match_data&) = delete;

    const char32_t* subject() const { return subject_; }
    // Groups including group 0; offsets in code points from the subject start, -1 for a group
    // that took no part or that the last match does not have.
    int32_t group_count() const;
    int64_t group_begin(int32_t group) const;
    int64_t group_end(int32_t group) const;

private:
    friend class regex;
    bool has_group(int32_t group) const;
    const char32_t* subject_ = nullptr;
    re_registers* region_;
};

class regex {
public:
    enum flags : uint32_t { find_not_empty_flag = 1 };

    // Leaves out empty when Oniguruma refuses the pattern.
    static void compile(regex& out, substring pattern, uint32_t flags);
    // Whether a match starts in [search_start, range_end]; all four point into one subject.
    static bool search(const char32_t* search_start, const char32_t* range_end, const char32_t* subject_start,
                       const char32_t* subject_end, match_data& match, const regex& expression);
    // Whether a match starts exactly at `at` (in [subject_start, subject_end]); it need not reach
    // the end. No groups are kept, so many threads may match with one expression at once.
    static bool match(const char32_t* at, const char32_t* subject_start, const char32_t* subject_end,
                      const regex& expression);

    bool find_not_empty() const;
    const std::string& pattern() const { return pattern_; }
    const SP<regex_handle>& handle() const { return handle_; }
    bool empty() const { return !handle_; }

private:
    std::string pattern_;
    SP<regex_handle> handle_;
};

} // namespace oniguruma
