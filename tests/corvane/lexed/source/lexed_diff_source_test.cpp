// The lexed diff source over repositories git made: how each side is read (work tree through its
// clean filter, absent sides, large-file objects, size limits), images and binary files, merges and
// blobs, and requests cancelled while queued or after lexing.
#include "corvane/lexed/source/lexed_diff_source.h"
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/lexed/text/lex_lines.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/source/source_test_support.h"
#include "support/run_command.h"

#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

using lexed_test::dump_file;
using lexed_test::plain_environment;
using test_support::git_repository;
using test_support::pump_until;
using test_support::source_harness;

// Sends requests to a lexed_diff_source over repositories made by git and checks what comes back.
// Requests return at once; their results arrive through a callback when the harness's runner is
// pumped, so a test asks, pumps until a flag or pointer is set and then looks.
// lexed_source_fixture ties repository, harness and source together, and its diff hides the
// waiting. A test prepares its files and commits before it makes the fixture, which scans the
// repository when built. This default id is passed for a side that does not exist.
const ostrel::object_id no_side{};

// The source is given the harness's delivery, its repository source and the address of the
// environment, so it is made after them and released before them.
struct lexed_source_fixture {
    explicit lexed_source_fixture(const git_repository& repository) : harness(repository) {
        harness.rescan();
        source = std::make_unique<lexed_diff_source>(harness.delivery, harness.source.get(), &environment);
    }
    ~lexed_source_fixture() { source.reset(); }

    // Makes the asynchronous request look like a plain call: it pumps the runner until the
    // callback has moved the result out. If none comes the check fails with the path, and a
    // default file_diff is returned.
    file_diff diff(const std::string& path, const ostrel::object_id& old_id, const ostrel::object_id& new_id,
                   ostrel::size_limit limit = ostrel::size_limit::automatic_diff) {
        bool delivered = false;
        file_diff result;
        source->request_diff(path, old_id, encoding_utf8, new_id, encoding_utf8,
                             ostrel::newline_normalisation::none, false, 0, 0, false, limit,
                             [&](file_diff got) {
                                 result = std::move(got);
                                 delivered = true;
                             });
        EXPECT_TRUE(pump_until(harness.runner, [&] { return delivered; })) << path;
        return result;
    }

    plain_environment environment;
    source_harness harness;
    std::unique_ptr<lexed_diff_source> source;
};

// A result of another kind, or one without text, gives a marker string, so a test fails on a
// readable comparison instead of following a null pointer.
std::string new_text_of(const file_diff& result) {
    if (result.kind != file_diff::lexed || !result.diff || !result.diff->new_side.text)
        return "<not lexed>";
    return dump_file(result.diff->new_side);
}

TEST(lexed_diff_source, reads_the_work_tree_through_its_clean_filter_and_absent_sides_as_empty) {
    git_repository repository;
    repository.write(".gitattributes", "*.up filter=upper\n");
    // The filter writes capitals, so the expected text shows whether the file was read through it
    // or straight from the disk.
    repository.git({"config", "filter.upper.clean", "tr a-z A-Z"});
    repository.write("f.up", "abc\ndef\n");
    lexed_source_fixture fixture(repository);
    const file_diff added = fixture.diff("f.up", no_side, working_directory_id());
    ASSERT_EQ(added.kind, file_diff::lexed);
    EXPECT_EQ(new_text_of(added), "ABC\\n\nDEF\\n\n");
    const lexed_diff& diff = *added.diff;
    EXPECT_EQ(diff.old_side.byte_size, 0u);
    EXPECT_EQ(diff.inserted_line_count, 2u);
    EXPECT_EQ(diff.deleted_line_count, 0u);
    ASSERT_EQ(diff.inline_blocks.size(), 1u);
    // The closing pair: the old side's line feed was added to an empty text.
    EXPECT_EQ(diff.inline_blocks[0].old_line_numbers, (std::vector<int32_t>{-1, -1, -1}));
    // The two lines have the numbers 0 and 1; the 2 belongs to the empty line after the final line
    // feed.
    EXPECT_EQ(diff.inline_blocks[0].new_line_numbers, (std::vector<int32_t>{0, 1, 2}));
}

