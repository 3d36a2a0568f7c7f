// Writing and reading the copy's private record.
#include "text/view/clipboard/clipboard_extra.h"

#include "core/codec/byte_stream.h"

namespace {

// A length field and its bytes; false when the field or the bytes run past the end.
bool read_field(binary_input_stream& in, std::string& out) {
    if (in.remaining() == 0)
        return true; // a record cut after the fields it has keeps the rest empty
    if (in.remaining() < 4)
        return false;
    uint32_t length = 0;
    in.read_u32(length);
    if (length > in.remaining())
        return false;
    out.assign(in.cursor, length);
    in.cursor += length;
    return true;
}

} // namespace

std::string write_clipboard_extra(const clipboard_extra& record) {
    binary_output_stream out;
    out.write_u32(clipboard_extra_version);
    out.write_u8(record.whole_lines ? 1 : 0);
    out.write_string(record.syntax);
    out.write_string(record.indentation);
    return out.view().to_string();
}

clipboard_extra read_clipboard_extra(substring bytes) {
    binary_input_stream in(bytes.begin, bytes.end);
    if (in.remaining() < 4)
        return {};
    uint32_t version = 0;
    in.read_u32(version);
    if (version != clipboard_extra_version)
        return {};
    clipboard_extra record;
    if (in.remaining() > 0) {
        uint8_t whole = 0;
        in.read_u8(whole);
        record.whole_lines = whole != 0;
    }
    if (!read_field(in, record.syntax) || !read_field(in, record.indentation))
        return {};
    return record;
}
