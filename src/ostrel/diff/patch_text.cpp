// The unified patch between two whole versions of one file.
#include "ostrel/diff/patch_text.h"

#include "core/diff/line_diff.h"

namespace ostrel {

namespace {

// Writes the two header lines itself and lets compute_line_diff append the hunks through
// append_spans, which gets the patch_writer back as its untyped data pointer. The wrote flag
// records that the engine delivered something; without it build_patch drops the headers again, so
// equal texts give an empty string.
struct patch_writer {
    std::string* out = nullptr;
    bool wrote = false;
};

int append_spans(void* data, const text_span* buffers, int count) {
    auto* writer = static_cast<patch_writer*>(data);
    for (int i = 0; i < count; ++i)
        if (buffers[i].data && buffers[i].size > 0)
            writer->out->append(buffers[i].data, size_t(buffers[i].size));
    writer->wrote = true;
    return 0;
}

void append_header(std::string& out, const char* marker, const char* prefix, substring path, substring text) {
    out += marker;
    // Text without a path, or a path without text, still gets the prefixed form, so an existing
    // empty file keeps its name in the header.
    if (path.empty() && text.empty()) {
        out += " /dev/null\n";
        return;
    }
    out += ' ';
    out += prefix;
    out.append(path.begin, path.length());
    out += '\n';
}

} // namespace

std::string build_patch(substring old_path, substring new_path, substring old_text, substring new_text) {
    std::string patch;
    patch.reserve(512);
    append_header(patch, "---", "a/", old_path, old_text);
    append_header(patch, "+++", "b/", new_path, new_text);
    line_diff_emit_config config;
    config.context_lines = 3;
    config.inter_hunk_context = 3;
    patch_writer writer{&patch};
    // A failing engine leaves what it wrote; git's apply refuses a patch that does not fit.
    (void)compute_line_diff({old_text.begin, int64_t(old_text.length())},
                            {new_text.begin, int64_t(new_text.length())}, 0, config,
                            line_diff_sink{&writer, append_spans});
    // The headers are already in patch, so its length cannot tell whether hunks followed.
    if (!writer.wrote)
        return std::string();
    return patch;
}

} // namespace ostrel