// A work-tree file is read however deep it lies. One that cannot be read is told as such: shown
// as empty it would read as the deletion of the whole file, and a hunk staged from that diff
// would write the empty file into the index. A file gone since the scan is a deletion.
TEST(lexed_diff_source, reads_deep_work_tree_files_and_never_shows_a_failed_read_as_empty) {
    git_repository repository;
    // Sixteen folders of 250-character names: with the repository's own path, past PATH_MAX.
    std::string deep;
    // Each name is 2 digits and 248 letters, below the usual limit of 255 for one name. Sixteen of
    // them with 15 slashes make 4015 characters, and the slash and the file name add 65: the
    // relative path of 4080 still fits where the full one does not.
    for (int i = 0; i < 16; ++i)
        deep += (i ? "/" : "") + std::to_string(10 + i) + std::string(248, 'd');
    const std::string deep_file = deep + "/" + std::string(60, 'f') + ".txt";
    // Runs in the repository's folder, so the deep file can be made by its relative path.
    const auto shell = [&](const std::string& script) {
        const test_support::command_output run =
            test_support::run_command({"bash", "-c", script}, repository.path());
        ASSERT_EQ(run.exit_code, 0) << run.err;
    };
    shell("mkdir -p '" + deep + "' && printf 'one\\ntwo\\n' > '" + deep_file + "'");
    repository.write("fifo.txt", "was a file\n");
    repository.write("gone.txt", "soon gone\n");
    repository.commit_all("base");
    // The deep file gains a line, one file is replaced by a named pipe, which exists but has no
    // file content to read, and one is removed.
    shell("printf 'one\\ntwo\\nthree\\n' > '" + deep_file + "' && rm fifo.txt gone.txt && mkfifo fifo.txt");
    // Guards the premise: with a shorter path the test would pass without reaching the deep case.
    ASSERT_GT(repository.path().size() + 1 + deep_file.size(), size_t(PATH_MAX));
    lexed_source_fixture fixture(repository);
    // A colon before the path names the entry in the index. The 40 hex digits are cut out because
    // git ends its output with a line feed.
    const auto index_id = [&](const std::string& path) {
        const std::string hex = repository.git({"rev-parse", ":" + path}).substr(0, 40);
        return ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
    };

    const file_diff edited = fixture.diff(deep_file, index_id(deep_file), working_directory_id());
    ASSERT_EQ(edited.kind, file_diff::lexed);
    EXPECT_EQ(edited.diff->limit_state, diff_limit_none);
    // The three lines take 4, 4 and 6 bytes, so the whole file was read.
    EXPECT_EQ(edited.diff->new_side.byte_size, 14u);
    EXPECT_EQ(edited.diff->inserted_line_count, 1u);
    EXPECT_EQ(edited.diff->deleted_line_count, 0u);

    const file_diff unreadable = fixture.diff("fifo.txt", index_id("fifo.txt"), working_directory_id());
    ASSERT_EQ(unreadable.kind, file_diff::lexed);
    // The state tells this case from the removed file below, which has no limit state and one
    // deleted line.
    EXPECT_EQ(unreadable.diff->limit_state, diff_limit_unreadable);
    EXPECT_FALSE(unreadable.diff->new_side.text);
    // Without hunks there is nothing that could be staged from this diff.
    EXPECT_TRUE(unreadable.diff->hunks.empty());

    const file_diff deleted = fixture.diff("gone.txt", index_id("gone.txt"), working_directory_id());
    EXPECT_EQ(deleted.diff->limit_state, diff_limit_none);
    EXPECT_EQ(deleted.diff->deleted_line_count, 1u);
}

TEST(lexed_diff_source, large_file_pointers_show_the_stored_file_when_it_is_there) {
    git_repository repository;
    const std::string name(64, 'a');
    // A pointer file names the stored object by its hash and gives its size; 7 is the length of
    // the "stored" line written further down.
    const std::string pointer =
        "version https://git-lfs.github.com/spec/v1\noid sha256:" + name + "\nsize 7\n";
    repository.write("big.bin.txt", pointer);
    repository.commit_all("pointer");
    const ostrel::object_id blob = test_support::id_of(repository, "HEAD:big.bin.txt");
    {
        // The scope ends the first fixture before the object is written. As long as it is absent,
        // the pointer's own text is what the diff shows.
        lexed_source_fixture fixture(repository);
        EXPECT_EQ(new_text_of(fixture.diff("big.bin.txt", no_side, blob)), dump_file([&] {
                      lexed_file file;
                      lex_lines(pointer, encoding_utf8, decoded_line_endings::kept, pointer.size(),
                                fixture.environment.syntax, file);
                      return file;
                  }()));
    }
    // The object's folders are named after the first two pairs of digits of its name, here aa and
    // aa.
    test_support::write_file(repository / (".git/lfs/objects/aa/aa/" + name), "stored\n");
    // A new fixture, so the second read starts without anything the first one may have kept.
    lexed_source_fixture fixture(repository);
    EXPECT_EQ(new_text_of(fixture.diff("big.bin.txt", no_side, blob)), "stored\\n\n");
}

