// Reading files through the file source: encodings against iconv, line endings, the first-line
// offer, empty and missing files, and a read cancelled by the next one.
#include "core/concurrency/queue_runner.h"
#include "support/delivery_pump.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "text/buffer/source/file_buffer_source.h"
#include "text/buffer/support/buffer_fixture.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

namespace {

using test_support::write_file;

// The bytes of a UTF-8 text in another encoding, as glibc's iconv writes them.
std::string iconv_bytes(const std::string& utf8, const char* encoding) {
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // iconv_open reports failure with the value -1 cast to iconv_t, not with a null pointer.
    EXPECT_NE(cd, iconv_t(-1)) << encoding;
    // Four output bytes for each input byte, plus a few spare, is ample room for the encodings
    // used here, so a single iconv call is enough.
    std::string out(utf8.size() * 4 + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* to = out.data();
    size_t out_left = out.size();
    iconv(cd, &in, &in_left, &to, &out_left);
    iconv_close(cd);
    // iconv lowers out_left by what it writes, so the difference is the length really used.
    out.resize(out.size() - out_left);
    return out;
}

// Gives each test a buffer, a temporary directory and a completion queue that runs only when the
// test drives it. A read therefore never changes the buffer behind the test's back.
class file_source : public ::testing::Test {
protected:
    // Reads path into a fresh storage of the buffer and waits for the completion; the buffer's text
    // afterwards, or "(none)" when no storage arrived.
    std::u32string load(FileBufferSource& source) {
        bool done = false;
        f.buffer->add_load_callback(this, [&] { done = true; });
        source.start_reading(*f.buffer, std::make_unique<TokenStorage>(f.syntax));
        // The load callback is awaited even for a file that cannot be opened, so the wait ends on
        // failure too, and the unchanged text is returned.
        EXPECT_TRUE(test_support::pump_until(runner, [&] { return done; }));
        return f.text();
    }
    // Writes the bytes and returns the path. Using a name again replaces the earlier contents.
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir / name;
        write_file(path, bytes);
        return path;
    }

    test_support::temp_dir dir;
    buffer_fixture f;
    // Declared before the runner, which is constructed from it.
    work_queue completions;
    manual_queue_runner runner{completions};
};

TEST_F(file_source, encodings_are_detected_as_iconv_wrote_them) {
    // The literal is split because a hex escape takes in all hex digits that follow, and the e
    // after \x9F would become part of it.
    const std::string text = "Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC 1\n";
    struct case_ {
        const char* name;
        std::string bytes;
        uint32_t encoding;
    };
    // The UTF-16 rows convert the mark together with the text, since iconv adds none when the byte
    // order is named in the encoding.
    const case_ cases[] = {
        {"UTF-8 without a mark", text, 38},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, 39},
        {"UTF-16 LE with a mark", iconv_bytes("\xEF\xBB\xBF" + text, "UTF-16LE"), 37},
        {"UTF-16 BE with a mark", iconv_bytes("\xEF\xBB\xBF" + text, "UTF-16BE"), 35},
    };
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing 0 as the encoding leaves the choice to detection.
        FileBufferSource source(file("f.txt", c.bytes), 0, 0, completions);
        // The expected text has no mark in any of the cases, so a mark found in the file must not
        // reach the buffer.
        EXPECT_EQ(load(source), utf8_to_utf32(text));
        EXPECT_EQ(f.buffer->storage().encoding, c.encoding);
        EXPECT_EQ(source.file_info_state(), 2);
        // The size is that of the file in bytes, mark included, and not the number of decoded
        // characters.
        EXPECT_EQ(source.info().size, int64_t(c.bytes.size()));
    }

    test_support::log_capture log;
    // In Windows 1252 the first accented letter is the single byte 0xFC, which cannot occur in
    // UTF-8, so detection has to give up on that encoding.
    const std::string path = file("cp.txt", iconv_bytes(text, "WINDOWS-1252"));
    FileBufferSource fallback(path, 0, 0, completions);
    EXPECT_EQ(load(fallback), utf8_to_utf32(text)) << "invalid UTF-8 is read again as Windows 1252";
    EXPECT_EQ(f.buffer->storage().encoding, 25u);
    EXPECT_TRUE(log.contains("unable to auto detect encoding for " + path +
                             ", using fallback encoding Western (Windows 1252)"));

    // The first seven bytes are the word alone and stop before the euro sign, which ISO-8859-1
    // cannot represent. The encoding is requested here, so it is used without detection.
    FileBufferSource requested(file("latin.txt", iconv_bytes(text.substr(0, 7), "ISO-8859-1")), 1, 0,
                               completions);
    EXPECT_EQ(load(requested), utf8_to_utf32(text.substr(0, 7)));
    EXPECT_EQ(f.buffer->storage().encoding, 1u);
}

