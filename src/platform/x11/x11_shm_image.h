// A window's image in shared memory, through which painted frames reach the X server without being
// sent over the connection.
#pragma once

#include <cstdint>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/state/backend.h"
#include "platform/x11/x11_resources.h"

class x11_shm_image {
public:
    x11_shm_image() = default;
    x11_shm_image(const x11_shm_image&) = delete;
    x11_shm_image& operator=(const x11_shm_image&) = delete;
    ~x11_shm_image() { release(); }

    // Copies the rectangles of the frame into shared memory and puts them into the drawable. False
    // when shared memory is not available (a remote server): the caller sends the pixels itself.
    bool put(Display* display, Visual* visual, int depth, Drawable drawable, GC gc,
             const std::uint32_t* pixels, int width, int height, int stride,
             const std::vector<pixel_rect>& rects);
    void release();

private:
    bool create(Display* display, Visual* visual, int depth, int width, int height);

    Display* display_ = nullptr;
    // Its pixels are the shared segment, which is detached rather than freed.
    x_borrowed_image_ptr image_;
    XShmSegmentInfo segment_{};
    bool unavailable_ = false;
};
