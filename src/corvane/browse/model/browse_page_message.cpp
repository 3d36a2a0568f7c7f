// Moving and copying a message.
#include "corvane/browse/model/browse_page_message.h"

#include <memory>
#include <utility>
#include <variant>

browse_page_message::browse_page_message(browse_page_payload p) : payload(std::move(p)) {}
browse_page_message::browse_page_message(browse_page_message&&) noexcept = default;
// Destroy, then move in: the variant's own assignment pairs every alternative with every other
// (a destructor inlined into each of its cases), a function the size of the square of the kinds.
// The move is noexcept, so the payload is never left destroyed.
browse_page_message& browse_page_message::operator=(browse_page_message&& other) noexcept {
    if (this != &other) {
        std::destroy_at(&payload);
        std::construct_at(&payload, std::move(other.payload));
    }
    return *this;
}
browse_page_message::~browse_page_message() = default;

namespace {

template <size_t index>
browse_page_payload copy_payload(const browse_page_payload& payload) {
    return browse_page_payload(std::in_place_index<index>, std::get<index>(payload));
}

// One copy function per kind, chosen by index: the variant's own copy constructor costs the
// compiler about twice as much for the same code.
template <size_t... indices>
constexpr auto copy_functions(std::index_sequence<indices...>) {
    return std::array<browse_page_payload (*)(const browse_page_payload&), sizeof...(indices)>{
        &copy_payload<indices>...};
}

} // namespace

browse_page_message copy_browse_page_message(const browse_page_message& message) {
    static constexpr auto copies =
        copy_functions(std::make_index_sequence<std::variant_size_v<browse_page_payload>>());
    return browse_page_message(copies[message.payload.index()](message.payload));
}
