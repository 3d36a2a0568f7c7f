// The buffer's phantoms: numbered here, kept by the storage, announced to the phantom listeners.
#include "text/buffer/buffer/text_buffer.h"

uint64_t TextBuffer::add_phantom(const void* key, text_region region, std::unique_ptr<PhantomObject> object,
                                 int32_t layout) {
    const uint64_t id = uint64_t(++phantom_counter_);
    if (object)
        object->id = id;
    // Placements the storage does not know are laid out under the line, full width.
    const uint8_t kind = layout < 0 || layout > 255 ? phantom_kind::under_line : uint8_t(layout);
    storage_->add_phantom(key, id, region, std::move(object), kind);
    notify_callbacks(on_phantoms_changed_);
    return id;
}

void TextBuffer::erase_phantoms(const void* key) {
    storage_->erase_phantoms(key);
    notify_callbacks(on_phantoms_changed_);
}

void TextBuffer::erase_phantom(int64_t position) {
    storage_->erase_phantoms_at(position);
    notify_callbacks(on_phantoms_changed_);
}