TEST_F(file_source, line_endings_follow_the_majority_and_become_line_feeds) {
    struct case_ {
        const char* text;
        int32_t kind;
    };
    // A pair counts as one ending, in either order. Three CR LF against five LF gives 2, and so
    // does a tie of one each. Text without a break gives -1.
    const case_ table[] = {
        {"a\r\nb\r\n", 0},
        {"a\nb\n", 2},
        {"a\rb\r", 3},
        {"a\n\rb\n\r", 1},
        {"1\r\n2\r\n3\r\n4\n5\n6\n7\n8\n", 2},
        {"a\r\nb\n", 2},
        {"no break", -1},
        {"", -1},
    };
    for (const case_& c : table) {
        const std::u32string text = utf8_to_utf32(c.text);
        EXPECT_EQ(detect_line_ending_kind(text.data(), text.data() + text.size()), c.kind) << c.text;
    }
    FileBufferSource windows(file("w.txt", "one\r\ntwo\r\n"), 0, 0, completions);
    EXPECT_EQ(load(windows), U"one\ntwo\n");
    // The kind found in the file is kept on the storage although the text now holds only line
    // feeds.
    EXPECT_EQ(f.buffer->storage().line_ending_kind, 0);
    EXPECT_EQ(f.buffer->storage().line_ending_unknown, 0);
}

TEST_F(file_source, the_first_line_is_offered_once_before_any_text) {
    struct offer {
        int32_t kind = -1;
        std::u32string line;
        int calls = 0;
    };
    // Loads the bytes with a handler that records what it is offered. The record starts with kind
    // -1, so a handler that never ran can be told from one that was given kind 0.
    auto offered = [&](const std::string& bytes, uint64_t limit) {
        auto seen = std::make_shared<offer>();
        FileBufferSource source(file("first.txt", bytes), 0, limit, completions);
        source.on_first_line = [seen](int32_t kind, u32_range line) {
            seen->kind = kind;
            seen->line.assign(line.begin, line.end);
            ++seen->calls;
            // An empty pointer chooses no syntax, so the load goes on with the one it has.
            return SP<Syntax>();
        };
        load(source);
        return *seen;
    };
    // Blank lines at the start are passed over, and the offered line comes without its line feed.
    const offer shell = offered("\n\n#!/bin/sh\nexit\n", 0);
    EXPECT_EQ(shell.kind, 2);
    EXPECT_EQ(shell.line, U"#!/bin/sh");
    EXPECT_EQ(shell.calls, 1);
    // The offered line is cut at 1024 characters, however long the real one is.
    const offer long_line = offered(std::string(5000, 'x'), 0);
    EXPECT_EQ(long_line.line.size(), 1024u);
    // 2000 bytes exceed the limit of 1000 passed here. The handler still runs, but with kind 0 and
    // no text.
    const offer big = offered(std::string(2000, 'y'), 1000);
    EXPECT_EQ(big.kind, 0);
    EXPECT_TRUE(big.line.empty());
    const offer many_blocks = offered(std::string(100000, 'z') + "\n", 0);
    EXPECT_EQ(many_blocks.calls, 1) << "one offer for a file of several blocks";
    EXPECT_EQ(f.buffer->size(), 100001);
}

TEST_F(file_source, empty_and_missing_files) {
    bool offered = false;
    // Detection has nothing to work on in an empty file, so the encoding asked for is the one that
    // must be stored.
    FileBufferSource empty(file("empty.txt", ""), 36, 0, completions);
    empty.on_first_line = [&](int32_t, u32_range) {
        offered = true;
        return SP<Syntax>();
    };
    EXPECT_EQ(load(empty), U"");
    EXPECT_FALSE(offered) << "no block, no offer";
    EXPECT_EQ(f.buffer->storage().line_ending_unknown, 1);
    EXPECT_EQ(f.buffer->storage().encoding, 36u) << "the requested encoding";

    // Text is put in first, so a failed load that cleared or replaced the buffer would show.
    f.insert(0, U"kept");
    test_support::log_capture log;
    const std::string missing = dir / "missing.txt";
    FileBufferSource gone(missing, 0, 0, completions);
    EXPECT_EQ(load(gone), U"kept") << "no storage reaches the buffer";
    EXPECT_TRUE(log.contains("Unable to open " + missing));
    // 1 is the state after a failure, 2 the state once information is available.
    EXPECT_EQ(gone.file_info_state(), 1);
    EXPECT_EQ(gone.progress(), 0.0f) << "no read, no progress";

    // File information can also be supplied from outside. A false first argument reports that it
    // could not be obtained, which is logged.
    gone.set_file_info(false, file_info{});
    EXPECT_TRUE(log.contains("unable to reset file info"));
    file_info info;
    info.path = substring("/elsewhere");
    info.size = 12;
    // Successful information replaces the failed state and brings in the size, though the source
    // never read the file.
    gone.set_file_info(true, info);
    EXPECT_EQ(gone.file_info_state(), 2);
    EXPECT_EQ(gone.info().size, 12);
    EXPECT_TRUE(gone.info().path.empty()) << "the path part is not kept";
}

