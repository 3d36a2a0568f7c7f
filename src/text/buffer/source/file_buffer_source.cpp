// The file source's reads: jobs, the process-wide queue and its reading threads, decoding, line
// endings and the first-line offer.
#include "text/buffer/source/file_buffer_source.h"

#include "core/base/log.h"
#include "core/concurrency/locks.h"
#include "core/concurrency/thread.h"
#include "core/text/line_endings.h"
#include "core/text/utf32_decode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/storage/model/token_storage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

// Turns a file, or text held in memory, into a filled TokenStorage for the buffer. start_reading
// packs what the read needs into a heap job, which runs on a queue thread or, when synchronous, on
// the caller's. The job decodes, normalises and inserts file text block by block; complete() then
// hands the storage over, posted to the completions queue for a queued job. cancel() only sets a
// flag and drops the pointer, and the job is freed later. cancel() must run on the thread that
// runs completions, since complete() uses the source after testing that flag.
constexpr size_t block_bytes = 32768;
constexpr size_t first_line_limit = 1024;
constexpr size_t content_chunk = 32768;
// Reading threads that may run at once.
constexpr int32_t thread_slots = 2;

// Trailing slashes go first, so /a/b/ gives b; a lone / survives the size test and gives an empty
// name.
std::string file_name_of(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

// Counts each break once, as a pair or a lone character, and picks the most frequent kind. With
// two CR LF and one LF, crs is 2, lfs 3 and cr_lf 2, leaving one lone LF and no lone CR; m is 2
// and the result 0.
int32_t detect_line_ending_kind(const char32_t* begin, const char32_t* end) {
    int64_t crs = 0;
    int64_t lfs = 0;
    int64_t lf_cr = 0;
    int64_t cr_lf = 0;
    char32_t previous = 0;
    for (const char32_t* p = begin; p != end; ++p) {
        const char32_t c = *p;
        if (c == U'\r') {
            ++crs;
            if (previous == U'\n') {
                ++lf_cr;
                // Forgetting the CR stops it from pairing again: LF CR LF is one LF CR and a lone
                // LF, not also a CR LF.
                previous = 0;
                continue;
            }
        } else if (c == U'\n') {
            ++lfs;
            if (previous == U'\r') {
                ++cr_lf;
                previous = 0;
                continue;
            }
        }
        previous = c;
    }
    const int64_t pairs = lf_cr + cr_lf;
    const int64_t lone_lfs = lfs - pairs;
    const int64_t lone_crs = crs - pairs;
    // Both totals contain the same pairs, so comparing them compares the lone counts.
    const int64_t majority = lfs < crs ? lone_crs : lone_lfs;
    const int64_t m = std::max({majority, lf_cr, cr_lf});
    if (m <= 0)
        return -1;
    // The order of these tests settles ties: LF wins over CR LF, that over a lone CR, and LF CR
    // comes last.
    if (lone_lfs == m)
        return 2;
    if (cr_lf >= std::max(majority, lf_cr))
        return 0;
    if (lone_crs == m)
        return 3;
    return 1;
}

// One read, with its own copies of the settings. run() touches neither source nor buffer, so both
// may go once the read is cancelled. The atomics are what the source's thread may use during the
// read; the other fields belong to the running thread until complete().
struct file_read_job {
    FileBufferSource* source = nullptr;
    std::string path;
    character_encoding requested = encoding_undefined;
    character_encoding fallback = encoding_windows_1252;
    uint64_t size_limit = 0;
    TextBuffer* buffer = nullptr;
    // Null once the file could not be opened, and reload_done then receives null.
    std::unique_ptr<TokenStorage> storage;
    FileBufferSource::syntax_callback callback;
    work_queue* completions = nullptr;
    std::atomic<bool> cancelled{false};
    std::atomic<uint64_t> bytes_read{0};
    // Stays 0 until the stat, and throughout for in-memory text.
    std::atomic<uint64_t> file_size{0};
    file_info info;
    std::string info_path;
    // 0 not attempted, 1 failed, 2 done.
    int32_t stat_result = 0;
    bool in_memory = false;
    std::string content;
    bool whole_file = false;

    void run(lexer_scratch& scratch);
    void run_content(lexer_scratch& scratch);
    void complete();
    // Offers the first line; false when the read was cancelled meanwhile.
    bool offer_first_line(character_encoding decoded, const char32_t* begin, const char32_t* end);
};

namespace {

// The reading threads and the jobs waiting for them. Threads end when they find no job; they are
// joined when the next one starts and when the program ends.
class file_read_queue {
public:
    // Jobs still waiting are freed without completion. The running threads are joined after the
    // lock is released, because each needs mutex_ in next_or_finish before it can end.
    ~file_read_queue() {
        std::vector<std::pair<uint64_t, thread_handle>> threads;
        {
            mutex_lock hold(mutex_);
            stopping_ = true;
            for (file_read_job* job : waiting_) {
                job->storage.reset();
                delete job;
            }
            waiting_.clear();
            threads = std::move(threads_);
        }
        for (auto& [id, thread] : threads)
            join_thread(thread);
    }

    // Starts a thread for the job while a slot is free; otherwise the job waits until a running
    // thread asks for its next one.
    void add(file_read_job* job) {
        std::vector<thread_handle> ended;
        {
            mutex_lock hold(mutex_);
            if (free_slots_ == 0) {
                waiting_.push_back(job);
                return;
            }
            --free_slots_;
            ended = std::move(ended_);
            ended_.clear();
            const uint64_t id = ++thread_counter_;
            auto* start = new thread_start{job, id};
            // The lock is held from here until the handle is stored, so even a thread that
            // finishes at once finds its own id in threads_.
            result<thread_handle> started = create_thread(&file_read_queue::thread_main, start);
            if (started) {
                threads_.push_back({id, std::move(started.value())});
            } else {
                // The thread never ran, so start is still owned here and the slot is given back.
                delete start;
                ++free_slots_;
                waiting_.push_back(job);
                log_stream() << "unable to start a file reading thread";
            }
        }
        for (thread_handle& thread : ended)
            join_thread(thread);
    }

    void prioritise(file_read_job* job) {
        mutex_lock hold(mutex_);
        auto found = std::find(waiting_.begin(), waiting_.end(), job);
        // A job that is not waiting has already been taken by a thread, and one at the front has
        // nothing to gain.
        if (found == waiting_.end() || found == waiting_.begin())
            return;
        waiting_.erase(found);
        waiting_.push_front(job);
    }

private:
    struct thread_start {
        file_read_job* first;
        uint64_t id;
    };
    static uint32_t thread_main(void* start);
    // The next job, or null after the thread gave its slot back.
    file_read_job* next_or_finish(file_read_job* done, uint64_t id);

    // Guards all the members below.
    mutex mutex_;
    std::deque<file_read_job*> waiting_;
    int32_t free_slots_ = thread_slots;
    std::vector<std::pair<uint64_t, thread_handle>> threads_;
    std::vector<thread_handle> ended_;
    uint64_t thread_counter_ = 0;
    bool stopping_ = false;
};

file_read_queue& read_queue() {
    static file_read_queue queue;
    return queue;
}

uint32_t file_read_queue::thread_main(void* start) {
    set_thread_name("file_read_thread");
    const thread_start begin = *static_cast<thread_start*>(start);
    // thread_main owns the start record, which add() allocated, and needs only the copy from here
    // on.
    delete static_cast<thread_start*>(start);
    // One scratch serves all jobs this thread runs.
    lexer_scratch scratch;
    file_read_queue& queue = read_queue();
    for (file_read_job* job = begin.first; job;) {
        job->run(scratch);
        job = queue.next_or_finish(job, begin.id);
    }
    return 0;
}

file_read_job* file_read_queue::next_or_finish(file_read_job* done, uint64_t id) {
    mutex_lock hold(mutex_);
    // Stopping is tested under the lock that sets it, so no completion is posted after the queue
    // began to end; the job is freed here instead.
    if (stopping_) {
        done->storage.reset();
        delete done;
    } else {
        // The job must not be touched after this post, since complete() may delete it on the other
        // thread at once.
        done->completions->post([done] { done->complete(); });
    }
    if (!waiting_.empty() && !stopping_) {
        file_read_job* next = waiting_.front();
        waiting_.pop_front();
        return next;
    }
    // The slot is returned under the same lock that found no waiting job, so a concurrent add()
    // either queues before that test or sees the free slot.
    ++free_slots_;
    // This thread ends now; the next start (or the end of the program) joins it.
    for (auto it = threads_.begin(); it != threads_.end(); ++it) {
        if (it->first == id) {
            ended_.push_back(std::move(it->second));
            threads_.erase(it);
            break;
        }
    }
    return nullptr;
}

} // namespace

// Runs before the first insert, so the chosen syntax is in place when text arrives. Hexadecimal is
// tested before the size limit, and only kind 2 carries a line; the others pass an empty range.
bool file_read_job::offer_first_line(character_encoding decoded, const char32_t* begin, const char32_t* end) {
    int32_t kind = 2;
    if (decoded == encoding_hexadecimal)
        kind = 1;
    else if (size_limit != 0 && file_size.load() > size_limit)
        kind = 0;
    u32_range line(begin, begin);
    if (kind == 2) {
        // At most the first 1024 characters are searched, so a huge single line is offered cut
        // off. Leading breaks are skipped: two empty lines and then abc offer abc.
        const char32_t* stop = end - begin >= int64_t(first_line_limit + 1) ? begin + first_line_limit : end;
        const char32_t* start = begin;
        while (start != stop && *start == U'\n')
            ++start;
        line = u32_range(start, std::find(start, stop, U'\n'));
    }
    SP<Syntax> syntax = callback(kind, line);
    // Clearing the callback is what limits the offer to one per read, as run() tests it for each
    // block.
    callback = nullptr;
    if (cancelled.load())
        return false;
    if (syntax)
        storage->set_syntax(std::move(syntax));
    return true;
}

// Inserts the text in chunks that end just after a line feed, testing for cancellation between
// them. With a feed at index 32800, the first chunk ends at 32801; without a further feed, it
// takes all the rest.
void file_read_job::run_content(lexer_scratch& scratch) {
    const std::u32string text = utf8_to_utf32(content);
    size_t start = 0;
    while (start < text.size() && !cancelled.load()) {
        size_t end = std::min(text.size(), start + content_chunk);
        if (end < text.size()) {
            // The search starts at the chunk's last character, so a chunk already ending in a feed
            // is not extended.
            const size_t feed = text.find(U'\n', end - 1);
            end = feed == std::u32string::npos ? text.size() : feed + 1;
        }
        storage->insert(storage->size(), u32_range(text.data() + start, text.data() + end), scratch);
        start = end;
    }
    if (text.empty())
        storage->scope_at(0);
}

// Leaves its outcome in the job's fields for complete(), on early returns too; the job is never
// freed here.
void file_read_job::run(lexer_scratch& scratch) {
    if (cancelled.load())
        return;
    if (in_memory) {
        run_content(scratch);
        return;
    }
    if (path.empty())
        return;
    info_path = path;
    if (stat_path(info_path.c_str(), info)) {
        stat_result = 2;
        file_size.store(uint64_t(std::max<int64_t>(info.size, 0)));
    } else {
        stat_result = 1;
        file_size.store(0);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log_stream() << "Unable to open " << path;
        // Dropping the storage tells a failed open apart from an empty file, which keeps its
        // storage.
        storage.reset();
        return;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<char> whole;
    size_t whole_offset = 0;
    if (whole_file) {
        whole.resize(size_t(file_size.load()));
        size_t got = 0;
        while (got < whole.size()) {
            const ssize_t n = ::read(fd, whole.data() + got, whole.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        // Trimmed to what was read, so a file that shrank after its stat leaves no zero bytes at
        // the end.
        whole.resize(got);
        ::close(fd);
    }
    // Gives the loop below one way to read, from memory or from the file. A return of 0 ends the
    // loop, for a read error as for the end of the file.
    auto read_some = [&](char* into, size_t room) -> size_t {
        if (whole_file) {
            const size_t n = std::min(room, whole.size() - whole_offset);
            std::copy_n(whole.data() + whole_offset, n, into);
            whole_offset += n;
            return n;
        }
        for (;;) {
            const ssize_t n = ::read(fd, into, room);
            if (n < 0 && errno == EINTR)
                continue;
            return n < 0 ? 0 : size_t(n);
        }
    };

    block_decoder decoder(requested, fallback);
    // Kept across blocks, so a CR LF split between two of them can still be seen as one break.
    int32_t line_state = line_ending_state_none;
    bool first_block = true;
    auto append = [&](char32_t* begin, char32_t* end) {
        char32_t* kept = normalise_line_endings(begin, end, line_state);
        if (kept != begin)
            storage->insert(storage->size(), u32_range(begin, kept), scratch);
    };
    bool stopped = false;
    while (!cancelled.load()) {
        const size_t n = read_some(decoder.input_space(), std::min(block_bytes, decoder.input_room()));
        if (n == 0)
            break;
        bytes_read.fetch_add(n);
        if (decoder.decode_block(n, false) == decode_fell_back)
            log_stream() << "unable to auto detect encoding for " << path << ", using fallback encoding "
                         << encoding_name(decoder.encoding()).to_string();
        char32_t* begin = const_cast<char32_t*>(decoder.decoded_begin());
        char32_t* end = const_cast<char32_t*>(decoder.decoded_end());
        if (first_block) {
            first_block = false;
            // Detection must precede normalising, which rewrites the block in place and would hide
            // the original breaks. Only the first block decides the kind.
            const int32_t kind = detect_line_ending_kind(begin, end);
            if (kind >= 0)
                storage->line_ending_kind = uint8_t(kind);
            storage->line_ending_unknown = 0;
        }
        char32_t* kept = normalise_line_endings(begin, end, line_state);
        if (callback && !offer_first_line(decoder.encoding(), begin, kept)) {
            stopped = true;
            break;
        }
        if (kept != begin)
            storage->insert(storage->size(), u32_range(begin, kept), scratch);
    }
    if (!stopped && !cancelled.load()) {
        // The final call passes no new bytes and lets the decoder finish what it still holds. A
        // cancelled read skips it and records no encoding.
        decoder.decode_block(0, true);
        append(const_cast<char32_t*>(decoder.decoded_begin()), const_cast<char32_t*>(decoder.decoded_end()));
        const character_encoding used = decoder.encoding();
        storage->encoding = uint32_t(used);
    }
    if (!whole_file)
        ::close(fd);
    if (storage)
        storage->scope_at(0);
}

// Ends the job's life on every path. A cancelled job leaves the source alone, as it may already be
// destroyed.
void file_read_job::complete() {
    if (cancelled.load()) {
        storage.reset();
        delete this;
        return;
    }
    // Without a stat, as for in-memory text, the source keeps the file info it had.
    if (stat_result != 0) {
        source->file_info_state_ = stat_result;
        if (stat_result == 2) {
            source->info_ = info;
            source->info_.path = substring();
        }
    }
    // The source is detached and the job deleted before reload_done, so the buffer may start
    // another read from there; what the call needs is moved to locals first.
    source->job_ = nullptr;
    TextBuffer* target = buffer;
    std::unique_ptr<TokenStorage> filled = std::move(storage);
    delete this;
    target->reload_done(std::move(filled));
}

FileBufferSource::FileBufferSource(std::string path, int32_t encoding, uint64_t size_limit,
                                   work_queue& completions)
    : path_(std::move(path)), name_(file_name_of(path_)), encoding_(encoding), size_limit_(size_limit),
      completions_(completions) {}

FileBufferSource::~FileBufferSource() {
    cancel();
}

// Hands the storage, the callback and any set content over to a new job. In synchronous mode
// reload_done has run by the time this returns.
void FileBufferSource::start_reading(TextBuffer& buffer, std::unique_ptr<TokenStorage> storage) {
    if (job_)
        cancel();
    auto* job = new file_read_job;
    job->source = this;
    job->path = path();
    job->requested = character_encoding(encoding_);
    job->fallback =
        buffer.fallback_encoding > 0 ? character_encoding(buffer.fallback_encoding) : encoding_windows_1252;
    job->size_limit = size_limit_;
    job->buffer = &buffer;
    job->storage = std::move(storage);
    job->callback = std::move(on_first_line);
    // The callback serves a single read; a later one needs it set again.
    on_first_line = nullptr;
    // A separate flag is needed because empty text is valid content. It is cleared below, so the
    // read after this one goes back to the file.
    job->in_memory = has_content_;
    job->content = std::move(content_);
    has_content_ = false;
    content_.clear();
    job->completions = &completions_;
    job_ = job;
    if (synchronous) {
        job->whole_file = true;
        lexer_scratch scratch;
        job->run(scratch);
        job->complete();
        return;
    }
    // Queued last, since a thread may run the job at once and every field must be set by then.
    read_queue().add(job);
}

// The job is not deleted here because a thread may be using it; complete() or the ending queue
// frees it.
void FileBufferSource::cancel() {
    if (!job_)
        return;
    job_->cancelled.store(true);
    job_ = nullptr;
}

// 65536 bytes read of 262144 give 0.25. With no read, or before its stat, the result is 0.
float FileBufferSource::progress() const {
    const uint64_t size = job_ ? job_->file_size.load() : 0;
    if (size == 0)
        return 0.0f;
    return float(double(job_->bytes_read.load()) / double(size));
}

void FileBufferSource::prioritise() {
    if (job_)
        read_queue().prioritise(job_);
}

// A failed stat changes only the state; info_ keeps its earlier values.
void FileBufferSource::set_file_info(bool ok, const file_info& info) {
    if (!ok) {
        file_info_state_ = 1;
        log_stream() << "unable to reset file info";
        return;
    }
    file_info_state_ = 2;
    info_ = info;
    info_.path = substring();
}

std::unique_ptr<FileOutStream> FileBufferSource::open_output(int32_t flags) const {
    return std::make_unique<FileOutStream>(path_, flags);
}

void FileBufferSource::set_content(std::string utf8) {
    has_content_ = true;
    content_ = std::move(utf8);
}
