// The update download against a loopback HTTPS server: patch, full package and every failure.
#include "corvane/self_update/download_update.h"

#include "corvane/self_update/pack.h"
#include "support/temp_dir.h"
#include "support/test_signing.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

using update_test::test_file;
using update_test::xz_compress;

// Adds the files in the order given, flags included, and returns a copy, because the bytes belong
// to the builder, which goes away on return.
std::string package_of(const std::vector<test_file>& files) {
    pack_builder b;
    for (const test_file& f : files)
        b.add_file(f.name, f.content.data(), f.content.size(), f.flags);
    return std::string(b.bytes());
}

// Uses lstat, so a dangling symbolic link still counts as existing.
bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// One download against a server and folders of its own.
struct download_run {
    update_test::tls_test_server server;
    test_support::temp_dir dir;
    // Both folders are built from dir, so dir has to be declared before them.
    std::string install = dir / "install";
    std::string update = dir / "update";
    // The installed build and the one the manifest describes.
    std::vector<test_file> installed = {{"corvane", "old program"}, {"lib/data", "shared data"}};
    // lib/data is the same in both builds, so a patch needs no entry for it; corvane grows from 11
    // to 12 bytes.
    std::vector<test_file> latest = {{"corvane", "new program!"}, {"lib/data", "shared data"}};

    work_queue queue;
    std::vector<double> progress;
    std::vector<std::string> statuses;
    // Empty until the done callback has run; finish() polls it.
    std::optional<result<void>> outcome;
    // Valid between start() and the done callback, which sets it back to null.
    download_update_operation* operation = nullptr;

    download_run() {
        for (const test_file& f : installed)
            test_support::write_file(install + "/" + f.name, f.content);
        // A leftover that the tests expect to be gone after the run; writing it also makes sure
        // the update folder exists beforehand.
        test_support::write_file(update + "/stale", "left from before");
    }

    // A delay holds the reply back, which gives the cancel test a window to act in.
    void serve_manifest(const std::string& manifest, int delay_ms = 0) {
        server.route("/m.json.xz", {200, xz_compress(manifest), -1, delay_ms});
    }

    // Works out the path the operation is expected to ask for. The identity hashes names and
    // digests in package order, so the order of installed matters and has to match what the
    // operation reads from disk.
    std::string patch_path() {
        pack_builder local;
        for (const test_file& f : installed)
            local.add_file(f.name, f.content.data(), f.content.size(), 0);
        return patch_package_path("/dl/full-2080.pak.xz", local_package_identity(local.bytes()));
    }

    // Routes have to be set before this call. The callbacks capture this and are posted to queue,
    // so they run inside finish(), on the test's own thread, and the run has to stay in place
    // until then.
    void start() {
        operation = download_update_operation::start(
            {"127.0.0.1", "/m.json.xz", "127.0.0.1", "/dl/full-2080.pak.xz", update_test::test_public_key(),
             install, update},
            [this](double f) { progress.push_back(f); },
            [this](const std::string& s) { statuses.push_back(s); },
            [this](result<void> r) {
                // Cleared first, so that no test can reach the operation through this pointer once
                // a result is there.
                operation = nullptr;
                outcome = std::move(r);
            },
            {&queue, server.port()});
    }

    // Runs the posted callbacks until done has run (at most 10 s).
    void finish() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!outcome && std::chrono::steady_clock::now() < limit) {
            std::vector<queue_entry> due;
            std::int64_t next = 0;
            // The next due time is ignored, since the loop simply polls again.
            queue.take_due(due, next);
            for (queue_entry& e : due)
                e.item->run();
            if (due.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(outcome) << "no result within 10 s";
    }

    // Empty for a success and also when no result came, so comparing it with a message fails in
    // both cases.
    std::string failure() { return outcome && !outcome->ok() ? outcome->error().message : ""; }
};