TEST_F(file_source, a_read_started_again_cancels_the_first) {
    // The large file gives the second start a chance to arrive while the first job is still
    // reading.
    FileBufferSource source(file("a.txt", std::string(300000, 'a')), 0, 0, completions);
    int loads = 0;
    f.buffer->add_load_callback(this, [&] { ++loads; });
    source.start_reading(*f.buffer, std::make_unique<TokenStorage>(f.syntax));
    // Nothing runs the completion queue between the two starts, so the first result cannot reach
    // the buffer before the second read is requested, however fast the first one finishes.
    write_file(dir / "a.txt", "second\n");
    source.start_reading(*f.buffer, std::make_unique<TokenStorage>(f.syntax));
    // Both jobs end in a completion; the first one's only frees its storage.
    size_t completed = 0;
    // The deadline turns a lost completion into a failed count below instead of a test that hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (completed < 2 && std::chrono::steady_clock::now() < deadline) {
        // Adds up the completions run in each pass, because the two may arrive in different
        // passes.
        completed += runner.run_until_idle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(completed, 2u);
    EXPECT_EQ(f.text(), U"second\n");
    // Two completions ran but only one was a load, so the cancelled read does not notify the
    // buffer's callbacks.
    EXPECT_EQ(loads, 1);
}

TEST_F(file_source, more_reads_than_threads_wait_in_the_queue_and_all_arrive) {
    constexpr int count = 6;
    // Created at full size, so no later growth moves a buffer while reads are under way.
    std::vector<buffer_fixture> buffers(count);
    std::vector<std::unique_ptr<FileBufferSource>> sources;
    int loaded = 0;
    for (int i = 0; i < count; ++i) {
        // Each file has its own length and its own letter, so text delivered to the wrong buffer
        // would be noticed.
        const std::string text = std::string(size_t(50000 + i), char('a' + i)) + "\n";
        sources.push_back(
            std::make_unique<FileBufferSource>(file("q" + std::to_string(i), text), 0, 0, completions));
        buffers[size_t(i)].buffer->add_load_callback(this, [&] { ++loaded; });
    }
    for (int i = 0; i < count; ++i)
        sources[size_t(i)]->start_reading(*buffers[size_t(i)].buffer,
                                          std::make_unique<TokenStorage>(buffers[size_t(i)].syntax));
    // Moving the last source forward must not lose any of the others. The test checks that all
    // arrive, not in which order.
    sources.back()->prioritise();
    EXPECT_TRUE(test_support::pump_until(runner, [&] { return loaded == count; }));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(buffers[size_t(i)].buffer->size(), 50001 + i);
        EXPECT_EQ(buffers[size_t(i)].buffer->char_at(0), char32_t('a' + i));
    }
}

TEST_F(file_source, content_in_memory_goes_in_chunks_ending_after_line_feeds) {
    std::string content;
    // 700 lines of 100 bytes make 70000 characters, the size expected below.
    for (int i = 0; i < 700; ++i)
        content += std::string(99, 'c') + "\n";
    FileBufferSource source("", 0, 0, completions);
    // The content and the synchronous flag are both set before start_reading, which does all the
    // work before it returns.
    source.set_content(content);
    source.synchronous = true;
    bool done = false;
    f.buffer->add_load_callback(this, [&] { done = true; });
    source.start_reading(*f.buffer, std::make_unique<TokenStorage>(f.syntax));
    EXPECT_TRUE(done) << "a synchronous source completes before start_reading returns";
    EXPECT_EQ(f.buffer->size(), 70000);
    EXPECT_EQ(source.name(), "");
    // The slash at the end is ignored, so the name is still the last part of the path.
    FileBufferSource named("/a/b/name.txt/", 0, 0, completions);
    EXPECT_EQ(named.name(), "name.txt");
}

} // namespace
