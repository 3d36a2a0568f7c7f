// glibc's iconv as the reference converter for the encoding tests.
#pragma once

#include <iconv.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace test_support {

// One conversion direction, reset before every call.
class iconv_oracle {
public:
    iconv_oracle(const char* from, const char* to) : handle_(iconv_open(to, from)) {}
    ~iconv_oracle() {
        if (valid()) {
            iconv_close(handle_);
        }
    }
    iconv_oracle(const iconv_oracle&) = delete;
    iconv_oracle& operator=(const iconv_oracle&) = delete;

    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // The whole input converted and flushed, or nothing when iconv refuses any of it.
    std::optional<std::string> convert(const std::string& input) {
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        size_t in_left = input.size();
        char output[64];
        char* out = output;
        size_t out_left = sizeof output;
        if (iconv(handle_, &in, &in_left, &out, &out_left) == static_cast<size_t>(-1) || in_left != 0) {
            return std::nullopt;
        }
        if (iconv(handle_, nullptr, nullptr, &out, &out_left) == static_cast<size_t>(-1)) {
            return std::nullopt;
        }
        return std::string(output, out);
    }

private:
    iconv_t handle_;
};

// A whole text of any length through a fresh converter; nothing when iconv refuses any of it.
inline std::optional<std::string> iconv_convert_all(const char* from, const char* to,
                                                    const std::string& input) {
    const iconv_t handle = iconv_open(to, from);
    if (handle == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string output(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    size_t in_left = input.size();
    char* out = output.data();
    size_t out_left = output.size();
    const bool ok = iconv(handle, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
                    in_left == 0 &&
                    iconv(handle, nullptr, nullptr, &out, &out_left) != static_cast<size_t>(-1);
    iconv_close(handle);
    if (!ok) {
        return std::nullopt;
    }
    output.resize(output.size() - out_left);
    return output;
}

inline std::string utf32le(uint32_t code_point) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>(code_point >> (8 * i));
    }
    return bytes;
}

} // namespace test_support
