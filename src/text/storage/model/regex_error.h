// The one exception of the storage's regex search: any failure of the regex library, with the
// pattern named, kept in a fixed buffer so that copying it cannot throw.
#pragma once

#include <cstring>
#include <exception>
#include <string_view>

class RegexError : public std::exception {
public:
    // Keeps at most the first 255 bytes of the message.
    explicit RegexError(std::string_view message) {
        const size_t n = message.size() < sizeof(message_) - 1 ? message.size() : sizeof(message_) - 1;
        std::memcpy(message_, message.data(), n);
        message_[n] = '\0';
    }
    const char* what() const noexcept override { return message_; }

private:
    char message_[256];
};