TEST(lexed_diff_source, size_limits_images_and_binary_files) {
    git_repository repository;
    // 20 MiB of nothing: over the automatic limit, under the explicit one (and then binary).
    {
        const std::string path = repository / "sparse.txt";
        test_support::write_file(path, "");
        // Extends the empty file to 20971520 bytes that read as zeros, with next to nothing
        // written to the disk.
        ASSERT_EQ(truncate(path.c_str(), 20 << 20), 0);
    }
    repository.write("A.PPM", "P3\n1 1\n255\n0 0 0\n");
    // P6 is the binary form of the format and P3 the one written in digits. The names have the
    // same extension, so the content decides: P3 is diffed as text, P6 shown as an image.
    repository.write("B.PPM", "P6\n1 1\n255\n\x01\x02\x03");
    repository.write("a.png", "not really a png\n");
    // The two NUL files differ in where the byte lies: at offset 50 the file counts as binary, at
    // offset 9000 it no longer does, so the search covers just the beginning of a file.
    std::string nul_early(100, 'x');
    nul_early[50] = '\0';
    repository.write("nul.txt", nul_early + std::string(9000, 'y'));
    std::string nul_late(9000, 'y');
    nul_late += '\0';
    repository.write("late.txt", nul_late);
    lexed_source_fixture fixture(repository);
    const ostrel::object_id work_tree = working_directory_id();

    const file_diff limited = fixture.diff("sparse.txt", no_side, work_tree);
    ASSERT_EQ(limited.kind, file_diff::lexed);
    EXPECT_EQ(limited.diff->limit_state, diff_limit_automatic);
    // Above the limit the diff still arrives as a lexed one, but its new side has no text.
    EXPECT_FALSE(limited.diff->new_side.text);
    const file_diff allowed = fixture.diff("sparse.txt", no_side, work_tree, ostrel::size_limit::diff);
    EXPECT_EQ(allowed.diff->limit_state, diff_limit_none);
    // The higher limit lets the file be read, and its zero bytes then make it binary.
    EXPECT_TRUE(allowed.diff->binary);
    EXPECT_TRUE(allowed.diff->has_changes);

    EXPECT_EQ(fixture.diff("A.PPM", no_side, work_tree).kind, file_diff::lexed);
    EXPECT_EQ(fixture.diff("B.PPM", no_side, work_tree).kind, file_diff::image);
    const file_diff broken_png = fixture.diff("a.png", no_side, work_tree);
    ASSERT_EQ(broken_png.kind, file_diff::image);
    // The file is still treated as an image although it cannot be decoded. A width of 0 marks the
    // side without a picture, and the sides still count as different.
    EXPECT_EQ(broken_png.images->new_width, 0u);
    EXPECT_TRUE(broken_png.images->differs);

    const file_diff binary = fixture.diff("nul.txt", no_side, work_tree);
    EXPECT_TRUE(binary.diff->binary);
    EXPECT_TRUE(binary.diff->inline_blocks.empty());
    EXPECT_FALSE(fixture.diff("late.txt", no_side, work_tree).diff->binary);
}

