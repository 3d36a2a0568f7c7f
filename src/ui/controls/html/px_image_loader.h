// Images of HTML documents as textures of the global cache: "data:" sources decoded at once, other
// readable sources read asynchronously, once each.
#pragma once

#include "core/fs/async_file_system.h"
#include "core/text/substring.h"
#include "ui/html/dom/font_factory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Starts an asynchronous read of a source: the callback's first step on the reading thread, its
// finished step on the main work queue, no bytes when the read failed. The program hands in the URL
// protocol registry's read.
// A std::function: one service handed in; each read's own progress goes to a listener object
// (read_file_callback), whose two phases belong together.
using image_source_reader =
    std::function<void(substring source, std::unique_ptr<read_file_callback> callback, std::uint64_t limit)>;

class px_image_loader : public zarirevu::image_loader {
public:
    // Read limit per source.
    static constexpr std::uint64_t max_image_bytes = 0x1000000;
    // The size answered while an image is missing: the broken-image picture.
    static constexpr double placeholder_width = 20;
    static constexpr double placeholder_height = 18;

    // Only sources starting with one of the schemes are loaded; any other fails without a read.
    // "data:" is decoded in place, the others go to the reader (none: they fail).
    explicit px_image_loader(image_source_reader reader = nullptr,
                             std::vector<std::string> readable_schemes = {"data:", "res://"});

    // Texture id, 0 while the image is not (yet) there.
    std::uint32_t get_texture(substring source);
    zarirevu::image_extent image_size(substring source) override;

    // Called with whether a placeholder size was answered, when the last pending read finishes.
    // A std::function: one notice, one receiver.
    std::function<void(bool used_placeholder)> on_all_loaded;

    bool has_failed(substring source) const;
    int pending() const { return pending_; }

protected:
    // Releases every texture it made.
    ~px_image_loader() override;

private:
    class load_callback;

    bool readable(substring source) const;
    void fail(const std::string& source);
    std::uint32_t decode_data_source(const std::string& source);
    void finish_read(const std::string& source, const char* data, std::uint64_t size);

    image_source_reader reader_;
    std::vector<std::string> schemes_;
    std::unordered_map<std::string, std::uint32_t> cache_;
    std::unordered_set<std::string> failed_;
    // Sources being read: asked again, they wait for that read.
    std::unordered_set<std::string> reading_;
    int pending_ = 0;
    bool used_placeholder_ = false;
};

// Makes a texture from decoded image bytes; 0 when they are no image.
std::uint32_t texture_from_image_bytes(const void* data, std::size_t size);
