// A record of references to some parts of the browse page, so that a reader or a step that changes
// the page receives the parts it touches and no others. `page_parts<const browse_refs_state,
// browse_history_state>` reads the refs and changes the history. It is made from anything that is
// all its parts (the page, as the update's dispatcher hands it) or from a record that holds them
// (a const part from a changeable one), so a step calls a smaller step with the record it has.
#pragma once

#include <tuple>
#include <type_traits>

struct browse_location_state;
struct browse_repository_state;
struct browse_working_state;
struct browse_refs_state;
struct browse_history_state;
struct browse_commit_message_state;
struct browse_layout_state;
struct browse_delivered_state;
struct browse_file_view_state;
class browse_mode_state;
struct browse_command_history_state;
struct browse_navigation_state;

template <class... Parts>
class page_parts;

namespace page_parts_detail {

template <class Part, class... Parts>
inline constexpr bool holds = (std::is_same_v<std::remove_const_t<Parts>, Part> || ...);

// The record's entry for Part, const or not; a record holds each part once.
template <class Part, class First, class... Rest>
struct entry_of {
    using type = std::conditional_t<std::is_same_v<std::remove_const_t<First>, Part>, First,
                                    typename entry_of<Part, Rest...>::type>;
};
template <class Part, class Last>
struct entry_of<Part, Last> {
    using type = std::conditional_t<std::is_same_v<std::remove_const_t<Last>, Part>, Last, void>;
};

template <class Source, class Part>
struct lends : std::is_convertible<Source*, Part*> {};
template <class... Held, class Part>
struct lends<page_parts<Held...>, Part>
    : std::bool_constant<
          holds<std::remove_const_t<Part>, Held...> &&
          std::is_convertible_v<typename entry_of<std::remove_const_t<Part>, Held...>::type*, Part*>> {};
template <class... Held, class Part>
struct lends<const page_parts<Held...>, Part> : lends<page_parts<Held...>, Part> {};

} // namespace page_parts_detail

template <class... Parts>
class page_parts {
public:
    // From the page or a larger record; implicit, so that a call hands its record on unchanged.
    template <class Source>
    requires(page_parts_detail::lends<std::remove_reference_t<Source>, Parts>::value&&...)
        page_parts(Source&& source)
        : parts_(lend<Parts>(source)...) {} // NOLINT(google-explicit-constructor)

    // A record stands for any one of its parts where a reader takes that part alone.
    template <class Part>
    requires page_parts_detail::lends<page_parts, Part>::value
    operator Part&() const { // NOLINT(google-explicit-constructor)
        return get<std::remove_const_t<Part>>();
    }

    template <class Part>
    auto& get() const {
        return std::get<typename page_parts_detail::entry_of<Part, Parts...>::type&>(parts_);
    }

    // Each part by its name, where the record holds it.
    auto& location() const requires page_parts_detail::holds<browse_location_state, Parts...> {
        return get<browse_location_state>();
    }
    auto& repository() const requires page_parts_detail::holds<browse_repository_state, Parts...> {
        return get<browse_repository_state>();
    }
    auto& working() const requires page_parts_detail::holds<browse_working_state, Parts...> {
        return get<browse_working_state>();
    }
    auto& refs() const requires page_parts_detail::holds<browse_refs_state, Parts...> {
        return get<browse_refs_state>();
    }
    auto& history() const requires page_parts_detail::holds<browse_history_state, Parts...> {
        return get<browse_history_state>();
    }
    auto& message() const requires page_parts_detail::holds<browse_commit_message_state, Parts...> {
        return get<browse_commit_message_state>();
    }
    auto& layout() const requires page_parts_detail::holds<browse_layout_state, Parts...> {
        return get<browse_layout_state>();
    }
    auto& delivered() const requires page_parts_detail::holds<browse_delivered_state, Parts...> {
        return get<browse_delivered_state>();
    }
    auto& file_view() const requires page_parts_detail::holds<browse_file_view_state, Parts...> {
        return get<browse_file_view_state>();
    }
    auto& mode() const requires page_parts_detail::holds<browse_mode_state, Parts...> {
        return get<browse_mode_state>();
    }
    auto& command_history() const requires page_parts_detail::holds<browse_command_history_state, Parts...> {
        return get<browse_command_history_state>();
    }
    auto& navigation() const requires page_parts_detail::holds<browse_navigation_state, Parts...> {
        return get<browse_navigation_state>();
    }

private:
    template <class Part, class Source>
    static Part& lend(Source& source) {
        if constexpr (std::is_convertible_v<Source*, Part*>)
            return source;
        else
            return source.template get<std::remove_const_t<Part>>();
    }

    std::tuple<Parts&...> parts_;
};
