// A private Xvfb server for tests that show real windows, and the screenshots they take of it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace test_support {

// Whether a program of that name is on PATH.
bool on_path(const std::string& program);

// An Xvfb server on a display number it picks itself (-displayfd), stopped when the object goes.
class xvfb_server {
public:
    xvfb_server() = default;
    xvfb_server(const xvfb_server&) = delete;
    xvfb_server& operator=(const xvfb_server&) = delete;
    ~xvfb_server();

    // The display name (":N"), or nothing when the server did not start. `screen` is Xvfb's
    // WIDTHxHEIGHTxDEPTH.
    std::optional<std::string> start(const std::string& screen = "1280x800x24");

private:
    std::optional<std::string> start_once(const std::string& screen);

    pid_t pid_ = -1;
};

// A whole-screen X window dump (as `xwd -root` writes it), its pixels packed in 24 or 32 bits.
class window_dump {
public:
    bool parse(std::string data);
    // 0xRRGGBB at a screen point.
    uint32_t rgb(int x, int y) const;
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

private:
    uint32_t field(int index) const;

    std::string data_;
    uint32_t width_ = 0, height_ = 0, byte_order_ = 0, bytes_per_line_ = 0;
    // 4, or 3 when the server packs 24-bit pixels (it does while a window with an alpha channel, a
    // tool tip, is mapped).
    uint32_t bytes_per_pixel_ = 4;
    uint32_t red_mask_ = 0, green_mask_ = 0, blue_mask_ = 0;
    size_t pixels_ = 0;
};

// A dump of the whole screen of `display`, taken with xwd; nothing when it fails (`error` says why).
std::optional<window_dump> take_screenshot(const std::string& display, std::string* error = nullptr);

} // namespace test_support
