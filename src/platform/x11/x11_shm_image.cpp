// Frames through MIT-SHM: one shared segment per window, resized with the window.
#include "platform/x11/x11_shm_image.h"

#include <algorithm>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

// Keeps one shared-memory image the size of the frame, copies the changed rectangles into it and
// has the server draw from there. put is the way in: it calls create on the first frame and
// whenever the size differs, and create releases the old segment first. The flag below carries a
// refused attach from the error handler, which gets no context pointer, back to create. Once
// create has failed, unavailable_ makes put return false at once.
bool attach_failed = false;

int on_attach_error(Display*, XErrorEvent*) {
    attach_failed = true;
    return 0;
}

} // namespace

bool x11_shm_image::create(Display* display, Visual* visual, int depth, int width, int height) {
    release();
    if (!XShmQueryExtension(display))
        return false;
    display_ = display;
    image_.reset(XShmCreateImage(display, visual, unsigned(depth), ZPixmap, nullptr, &segment_,
                                 unsigned(width), unsigned(height)));
    if (!image_)
        return false;
    // Sized from the row length Xlib computed, so padding is counted: at 32 bits per pixel, 100 by
    // 50 pixels take 400 * 50 = 20000 bytes.
    segment_.shmid =
        shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * image_->height, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        image_.reset();
        return false;
    }
    segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    // The server reports a refused attach asynchronously: wait for it here.
    attach_failed = false;
    XErrorHandler previous = XSetErrorHandler(on_attach_error);
    const bool attached = image_->data != reinterpret_cast<char*>(-1) && XShmAttach(display, &segment_);
    XSync(display, False);
    XSetErrorHandler(previous);
    // Marked for removal now, so the segment goes away with the last detach even after a crash.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
    // Failure leaves image_ null, because release takes a non-null image_ to mean that both sides
    // are attached.
    if (!attached || attach_failed) {
        if (image_->data != reinterpret_cast<char*>(-1))
            shmdt(segment_.shmaddr);
        image_.reset();
        return false;
    }
    return true;
}

void x11_shm_image::release() {
    if (!image_)
        return;
    XShmDetach(display_, &segment_);
    // Waits until the server has handled the detach; the shmdt below is then the last one, which
    // frees the segment already marked for removal.
    XSync(display_, False);
    shmdt(segment_.shmaddr);
    image_.reset();
}

bool x11_shm_image::put(Display* display, Visual* visual, int depth, Drawable drawable, GC gc,
                        const std::uint32_t* pixels, int width, int height, int stride,
                        const std::vector<pixel_rect>& rects) {
    if (unavailable_)
        return false;
    if (!image_ || image_->width != width || image_->height != height) {
        if (!create(display, visual, depth, width, height)) {
            unavailable_ = true;
            return false;
        }
    }
    for (const pixel_rect& r : rects) {
        // Clipped to the frame: with width 10, a rectangle from -5 to 20 becomes 0 to 10.
        const int x0 = std::max(r.x0, 0), y0 = std::max(r.y0, 0);
        const int x1 = std::min(r.x1, width), y1 = std::min(r.y1, height);
        if (x1 <= x0 || y1 <= y0)
            continue;
        // The source stride counts pixels, bytes_per_line counts bytes.
        for (int y = y0; y < y1; ++y)
            std::memcpy(image_->data + std::size_t(y) * image_->bytes_per_line + std::size_t(x0) * 4,
                        pixels + std::size_t(y) * stride + x0, std::size_t(x1 - x0) * 4);
        XShmPutImage(display, drawable, gc, image_.get(), x0, y0, x0, y0, unsigned(x1 - x0),
                     unsigned(y1 - y0), False);
    }
    // The next frame rewrites the segment: the server must have read this one.
    XSync(display, False);
    return true;
}
