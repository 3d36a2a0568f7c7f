// FileBufferSource: a buffer's text read from a file on a reading thread in 32 KB blocks, decoded,
// its line endings detected and normalised, its first line offered to choose the syntax, and
// appended block by block to a fresh storage that reaches the buffer on the main thread.
#pragma once

#include "core/concurrency/work_queue.h"
#include "core/fs/file.h"
#include "core/fs/out_stream.h"
#include "core/memory/ref_counted.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/buffer_source.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Syntax;
struct file_read_job;

// The reading threads' scan of a file's first block: how many of each line ending it holds.
// Kinds as the storage counts them: 0 CR LF, 1 LF CR, 2 LF, 3 CR; -1 when the text has no break.
int32_t detect_line_ending_kind(const char32_t* begin, const char32_t* end);

class FileBufferSource final : public BufferSource {
public:
    // kind 0: the file exceeds the size limit; 1: it shows as hexadecimal; 2: its first line is
    // given. Runs on the reading thread; a non-null answer becomes the storage's syntax.
    using syntax_callback = std::function<SP<Syntax>(int32_t kind, u32_range first_line)>;

    // encoding 0 detects; size_limit 0 offers every file's first line. Completions are posted to
    // completions (the main work queue).
    FileBufferSource(std::string path, int32_t encoding, uint64_t size_limit, work_queue& completions);
    // Cancels a running read; the read still finishes its current step and frees itself.
    ~FileBufferSource() override;

    std::string path() const override { return path_; }
    const std::string& name() const { return name_; }
    int32_t encoding() const { return encoding_; }
    void set_encoding(uint32_t encoding) override { encoding_ = int32_t(encoding); }
    // Starts reading into storage for buffer; a read already running is cancelled first.
    void start_reading(TextBuffer& buffer, std::unique_ptr<TokenStorage> storage) override;
    // Cancels and forgets the running read.
    void cancel() override;
    float progress() const override;
    // Moves a read waiting behind others to the front of the queue.
    void prioritise();
    // The result of the owner's own stat of the file.
    void set_file_info(bool ok, const file_info& info);
    // 0 not known, 1 the last stat failed, 2 valid.
    int32_t file_info_state() const { return file_info_state_; }
    const file_info& info() const { return info_; }
    // The stream that saves the buffer to the file; the caller owns it.
    std::unique_ptr<FileOutStream> open_output(int32_t flags) const;

    // Called once per read, before any text is appended.
    syntax_callback on_first_line;
    // Reads on the calling thread, the whole file at once.
    bool synchronous = false;
    // The next read loads this UTF-8 text instead of the file.
    void set_content(std::string utf8);

private:
    friend struct file_read_job;

    std::string path_;
    std::string name_;
    int32_t encoding_;
    uint64_t size_limit_;
    work_queue& completions_;
    file_read_job* job_ = nullptr;
    int32_t file_info_state_ = 0;
    file_info info_;
    bool has_content_ = false;
    std::string content_;
};
