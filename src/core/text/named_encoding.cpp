// The system's converter (iconv) stands in for the platform's code-page conversion.
#include "core/text/named_encoding.h"

#include <cerrno>
#include <iconv.h>

bool decode_named_to_utf8(substring bytes, substring encoding_name, std::string& out) {
    // iconv_open takes a NUL-terminated name, which a view does not promise.
    const std::string name = encoding_name.to_string();
    iconv_t converter = iconv_open("UTF-8", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    // Chunks are appended before the input is known to be valid, so a late failure cuts back to
    // this length.
    const size_t kept = out.size();
    char* in = const_cast<char*>(bytes.begin);
    size_t in_left = bytes.size();
    char chunk[4096];
    bool ok = true;
    // The final call with no input flushes a stateful encoding's shift sequence.
    for (bool flushing = false;;) {
        // The chunk is refilled from its start each round, while iconv itself advances in and
        // in_left.
        char* to = chunk;
        size_t room = sizeof chunk;
        const size_t done = flushing ? iconv(converter, nullptr, nullptr, &to, &room)
                                     : iconv(converter, &in, &in_left, &to, &room);
        out.append(chunk, static_cast<size_t>(to - chunk));
        if (done == static_cast<size_t>(-1)) {
            // A full chunk is no failure: the next round goes on with the remaining input or
            // flush.
            if (errno == E2BIG)
                continue;
            ok = false;
            break;
        }
        if (flushing)
            break;
        flushing = true;
    }
    iconv_close(converter);
    if (!ok)
        out.resize(kept);
    return ok;
}
