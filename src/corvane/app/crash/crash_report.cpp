/*
 * Turns the facts of a crash into a plain-text report on a descriptor that the caller opened and
 * still has to close. Text passes through a fixed buffer inside a writer object on the stack,
 * because the heap may be unusable after a crash. The buffer must be flushed before the backtrace,
 * whose lines go straight to the descriptor and would otherwise land ahead of the text. A failed
 * write is remembered and makes the report come out false.
 */
#include "corvane/app/crash/crash_report.h"

#include "core/system/build_number.h"
#include "corvane/app/build_info.h"
#include "corvane/app_core/command_line/command_line.h"

#include <cerrno>
#include <csignal>
#include <execinfo.h>
#include <unistd.h>

namespace {

// Buffered writes of text and numbers, nothing on the heap.
class report_writer {
public:
    explicit report_writer(int fd) : fd_(fd) {}

    report_writer& text(const char* s) {
        while (s && *s)
            put(*s++);
        return *this;
    }
    report_writer& decimal(uint64_t value) {
        // Twenty digits hold the largest 64-bit value, 18446744073709551615. Digits come lowest
        // first, so 407 is stored as 7, 0, 4 and sent backwards; the do loop makes 0 print one
        // digit.
        char digits[20];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0)
            put(digits[--n]);
        return *this;
    }
    report_writer& signed_decimal(int64_t value) {
        if (value < 0) {
            put('-');
            // Negated as unsigned because the magnitude of the lowest int64_t does not fit the
            // signed type.
            return decimal(0 - static_cast<uint64_t>(value));
        }
        return decimal(static_cast<uint64_t>(value));
    }
    report_writer& hex(uint64_t value) {
        text("0x");
        // Sixteen digits with leading zeros: 255 prints as 0x00000000000000ff.
        for (int shift = 60; shift >= 0; shift -= 4)
            put("0123456789abcdef"[(value >> shift) & 0xF]);
        return *this;
    }
    // UTF-16 text up to its terminator; what is not ASCII shows as '?'.
    report_writer& units(const char16_t* s, size_t limit) {
        put('"');
        // The limit is tested before the unit is read, so a full field without a terminator is not
        // overrun.
        for (size_t i = 0; i < limit && s[i] != 0; ++i)
            put(s[i] >= 0x20 && s[i] < 0x7F ? static_cast<char>(s[i]) : '?');
        put('"');
        return *this;
    }
    bool flush() {
        size_t done = 0;
        while (done < used_) {
            const ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed_ = true;
                break;
            }
            done += static_cast<size_t>(n);
        }
        // Emptied after a failure too, so put() always finds room; the unsent text is dropped and
        // failed_ stays set, making later flushes return false.
        used_ = 0;
        return !failed_;
    }
    bool failed() const { return failed_; }

private:
    void put(char c) {
        if (used_ == sizeof buffer_)
            flush();
        buffer_[used_++] = c;
    }

    int fd_;
    char buffer_[512];
    size_t used_ = 0;
    bool failed_ = false;
};

const char* signal_name(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGILL:
        return "SIGILL";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "";
    }
}

// The record is read from a crashed process's memory: its kind may be any number.
const char* assertion_name(crash_assertion_kind kind) {
    switch (kind) {
    case crash_assertion_kind::invalid_parameter:
        return "invalid parameter";
    case crash_assertion_kind::pure_virtual_call:
        return "pure virtual call";
    case crash_assertion_kind::none:
        break;
    }
    return "unknown";
}

} // namespace

bool write_crash_report(int fd, const crash_facts& facts) {
    report_writer out(fd);
    out.text("Corvane crash report\nproduct: ").text(facts.product).text("\nprogram: ").text(facts.program);
    out.text("\nbuild: ").text(program_build).text("\nsignal: ");
    // A pure virtual call arrives with signal 0, as no signal was raised.
    if (facts.signal == 0)
        out.text("none");
    else
        out.decimal(static_cast<uint64_t>(facts.signal)).text(" ").text(signal_name(facts.signal));
    out.text("\ncode: ").signed_decimal(facts.code);
    out.text("\naddress: ").hex(facts.address).text("\ninstruction: ").hex(facts.instruction);
    out.text("\nthreads: writing ").decimal(static_cast<uint64_t>(facts.writing_thread));
    out.text(", requesting ").decimal(static_cast<uint64_t>(facts.requesting_thread)).text("\n");
    if (const crash_assertion_record* a = facts.assertion) {
        out.text("assertion: kind ")
            .decimal(static_cast<uint32_t>(a->kind))
            .text(" (")
            .text(assertion_name(a->kind))
            .text(")");
        out.text(", expression ").units(a->expression, 128).text(", function ").units(a->function, 128);
        out.text(", file ").units(a->file, 128).text(", line ").decimal(a->line).text("\n");
    }
    out.text("backtrace:\n");
    if (!out.flush())
        return false;
    // Writes one line per frame without malloc and returns no status, so the result speaks only
    // for the text before it.
    if (facts.frames && facts.frame_count > 0)
        backtrace_symbols_fd(facts.frames, facts.frame_count, fd);
    return true;
}
