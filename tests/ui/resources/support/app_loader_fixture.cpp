/*
 * Takes an app loader from its first scan to teardown and turns what it holds into plain strings
 * that tests compare. A test writes packages under the temporary folder, then calls start and
 * wait_ready; after changing a file it calls settle, which moves the session's clock so that the
 * reload can run. The texture reader and several settings are process-wide, so destructors reset
 * them for the next test.
 */
#include "ui/resources/support/app_loader_fixture.h"

#include "core/fs/file.h"
#include "platform/pixel_snap.h"
#include "platform/px_dialog.h"
#include "render/support/texture_reads.h"
#include "ui/controls/theme/control_settings.h"
#include "ui/resources/catalogue/catalogue.h"
#include "ui/resources/loader/catalogue_resource_volume.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"

#include <png.h>

#include <filesystem>

namespace resources_test {

using test_support::write_file;

namespace {

// A texture read through the URL registry, as the loader's own reader does it.
class url_texture_read final : public read_file_callback {
public:
    url_texture_read(std::string url, std::unique_ptr<texture_read_callback> texture)
        : url_(std::move(url)), texture_(std::move(texture)) {}
    // Null data is passed on with size 0, so the texture callback never gets a length without
    // bytes.
    void file_read(substring, const char* data, uint64_t size) override {
        texture_->data_read(url_, data, data ? size : 0);
    }
    void main_file_read(substring, const char*, uint64_t) override { texture_->finished(); }

private:
    std::string url_;
    std::unique_ptr<texture_read_callback> texture_;
};

void read_texture_url(const std::string& url, std::unique_ptr<texture_read_callback> callback,
                      std::size_t limit) {
    url_read_file_async(url, std::make_unique<url_texture_read>(url, std::move(callback)), limit);
}

} // namespace

// Takes a snapshot at the moment of the hook, because textures and boxes that come later would
// hide the state the application started with. A missing theme counts as not ready.
void test_app_loader::on_app_ready() {
    ++app_ready_calls;
    theme_ready_at_app_ready = current_theme() && current_theme()->pending() == 0;
    boxes_at_app_ready = px_headless_dialogs_shown().size();
}

file_pattern_filter test_app_loader::sibling_package_filter() {
    file_pattern_filter filter;
    filter.include.push_back(make_file_pattern("*.velvane-settings"));
    return filter;
}

// The installed reader captures this, so the object must stay alive for as long as the cache uses
// that reader.
held_textures::held_textures(std::string held_suffix) : suffix_(std::move(held_suffix)) {
    global_texture_cache().set_url_reader(
        [this](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t limit) {
            if (substring(url).ends_with(suffix_))
                held_.push_back({url, std::move(callback), limit});
            else
                read_texture_url(url, std::move(callback), limit);
        });
}

// Held reads are let go first, so that their callbacks are answered rather than destroyed in the
// queue. The reader is changed last because the installed lambda points at this object.
held_textures::~held_textures() {
    release();
    read_textures_through_urls();
}

void held_textures::release() {
    while (!held_.empty()) {
        // The entry leaves the queue before its read starts, so a callback that leads to another
        // held read finds the queue consistent, and the loop then releases that one too.
        held_read read = std::move(held_.front());
        held_.pop_front();
        read_texture_url(read.url, std::move(read.callback), read.limit);
    }
}

app_loader_fixture::app_loader_fixture() {
    px_headless_clear_dialogs();
}

app_loader_fixture::~app_loader_fixture() {
    stop();
    px_headless_clear_dialogs();
    ui_scale = 1.0;
    gl_debug_logging = false;
    ui_control_settings = {};
    global_settings = {};
    set_ignore_inodes(false);
}

// Without a loader this does nothing, so a test may call it and the destructor may call it again.
void app_loader_fixture::stop() {
    if (!loader)
        return;
    // Nothing may still be on its way to the loader when it goes.
    for (int i = 0; i < 5; ++i)
        px_pump_message_loop(1);
    EXPECT_TRUE(pump_until([&] {
        for (const volume_mount& mount : loader->resources().mounts()) {
            // Mounts of other volume kinds give null here and are not waited for.
            auto* volume = dynamic_cast<catalogue_resource_volume*>(mount.volume.get());
            if (volume && volume->mirror().busy())
                return false;
        }
        return true;
    }));
    EXPECT_TRUE(test_support::wait_for_texture_reads());
    loader.reset();
}

loader_config app_loader_fixture::config() const {
    loader_config c;
    c.shipped_packages_path = dir / "shipped";
    c.data_path = dir / "data";
    c.user_packages_path = dir / "data/Packages";
    c.cache_path = dir / "cache";
    c.default_ignored_packages = {"Tarnwick"};
    return c;
}

void app_loader_fixture::write_default_packages() {
    write_file(dir / "shipped/Default/Default.velvane-keymap",
               R"([{"keys": ["ctrl+a"], "command": "default_a"}])");
    write_file(dir / "shipped/Default/Default.velvane-mousemap",
               R"([{"button": "button1", "count": 1, "command": "default_click"}])");
    write_file(dir / "shipped/Default/Scroll Bar.velvane-mousemap",
               R"([{"button": "button1", "command": "scroll_click"}])");
    write_file(dir / "shipped/Default/Main.velvane-menu", R"([{"id": "file", "caption": "File"}])");
    write_file(dir / "shipped/Default/Preferences.velvane-settings", R"({"shipped": true})");
    // The theme names Default/pic.png, the image written next, so loading it involves a texture as
    // well.
    write_file(dir / "shipped/Default/Default.velvane-theme",
               R"([{"class": "test_control", "layer0.texture": "Default/pic.png"}])");
    write_png(dir / "shipped/Default/pic.png", 2, 2, 0xFF0000FF);
    std::filesystem::create_directories(dir / "data/Packages/User");
}

bool app_loader_fixture::start(loader_config with) {
    // The loader gets guard_clock, not the session's clock, so the advance in settle leaves the
    // loader's own time where it was.
    loader = std::make_unique<test_app_loader>(std::move(with), guard_clock);
    return loader->start();
}

bool app_loader_fixture::wait_ready() {
    return pump_until([&] { return loader->app_ready_calls > 0; });
}

// The first pump takes in reports that have already arrived, so that timers they start are set
// before the clock moves, for example from 100000 to 100100. The next pump runs what has become
// due, and the last five let through work that queues further work.
void app_loader_fixture::settle() {
    px_pump_message_loop(0);
    clock.advance(100);
    px_pump_message_loop(0);
    for (int i = 0; i < 5; ++i)
        px_pump_message_loop(0);
}

bool app_loader_fixture::watching() {
    return directory_watch_available(dir.path());
}

void app_loader_fixture::replace_file(const std::string& path, const std::string& text) {
    write_file(path + ".new", text);
    // The rename replaces the old file in one step, so a reader finds the old text or the new, not
    // a part of it.
    std::filesystem::rename(path + ".new", path);
}

std::vector<std::string> app_loader_fixture::take_boxes() {
    std::vector<std::string> texts;
    for (const px_dialog_box& box : px_headless_dialogs_shown())
        texts.push_back(box.text);
    px_headless_clear_dialogs();
    return texts;
}

std::vector<std::string> app_loader_fixture::key_commands() {
    std::vector<std::string> commands;
    for (const key_binding& binding : loader->key_bindings().bindings)
        commands.push_back(binding.command_text);
    return commands;
}

std::vector<std::string> app_loader_fixture::pointer_commands(pointer_binding_table& table) {
    std::vector<std::string> commands;
    // A binding without a command still yields an entry, so positions in the result match those in
    // the table.
    for (const pointer_binding& binding : table.bindings)
        commands.push_back(binding.command_text.value_or("<none>"));
    return commands;
}

std::vector<std::string> app_loader_fixture::menu_captions() {
    std::vector<std::string> captions;
    for (const menu_item_t& item : loader->main_menu().main_menu().children)
        captions.push_back(item.caption);
    return captions;
}

// Red is the top byte of rgba and alpha the lowest: 0xFF0000FF is stored as FF 00 00 FF, opaque
// red.
void write_png(const std::string& path, int width, int height, uint32_t rgba) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Written beside and renamed, so that a watch sees one whole new file.
    const std::string temporary = path + ".new";
    // A row stride of 0 tells libpng that rows are packed, here width * 4 bytes each. On failure
    // the assertion returns, so the rename is not reached.
    ASSERT_TRUE(png_image_write_to_file(&image, temporary.c_str(), 0, pixels.data(), 0, nullptr)) << path;
    std::filesystem::rename(temporary, path);
}

} // namespace resources_test