// Writes a picture with a fixed pattern through libpng's simplified interface. It uses ASSERT and
// therefore returns nothing; a failure ends this function, not the test that called it.
void write_png(const std::string& path, uint32_t width, uint32_t height, bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // The size macro reads width, height and format from the image, so they must be set first: 3
    // by 2 in RGB needs 18 bytes, 4 by 5 in RGBA 80.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37 + 11);
    // The zero before the null colour map is the row stride and means rows packed without gaps, as
    // the buffer is laid out.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

TEST(lexed_diff_source, two_pngs_decode_on_both_sides) {
    git_repository repository;
    write_png(repository / "picture.png", 3, 2, false);
    repository.commit_all("picture");
    // Overwrites the committed picture in the work tree, so the old side comes from a blob and the
    // new one from the disk.
    write_png(repository / "picture.png", 4, 5, true);
    lexed_source_fixture fixture(repository);
    const file_diff result = fixture.diff("picture.png", test_support::id_of(repository, "HEAD:picture.png"),
                                          working_directory_id());
    ASSERT_EQ(result.kind, file_diff::image);
    const image_diff& images = *result.images;
    EXPECT_EQ(images.old_width, 3u);
    EXPECT_EQ(images.old_height, 2u);
    EXPECT_EQ(images.new_width, 4u);
    EXPECT_EQ(images.new_height, 5u);
    EXPECT_FALSE(images.old_has_alpha);
    EXPECT_TRUE(images.new_has_alpha);
    // One element per pixel, 3 times 2 and 4 times 5, with or without an alpha channel.
    EXPECT_EQ(images.old_pixels->size(), 6u);
    EXPECT_EQ(images.new_pixels->size(), 20u);
    EXPECT_TRUE(images.differs);
}

TEST(lexed_diff_source, merges_and_blobs) {
    git_repository repository;
    repository.write("m.txt", "a\r\nb\r\nc\r\n");
    repository.commit_all("base");
    const ostrel::object_id base = test_support::id_of(repository, "HEAD:m.txt");
    // With -w the text is stored as a blob and its id printed, so both sides exist as objects
    // without a commit or an index entry. The cut to 40 removes the line feed after the id.
    const std::string ours_hex =
        repository.git({"hash-object", "-w", "--stdin"}, "a\r\nB\r\nc\r\n").substr(0, 40);
    const std::string theirs_hex =
        repository.git({"hash-object", "-w", "--stdin"}, "a\r\nb\r\nc\r\nd\r\n").substr(0, 40);
    lexed_source_fixture fixture(repository);

    std::shared_ptr<lexed_merge> merge;
    fixture.source->request_merge("m.txt", base,
                                  ostrel::object_id_from_hex(ours_hex.data(), ours_hex.data() + 40),
                                  ostrel::object_id_from_hex(theirs_hex.data(), theirs_hex.data() + 40),
                                  [&](std::shared_ptr<lexed_merge> got) { merge = std::move(got); });
    ASSERT_TRUE(pump_until(fixture.harness.runner, [&] { return merge != nullptr; }));
    EXPECT_EQ(merge->ours.newline_mode, decoded_line_endings::normalised);
    // Takes the changed line from ours and the added last line from theirs.
    EXPECT_EQ(dump_file(merge->merged), "a\\n\nB\\n\nc\\n\nd\\n\n");
    EXPECT_NE(dump_file(merge->ours).find("B=diff.inserted.merge-left"), std::string::npos)
        << dump_file(merge->ours);
    EXPECT_NE(dump_file(merge->theirs).find("d\\n=diff.inserted.merge-right"), std::string::npos)
        << dump_file(merge->theirs);

    std::shared_ptr<lexed_file> blob;
    // Unlike the merge request, which takes blob ids, this one takes a commit and finds the path
    // in it.
    fixture.source->request_blob("m.txt", test_support::id_of(repository, "HEAD"),
                                 [&](std::shared_ptr<lexed_file> got) { blob = std::move(got); });
    ASSERT_TRUE(pump_until(fixture.harness.runner, [&] { return blob != nullptr; }));
    EXPECT_EQ(dump_file(*blob), "a\\n\nb\\n\nc\\n\n");
    EXPECT_EQ(blob->newline_mode, decoded_line_endings::normalised);
}

// A loose blob whose header declares 1.2 GB: the read refuses it for its size before inflating
// anything, so a few bytes stand for a file over the object limit.
std::string commit_oversized_blob(const git_repository& repository, const std::string& path) {
    const std::string raw = std::string("blob 1200000000") + '\0' + "x";
    // compressBound gives the largest size the output can need. compress then puts the real length
    // into size, and the string is cut to it, so no padding follows the stream.
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    packed.resize(size);
    // A made-up name, not a hash of the content. Git keeps a loose object in a folder named after
    // its first two digits, with the other 38 as the file name.
    const std::string hex(40, '7');
    std::filesystem::create_directories(repository / ".git/objects/77");
    test_support::write_file(repository / (".git/objects/77/" + hex.substr(2)), packed);
    // The --missing option lets mktree accept the entry without checking that its object is there.
    const std::string tree =
        repository.git({"mktree", "--missing"}, "100644 blob " + hex + "\t" + path + "\n").substr(0, 40);
    // The commit has no parent, and HEAD is moved by update-ref, so no step checks the file out or
    // has to read the blob.
    const std::string commit = repository.git({"commit-tree", tree, "-m", "oversized"}).substr(0, 40);
    repository.git({"update-ref", "HEAD", commit});
    return commit;
}

// The file view's text of a file the read refuses: empty, with the read's reason for the view to
// show in its place; a readable file has none.
TEST(lexed_diff_source, a_blob_that_cannot_be_read_carries_the_reason) {
    git_repository repository;
    repository.write("small.txt", "small\n");
    repository.commit_all("small");
    // Taken before HEAD moves to the oversized commit, whose tree does not hold small.txt.
    const ostrel::object_id small_commit = test_support::id_of(repository, "HEAD");
    const std::string hex = commit_oversized_blob(repository, "big.bin");
    lexed_source_fixture fixture(repository);
    const auto blob_of = [&](const std::string& path, const ostrel::object_id& commit) {
        std::shared_ptr<lexed_file> blob;
        fixture.source->request_blob(path, commit,
                                     [&](std::shared_ptr<lexed_file> got) { blob = std::move(got); });
        EXPECT_TRUE(pump_until(fixture.harness.runner, [&] { return blob != nullptr; }));
        return blob;
    };
    // The id ends in the 40th digit of the string, which outlives the call.
    const std::shared_ptr<lexed_file> big =
        blob_of("big.bin", ostrel::object_id_from_hex(hex.data(), hex.data() + 40));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->read_failure, ostrel::object_size_limit_message);
    EXPECT_TRUE(big->over_size_limit);
    // The size the header declares is not passed on; a refused file counts as empty.
    EXPECT_EQ(big->byte_size, 0u);
    const std::shared_ptr<lexed_file> small = blob_of("small.txt", small_commit);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->read_failure, "");
    EXPECT_FALSE(small->over_size_limit);
}

