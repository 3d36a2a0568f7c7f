// The HTML control tests' data: URLs and resource reader.
#include "ui/widgets/html/html_control_support.h"

#include "core/codec/base64.h"
#include "render/texture/texture_cache.h"
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// The bytes may hold zeros, as a PNG does; the length comes from the string and not from a
// terminator.
std::string data_url(const std::string& media_type, const std::string& bytes) {
    // The encoder writes straight into this buffer, so it must have its full size beforehand.
    std::string encoded(base64_encoded_size(bytes.size()), '\0');
    base64_encode(bytes.data(), bytes.size(), encoded.data());
    return "data:" + media_type + ";base64," + encoded;
}

// The reader is made on the first call and never destroyed, so its list of requests spans all
// tests of the process.
test_support::stepping_reader& resource_reader() {
    static test_support::stepping_reader* reader = [] {
        auto* r = new test_support::stepping_reader;
        r->file_of = [](const std::string& url) {
            const std::string prefix = "res://Packages/";
            if (url.rfind(prefix, 0) != 0)
                return url;
            return std::string(CORVANE_SOURCE_DIR) + "/res/" + url.substr(prefix.size());
        };
        return r;
    }();
    // Installed again on every call, so the cache uses this reader even if another one was set in
    // between.
    global_texture_cache().set_url_reader(reader->function());
    return *reader;
}

void load_broken_image() {
    test_support::stepping_reader& reader = resource_reader();
    const SP<html_control> asking(new html_control);
    asking->set_html("<img src='missing.png' style='width:20px;height:18px'>");
    asking->set_bounds({0, 0, 40, 40});
    test_support::recording_render_context context;
    // Drawing is what asks for the picture; the read then waits in the stepping reader until run()
    // finishes it.
    asking->draw(context, {0, 0, 40, 40});
    reader.run();
}

std::string run_with_fake_opener(const std::function<void()>& action) {
    test_support::temp_dir dir;
    const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    test_support::write_file(dir / "bin/xdg-open",
                             "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"$RECORD\"\n");
    // The search along PATH passes over files that are not executable.
    chmod((dir / "bin/xdg-open").c_str(), 0755);
    // The old PATH stays behind the fake folder, so other programs are still found.
    setenv("PATH", (dir.path() + "/bin:" + saved_path).c_str(), 1);
    setenv("RECORD", (dir / "record.txt").c_str(), 1);
    action();
    std::string record;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The opener is a process of its own and may write after the action has returned, so the file
    // is polled until it has content.
    while (record.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (access((dir / "record.txt").c_str(), F_OK) == 0)
            record = test_support::read_file(dir / "record.txt");
    }
    setenv("PATH", saved_path.c_str(), 1);
    unsetenv("RECORD");
    return record;
}
