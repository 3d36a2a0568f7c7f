// The buffer's construction, queries, line functions, registries and listener lists.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/inline_diff_state.h"
#include "text/buffer/spelling/dictionary_manager.h"

#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/folding/fold_manager.h"
#include "text/buffer/indent/auto_indent.h"

#include <algorithm>
#include <atomic>

namespace {

// Answers questions about text and lines by translating positions to the storage's rows and back,
// and keeps the lists of selections, views, keyed regions, mirrors and callbacks that belong to
// one buffer. The line functions build on each other: line_end finds the line feed, and
// full_line_end, full_line and split_lines derive their results from it. Callbacks are filed under
// an owner pointer, so a listener must call remove_callbacks before it dies.
std::atomic<int32_t> buffer_counter{0};

// Line feed, tab and space, then the punctuation that ends words (",", "." and "~" twice).
const std::u32string default_word_separators = U"\n\t ./\\()\"'-:,.;<>~!@#$%^&*|+=[]{}`~?";

// Orders the ends as well as limiting them: in a text of 10, {12, 3} becomes {3, 10} and {15, 20}
// the empty {10, 10}. Limiting the end from begin upwards keeps it from falling below the start.
text_region clamped(text_region region, int64_t size) {
    const int64_t begin = std::clamp<int64_t>(std::min(region.a, region.b), 0, size);
    const int64_t end = std::clamp<int64_t>(std::max(region.a, region.b), begin, size);
    return {begin, end, -1.0};
}

} // namespace

TextBuffer::TextBuffer(SP<Syntax> syntax, MetaInfoManager* meta, DictionaryManager* dictionaries)
    : id(++buffer_counter), word_separators(default_word_separators), dictionaries_(dictionaries),
      storage_(std::make_unique<TokenStorage>(std::move(syntax))),
      auto_indent_(std::make_unique<AutoIndent>(meta)), folding_(std::make_unique<fold_manager>(meta)) {
    tracker_.reset(0);
    // The manager is handed a raw pointer to this buffer, which the destructor has to withdraw.
    if (dictionaries_)
        dictionaries_->add_listener(this);
}

TextBuffer::~TextBuffer() {
    // dictionary_manager_gone() nulls the pointer, so a manager that went first is not called
    // here.
    if (dictionaries_)
        dictionaries_->remove_listener(this);
    // A source answers a reload through reload_done(), so a running one is cancelled while the
    // buffer still exists.
    cancel_reload();
}

std::u32string TextBuffer::substr(text_region region) {
    const text_region r = clamped(region, size());
    return storage_->text(r.a, r.b);
}

std::string TextBuffer::region_text(text_region region) {
    return utf32_to_utf8(u32_range(substr(region)));
}

std::string TextBuffer::text() {
    return utf32_to_utf8(u32_range(all_characters()));
}

// Counts the line feeds as a difference of rows: in "ab\ncd" the region 0 to 3 takes in the feed
// and gives 1, while 0 to 2 stops before it and gives 0.
int64_t TextBuffer::line_breaks_in(text_region region) {
    const text_region r = clamped(region, size());
    return storage_->row_at(r.b) - storage_->row_at(r.a);
}

int64_t TextBuffer::line_start(int64_t position) {
    return storage_->row_start(storage_->row_at(std::min(position, size())));
}

int64_t TextBuffer::line_end(int64_t position) {
    const int64_t n = size();
    if (position >= n)
        return n;
    // Looks up where the next row starts and steps back over the line feed. In "ab\ncd", position
    // 1 finds row 1 starting at 3 and returns 2; position 2, the feed itself, gives the same
    // answer.
    const int64_t next = storage_->row_start(storage_->row_at(std::max<int64_t>(position, 0)) + 1);
    return next > 0 && char_at(next - 1) == U'\n' ? next - 1 : next;
}

int64_t TextBuffer::full_line_end(int64_t position) {
    const int64_t end = line_end(position);
    // Only a line ended by a feed has its end below the size, so the extra step never leaves the
    // text.
    return end < size() ? end + 1 : size();
}

bool TextBuffer::at_line_start(int64_t position) {
    // Position 0 is tested first, so the character before the text is never asked for.
    return position == 0 || char_at(position - 1) == U'\n';
}

text_region TextBuffer::full_line(int64_t position) {
    return {line_start(position), full_line_end(position), -1.0};
}

void TextBuffer::split_lines(text_region region, region_set& out) {
    const int64_t n = size();
    text_region r = region;
    r.a = std::clamp<int64_t>(r.a, 0, n);
    r.b = std::clamp<int64_t>(r.b, 0, n);
    // A caret still yields one region, and keeps the third field the caller gave it; the pieces
    // below get -1.0.
    if (r.a == r.b) {
        region_set_add(out, r);
        return;
    }
    const int64_t end = std::max(r.a, r.b);
    int64_t piece = std::min(r.a, r.b);
    // For "ab\ncd\nef" and the region 1 to 7, the loop adds {1, 2} and {3, 5}, then stops at the
    // line end 8, leaving {6, 7} for the last step. The feeds fall between the pieces.
    for (int64_t p = piece; p < end;) {
        const int64_t lf = line_end(p);
        if (lf >= end)
            break;
        region_set_add(out, text_region{piece, lf, -1.0});
        piece = p = lf + 1;
    }
    // A region that ends just past a line feed leaves nothing here, so no empty piece is added for
    // the following line.
    if (piece < end)
        region_set_add(out, text_region{piece, end, -1.0});
}