TEST(lexed_diff_source, cancelled_requests_never_call_back) {
    git_repository repository;
    repository.write("f.txt", "text\n");
    lexed_source_fixture fixture(repository);
    const ostrel::object_id work_tree = working_directory_id();
    // The callbacks write to these through references, so they must outlive the fixture's last
    // pumping below.
    bool first = false, queued = false, lexed = false;
    auto request = [&](bool& flag) {
        return fixture.source->request_diff(
            "f.txt", no_side, encoding_utf8, work_tree, encoding_utf8, ostrel::newline_normalisation::none,
            false, 0, 0, false, ostrel::size_limit::automatic_diff, [&flag](file_diff) { flag = true; });
    };
    {
        // The first request waits for the syntax's lock inside the lexing, so the second is still
        // queued when it is cancelled.
        std::unique_lock<std::mutex> hold(fixture.environment.syntax->lock());
        request(first);
        request(queued)->cancel();
    }
    // Pumped only after the lock is released: before that the lexing cannot finish.
    ASSERT_TRUE(pump_until(fixture.harness.runner, [&] { return first; }));

    // Lexed and posted for delivery, but cancelled before the delivery runs.
    lexed_diff_source::operation* late = request(lexed);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Watches the delivery queue without pumping, because running the loop would deliver the
    // result and leave nothing to cancel. The deadline keeps a lost request from hanging the test.
    while (fixture.harness.delivery.size() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(fixture.harness.delivery.size(), 0u);
    late->cancel();
    // Gives the posted delivery its chance to run, so a cancel that came to nothing would set the
    // flag here.
    fixture.harness.runner.run_until_idle();
    // The source goes while the runner still exists, and the second run shows that nothing left in
    // the queue calls back after it.
    fixture.source.reset();
    fixture.harness.runner.run_until_idle();
    EXPECT_FALSE(queued);
    EXPECT_FALSE(lexed);
}

} // namespace
