// The first frame of a GIF through giflib, on a canvas of the logical screen's size.
#include "platform/image/image_decode_internal.h"

#include <gif_lib.h>

#include <algorithm>

#include <cstring>

namespace image_decode {

namespace {

// Decodes a GIF held in memory by letting giflib pull bytes through a callback. decode_gif_image
// opens the handle over a memory_reader, decode_first_frame walks the records until it has drawn
// one image, and gif_closer releases the handle on every way out. The reader's position is the
// only progress kept on this side, so records have to be read strictly in order.
struct memory_reader {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

int read_from_memory(GifFileType* gif, GifByteType* destination, int count) {
    auto* reader = static_cast<memory_reader*>(gif->UserData);
    // Position never passes size, so this cannot wrap. With size 10, position 8 and a request for
    // 5 bytes, 2 are copied and returned; giflib treats the short count as a read error.
    const std::size_t left = reader->size - reader->position;
    const std::size_t n = count < 0 ? 0 : std::min(static_cast<std::size_t>(count), left);
    std::memcpy(destination, reader->data + reader->position, n);
    reader->position += n;
    return static_cast<int>(n);
}

struct gif_closer {
    GifFileType* gif;
    ~gif_closer() {
        int error = 0;
        if (gif)
            DGifCloseFile(gif, &error);
    }
};

// Reads the records up to and including the first image's pixels; graphics control blocks before it
// give the transparent colour index.
bool decode_first_frame(GifFileType* gif, decoded_image& out) {
    const int screen_width = gif->SWidth, screen_height = gif->SHeight;
    // Checked before the canvas is allocated, since the header can claim any size whatever the
    // length of the data.
    if (!within_pixel_limit(static_cast<std::uint64_t>(screen_width),
                            static_cast<std::uint64_t>(screen_height)))
        return false;
    int transparent_index = NO_TRANSPARENT_COLOR;
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(gif, &record) == GIF_ERROR)
            return false;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return false;
            while (block) {
                // The first byte of a block is its length and the data follows it. A graphics
                // control block has 4 data bytes. If several come before the image, the last one
                // wins.
                if (code == GRAPHICS_EXT_FUNC_CODE && block[0] == 4) {
                    GraphicsControlBlock control{};
                    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                        transparent_index = control.TransparentColor;
                }
                // Every sub-block has to be read, until giflib hands back null, before the next
                // record can be found.
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return false;
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE)
            continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return false;
        const GifImageDesc& desc = gif->Image;
        // The image's own colour table takes precedence over the one for the whole file. With
        // neither, the image is refused.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || desc.Width <= 0 || desc.Height <= 0 ||
            !within_pixel_limit(static_cast<std::uint64_t>(desc.Width),
                                static_cast<std::uint64_t>(desc.Height)))
            return false;
        // The canvas starts fully transparent, so parts the frame does not cover stay that way.
        out.pixels->assign(static_cast<std::size_t>(screen_width) * screen_height, 0);
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        // Interlaced images arrive in four passes of rows.
        static constexpr int pass_start[] = {0, 4, 2, 1};
        // For 10 rows the passes give 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9, so each row is
        // filled once.
        static constexpr int pass_step[] = {8, 8, 4, 2};
        const int passes = desc.Interlace ? 4 : 1;
        bool covers_screen =
            desc.Left == 0 && desc.Top == 0 && desc.Width >= screen_width && desc.Height >= screen_height;
        bool any_transparent = false;
        for (int pass = 0; pass < passes; ++pass) {
            const int start = desc.Interlace ? pass_start[pass] : 0;
            const int step = desc.Interlace ? pass_step[pass] : 1;
            for (int row = start; row < desc.Height; row += step) {
                // The line is read even when its row lies off the canvas, because the decoder is
                // sequential and skipping one would shift all later rows.
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                    return false;
                const int y = desc.Top + row;
                if (y < 0 || y >= screen_height)
                    continue;
                for (int col = 0; col < desc.Width; ++col) {
                    const int x = desc.Left + col;
                    if (x < 0 || x >= screen_width)
                        continue;
                    const int index = line[col];
                    // An index past the end of the colour table is left transparent too, instead
                    // of reading beyond the table.
                    if (index == transparent_index || index >= map->ColorCount) {
                        any_transparent = true;
                        continue;
                    }
                    const GifColorType& c = map->Colors[index];
                    (*out.pixels)[static_cast<std::size_t>(y) * screen_width + x] =
                        0xFF000000u | static_cast<std::uint32_t>(c.Red) << 16 |
                        static_cast<std::uint32_t>(c.Green) << 8 | c.Blue;
                }
            }
        }
        out.width = screen_width;
        out.height = screen_height;
        // Declaring a transparent index is enough, even if no pixel uses it. A frame smaller than
        // the canvas or offset within it also counts, since it may leave parts uncovered.
        out.has_alpha = any_transparent || transparent_index != NO_TRANSPARENT_COLOR || !covers_screen;
        return true;
    } while (record != TERMINATE_RECORD_TYPE);
    return false;
}

} // namespace

bool is_gif(const unsigned char* data, std::size_t size) {
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool decode_gif_image(const unsigned char* data, std::size_t size, decoded_image& out) {
    // Declared before the handle and so destroyed after it, which keeps the reader valid while
    // giflib closes the file.
    memory_reader reader{data, size, 0};
    int error = 0;
    gif_closer file{DGifOpen(&reader, read_from_memory, &error)};
    if (!file.gif)
        return false;
    return decode_first_frame(file.gif, out);
}

} // namespace image_decode