TEST(download_update, assembles_the_build_from_a_patch_for_the_installed_files) {
    download_run t;
    t.serve_manifest(update_test::signed_manifest(t.latest));
    pack_builder patch;
    // "old program" against "new program!": the same length plus one extra byte.
    std::string diff(11, '\0');
    // Gives -1, -7 and 19, which added to "old" make "new". The other eight bytes stay 0 because "
    // program" is unchanged.
    for (int i = 0; i < 3; ++i)
        diff[i] = static_cast<char>("new"[i] - "old"[i]);
    // Three 8-byte numbers, low byte first: 11 diff bytes, 1 extra byte, no move in the old file.
    // The explicit length 24 is needed because the literal is full of zero bytes. 11 + 1 gives the
    // 12 bytes of "new program!".
    std::string stream = std::string("\x0b\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24) + diff + "!";
    // The patch holds corvane alone, so lib/data has to be taken from the installed folder.
    patch.add_file("corvane", stream.data(), stream.size(), 0);
    t.server.route(t.patch_path(), {200, xz_compress(std::string(patch.bytes()))});
    t.start();
    t.finish();
    EXPECT_TRUE(t.outcome->ok()) << t.failure();
    EXPECT_EQ(test_support::read_file(t.update + "/corvane"), "new program!");
    EXPECT_EQ(test_support::read_file(t.update + "/lib/data"), "shared data");
    EXPECT_FALSE(exists(t.update + "/stale"));
    EXPECT_EQ(t.statuses, (std::vector<std::string>{"Downloading\u2026", "Applying patch\u2026"}));
    ASSERT_FALSE(t.progress.empty());
    EXPECT_EQ(t.progress.front(), 0.0);
    EXPECT_EQ(t.progress.back(), 1.0);
    // The full package has no route here, and the exact list shows that it was not asked for.
    EXPECT_EQ(t.server.requests(), (std::vector<std::string>{"/m.json.xz", t.patch_path()}));
}

TEST(download_update, falls_back_to_the_full_package_when_no_patch_exists) {
    download_run t;
    // With flag 2 a file is listed and packed but not written; its folder is still created, as the
    // checks below show.
    t.latest.push_back({"share/readme", "only checked", 2});
    t.serve_manifest(update_test::signed_manifest(t.latest));
    t.server.route("/dl/full-2080.pak.xz", {200, xz_compress(package_of(t.latest))});
    t.start();
    t.finish();
    EXPECT_TRUE(t.outcome->ok()) << t.failure();
    EXPECT_EQ(test_support::read_file(t.update + "/corvane"), "new program!");
    EXPECT_TRUE(exists(t.update + "/share"));
    EXPECT_FALSE(exists(t.update + "/share/readme"));
    EXPECT_EQ(t.statuses, (std::vector<std::string>{"Downloading\u2026", "Extracting\u2026"}));
    // The patch's 404 reports nothing; the full package counts from 0 again.
    ASSERT_GE(t.progress.size(), 2u);
    EXPECT_EQ(t.progress.front(), 0.0);
    EXPECT_GT(t.progress[1], 0.0);
    EXPECT_EQ(t.progress.back(), 1.0);
    // The manifest, the patch that is not there, then the full package.
    EXPECT_EQ(t.server.requests().size(), 3u);
}

TEST(download_update, ends_each_failure_with_its_message) {
    struct row {
        const char* what;
        std::function<void(download_run&)> serve;
        const char* message;
        // Shows how far the download got: 1 ends at the manifest, 2 at the patch, 3 at the full
        // package.
        std::size_t requests;
    };
    const std::vector<row> rows = {
        {"no manifest", [](download_run&) {}, "Unable to download manifest", 1},
        {"manifest not JSON", [](download_run& t) { t.serve_manifest("{oops"); }, "Unable to read manifest",
         1},
        {"bad signature",
         [](download_run& t) {
             std::string m = update_test::signed_manifest(t.latest);
             // The new name has the same length, so the JSON still parses and the digests are
             // untouched; what no longer fits the signature is the signed text.
             m.replace(m.find("corvane"), 7, "corvanf");
             t.serve_manifest(m);
         },
         "Unable to validate manifest", 1},
        {"name leaving the folder",
         [](download_run& t) {
             // The signature is correct here, so the refusal comes from the name alone, under the
             // same message as a bad signature.
             t.serve_manifest(update_test::signed_manifest({{"../outside", "x"}}));
         },
         "Unable to validate manifest", 1},
        {"damaged patch, no fall-back",
         [](download_run& t) {
             t.serve_manifest(update_test::signed_manifest(t.latest));
             // The xz data is intact and the magic is right, but the eight bytes after it make no
             // usable table offset and size.
             t.server.route(t.patch_path(), {200, xz_compress("PACK garbage")});
             // A good full package is on offer, so the count of 2 proves that a damaged patch ends
             // the download instead of falling back.
             t.server.route("/dl/full-2080.pak.xz", {200, xz_compress(package_of(t.latest))});
         },
         "Corrupt patch", 2},
        {"cut full package",
         [](download_run& t) {
             t.serve_manifest(update_test::signed_manifest(t.latest));
             const std::string full = xz_compress(package_of(t.latest));
             // Half of the compressed bytes are served while the third field still gives the size
             // of the whole.
             t.server.route("/dl/full-2080.pak.xz",
                            {200, full.substr(0, full.size() / 2), static_cast<long long>(full.size())});
         },
         "Corrupt download", 3},
        {"package of another build",
         [](download_run& t) {
             t.serve_manifest(update_test::signed_manifest(t.latest));
             // The package is complete and well formed, so it gets as far as the comparison with
             // the manifest, where the 11 bytes of "old program" meet a listed length of 12.
             t.server.route("/dl/full-2080.pak.xz", {200, xz_compress(package_of(t.installed))});
         },
         "Download doesn't match manifest", 3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh server and fresh folders for each row, so request counts and files do not carry
        // over.
        download_run t;
        r.serve(t);
        t.start();
        t.finish();
        EXPECT_EQ(t.failure(), r.message);
        EXPECT_EQ(t.server.requests().size(), r.requests);
        // Holds for every row, even where the manifest never arrived: a failure leaves neither the
        // old leftovers nor a part of the new build.
        EXPECT_FALSE(exists(t.update + "/stale"));
        EXPECT_FALSE(exists(t.update + "/corvane"));
    }
}

TEST(download_update, a_file_that_cannot_be_written_removes_the_update_folder) {
    download_run t;
    // "lib" arrives as a file, so "lib/data" has no folder to go into.
    t.latest = {{"corvane", "new program!"}, {"lib", "a file"}, {"lib/data", "shared data"}};
    // Manifest and package agree, so the download passes its checks and the failure comes from
    // writing.
    t.serve_manifest(update_test::signed_manifest(t.latest));
    t.server.route("/dl/full-2080.pak.xz", {200, xz_compress(package_of(t.latest))});
    t.start();
    t.finish();
    EXPECT_EQ(t.failure(), "Unable to write update");
    // The folder itself has to go, not just the file that failed, so no partial build is left
    // behind.
    EXPECT_FALSE(exists(t.update));
}

TEST(download_update, a_cancel_before_the_installed_files_are_read_writes_nothing) {
    download_run t;
    // The 300 ms delay against the 100 ms sleep below places the cancel while the manifest reply
    // is still held back.
    t.serve_manifest(update_test::signed_manifest(t.latest), 300);
    t.server.route("/dl/full-2080.pak.xz", {200, xz_compress(package_of(t.latest))});
    t.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The pointer is still set, because the done callback that clears it can run only inside
    // finish().
    t.operation->cancel();
    t.finish();
    // A cancel is delivered as a success, so callers cannot tell it from a finished update by the
    // result alone.
    EXPECT_TRUE(t.outcome->ok()) << t.failure();
    EXPECT_EQ(t.server.requests(), (std::vector<std::string>{"/m.json.xz"}));
    EXPECT_FALSE(exists(t.update));
}

} // namespace