SP<TextBufferSelection> TextBuffer::add_selection() {
    SP<TextBufferSelection> selection = make_sp<TextBufferSelection>(SP<TextBuffer>(this));
    // The list holds a plain pointer and does not keep the selection alive; the returned reference
    // does. The selection in turn is given a counted reference to this buffer.
    selections_.push_back(selection.get());
    return selection;
}

void TextBuffer::remove_selection(TextBufferSelection* selection) {
    auto found = std::find(selections_.begin(), selections_.end(), selection);
    // An unknown pointer is ignored, so removing twice does no harm.
    if (found != selections_.end())
        selections_.erase(found);
}

void TextBuffer::remove_view(TextBufferView* view) {
    auto found = std::find(views_.begin(), views_.end(), view);
    if (found != views_.end())
        views_.erase(found);
}

void TextBuffer::set_regions(const void* key, const region_set& regions) {
    // Replaces any set already under the key. Copies are made here and in get_regions, so callers
    // work on their own set.
    keyed_regions_[key] = region_set_copy(regions);
}

region_set TextBuffer::get_regions(const void* key) const {
    auto found = keyed_regions_.find(key);
    return found == keyed_regions_.end() ? region_set{} : region_set_copy(found->second);
}

void TextBuffer::erase_regions(const void* key) {
    keyed_regions_.erase(key);
}

void TextBuffer::add_mirror(text_region source, text_region mirror, utf32_regex pattern,
                            std::u32string format, int32_t flags, bool mirror_before_source) {
    // The true marks the mirror dirty from the start, so it is due for recomputing before any edit
    // touches its source.
    mirrors_.push_back(snippet_mirror{source, mirror, std::move(pattern), std::move(format), flags, true,
                                      mirror_before_source});
}

bool TextBuffer::tracking_active() const {
    return modification_tracking_active(source_ != nullptr, reference_set_, tracker_.reference_size());
}

void TextBuffer::set_reference() {
    reference_set_ = true;
    // The tracker takes the current text as its reference before the inline diff is refreshed and
    // the listeners run, so both see the new reference.
    tracker_.reset(size());
    refresh_inline_diff();
    notify_callbacks(on_reference_reset_);
}

void TextBuffer::add_view_restore_callback(const void* owner, std::function<void()> callback) {
    view_restore_callbacks_.add(owner, std::move(callback));
}
void TextBuffer::add_load_callback(const void* owner, std::function<void()> callback) {
    on_load_.add(owner, std::move(callback));
}
void TextBuffer::add_revert_callback(const void* owner, std::function<void()> callback) {
    on_revert_.add(owner, std::move(callback));
}
void TextBuffer::add_reload_callback(const void* owner, std::function<void()> callback) {
    on_reload_.add(owner, std::move(callback));
}
void TextBuffer::add_reload_keeper(const void* owner, std::function<std::function<void()>()> keeper) {
    reload_keepers_.add(owner, std::move(keeper));
}
void TextBuffer::add_handler_callback_a(const void* owner, std::function<void()> callback) {
    handler_callbacks_a_.add(owner, std::move(callback));
}
void TextBuffer::add_handler_callback_b(const void* owner, std::function<void()> callback) {
    handler_callbacks_b_.add(owner, std::move(callback));
}
void TextBuffer::addModifiedCallback(const void* owner, std::function<void()> callback) {
    // The list passes the view that caused the change; the wrapper drops it for callbacks that
    // take no argument.
    on_modified_.add(owner, [callback = std::move(callback)](TextBufferView*) { callback(); });
}
void TextBuffer::add_history_callback(const void* owner, std::function<void()> callback) {
    on_history_changed_.add(owner, std::move(callback));
}
void TextBuffer::add_selection_callback(const void* owner, TextBufferView* view,
                                        std::function<void()> callback) {
    // The view is stored beside the callback, which the other registrations do not do.
    on_selection_modified_.add(owner, std::move(callback), view);
}
void TextBuffer::add_phantoms_callback(const void* owner, std::function<void()> callback) {
    on_phantoms_changed_.add(owner, std::move(callback));
}
void TextBuffer::add_spelling_callback(const void* owner, std::function<void()> callback) {
    on_spelling_changed_.add(owner, std::move(callback));
}
void TextBuffer::add_reference_callback(const void* owner, std::function<void()> callback) {
    on_reference_reset_.add(owner, std::move(callback));
}
void TextBuffer::add_change_callback(const void* owner, std::function<void()> callback) {
    change_listeners_.add(owner, std::move(callback));
}

// A callback list added to the class needs its line here too, or its entries outlive their owner.
void TextBuffer::remove_callbacks(const void* owner) {
    view_restore_callbacks_.remove_owner(owner);
    on_load_.remove_owner(owner);
    on_revert_.remove_owner(owner);
    on_reload_.remove_owner(owner);
    reload_keepers_.remove_owner(owner);
    handler_callbacks_a_.remove_owner(owner);
    handler_callbacks_b_.remove_owner(owner);
    on_modified_.remove_owner(owner);
    on_history_changed_.remove_owner(owner);
    on_selection_modified_.remove_owner(owner);
    on_phantoms_changed_.remove_owner(owner);
    on_reference_reset_.remove_owner(owner);
    on_spelling_changed_.remove_owner(owner);
    // Once this list is empty, wants_change_records() turns false.
    change_listeners_.remove_owner(owner);
}
