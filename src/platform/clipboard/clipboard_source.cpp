/*
 * Reads text and private data from a clipboard source by rules that do not depend on where the
 * source gets its bytes. read_clipboard_source checks that the source opened, then reads the text
 * and the private block independently, each only if asked for. Target names are compared with the
 * offered list before anything is fetched. contents_source is the source over blocks already in
 * memory.
 */
#include "platform/clipboard/clipboard_source.h"

#include <algorithm>

#include "core/base/log.h"
#include "core/text/character_encoding.h"
#include "core/text/inline_buffer.h"

// TARGETS is listed first, as a window system's owner would list it, but no block is added for it,
// so fetching it yields nothing unless the contents hold one. Empty contents list no targets at
// all, not even TARGETS.
contents_source::contents_source(clipboard_contents contents) : contents_(std::move(contents)) {
    if (contents_.empty())
        return;
    targets_.push_back(clipboard_targets_target);
    for (const clipboard_block& block : contents_)
        targets_.push_back(block.target);
}

std::optional<std::string> contents_source::fetch(const std::string& target) {
    const clipboard_block* block = find_clipboard_block(contents_, target);
    if (!block)
        return std::nullopt;
    // Returns a copy, so the result outlives the source.
    return *block->data;
}

namespace {

// One limit for the whole process. The reading rules below do not consult it.
size_t foreign_limit = size_t(64) << 20;

bool offers(const std::vector<std::string>& targets, substring target) {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const std::string& name) { return substring(name) == target; });
}

std::string up_to_nul(std::string bytes) {
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos)
        bytes.resize(nul);
    return bytes;
}

std::string utf8_from_latin1(substring bytes) {
    // Static, so the encoding is looked up by name only on the first use.
    static const character_encoding latin1 = encoding_from_name("Western (ISO 8859-1)");
    inline_buffer buffer;
    if (!decode_to_utf8(bytes, latin1, buffer))
        return {};
    return buffer.view().to_string();
}

std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty())
            list += ", ";
        list += name;
    }
    return list;
}

// Answers whether text was read.
bool read_text(clipboard_source& source, std::string& text) {
    const std::vector<std::string>& targets = source.targets();
    // The first form offered decides. If its fetch fails, the read fails without trying the next
    // form, and text is left untouched.
    for (const char* target : {clipboard_utf8_target, clipboard_utf8_plain_target}) {
        if (!offers(targets, target))
            continue;
        const std::optional<std::string> bytes = source.fetch(target);
        if (!bytes) {
            log_stream() << "Unable to lock CF_UNICODETEXT";
            return false;
        }
        // The cut at the NUL comes before the repair, so malformed bytes after it add no U+FFFD.
        text = valid_utf8(up_to_nul(*bytes));
        return true;
    }
    if (offers(targets, clipboard_latin1_target)) {
        const std::optional<std::string> bytes = source.fetch(clipboard_latin1_target);
        if (!bytes) {
            log_stream() << "Unable to lock CF_TEXT";
            return false;
        }
        text = utf8_from_latin1(up_to_nul(*bytes));
        return true;
    }
    // The offered names are logged to show what the clipboard held instead, such as only an image.
    log_stream() << "Unable to extract text from the clipboard, available formats: " << joined(targets);
    return false;
}

} // namespace

size_t foreign_clipboard_limit() {
    return foreign_limit;
}

void set_foreign_clipboard_limit(size_t bytes) {
    foreign_limit = bytes;
}

bool read_clipboard_source(clipboard_source& source, std::string* text, substring extra_type,
                           std::string* extra) {
    if (!source.opened()) {
        log_stream() << "Unable to open clipboard";
        return false;
    }
    // Starts as true, so a caller that asks only for the private block gets true once the source
    // has opened. A private block that is absent or cannot be fetched does not change the answer.
    bool answer = true;
    if (text)
        answer = read_text(source, *text);
    if (extra && !extra_type.empty()) {
        // Cleared first, so the caller never sees data from an earlier read when the target is not
        // offered or its fetch fails.
        extra->clear();
        const std::string target = extra_type.to_string();
        if (offers(source.targets(), target)) {
            if (const std::optional<std::string> block = source.fetch(target))
                *extra = private_block_data(*block);
            else
                log_stream() << "Unable to lock extra data to clipboard";
        }
    }
    return answer;
}
