// result<T> (a value or an error), optional<T>, and TRY to pass failures up.
#pragma once

#include "core/base/error.h"

#include <new>
#include <optional>
#include <type_traits>
#include <utility>

// Lets a function hand back either a value or the error that stopped it, without throwing. One
// flag, ok_, says which of the two union members is alive; the constructors set it, and copying,
// assigning and destroying all branch on it. The accessors do not test it, so callers ask ok()
// first. TRY does that for them: it moves the error into a return from the enclosing function, or
// moves the value out as the result of the expression. result<void> answers the same calls, so TRY
// takes both.
template <class T>
class [[nodiscard]] result {
public:
    result(const T& value) : ok_(true) { new (&value_) T(value); }
    result(T&& value) : ok_(true) { new (&value_) T(std::move(value)); }
    // Takes anything T can be built from, so a function returning result<std::string> can return a
    // string literal. The two exclusions keep a non-const result from being taken for a value
    // instead of copied, and leave errors to the error constructor.
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, result> &&
                                                !std::is_same_v<std::decay_t<U>, ::error>>>
    result(U&& value) : ok_(true) {
        new (&value_) T(std::forward<U>(value));
    }
    result(::error e) : ok_(false) { new (&error_)::error(std::move(e)); }
    result(const result& other) : ok_(other.ok_) {
        if (ok_)
            new (&value_) T(other.value_);
        else
            new (&error_)::error(other.error_);
    }
    // The source keeps its flag and a moved-from member, which its own destructor still has to
    // end.
    result(result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) : ok_(other.ok_) {
        if (ok_)
            new (&value_) T(std::move(other.value_));
        else
            new (&error_)::error(std::move(other.error_));
    }
    result& operator=(const result& other) {
        // Without this check destroy() would end the very member about to be copied.
        if (this != &other) {
            destroy();
            ok_ = other.ok_;
            if (ok_)
                new (&value_) T(other.value_);
            else
                new (&error_)::error(other.error_);
        }
        return *this;
    }
    result& operator=(result&& other) noexcept(std::is_nothrow_move_constructible_v<T>) {
        if (this != &other) {
            destroy();
            ok_ = other.ok_;
            if (ok_)
                new (&value_) T(std::move(other.value_));
            else
                new (&error_)::error(std::move(other.error_));
        }
        return *this;
    }
    ~result() { destroy(); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }

    // Only when ok().
    T& value() & { return value_; }
    const T& value() const& { return value_; }
    T&& value() && { return std::move(value_); }
    T release_value() { return std::move(value_); }

    // Only when !ok().
    const ::error& error() const { return error_; }
    ::error take_error() { return std::move(error_); }

private:
    // A union does not know its live member, so the right destructor has to be called by hand.
    void destroy() {
        if (ok_)
            value_.~T();
        else
            error_.~error();
    }

    bool ok_;
    union {
        T value_;
        ::error error_;
    };
};

template <>
class [[nodiscard]] result<void> {
public:
    result() = default;
    result(::error e) : ok_(false), error_(std::move(e)) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    void value() const {}
    void release_value() const {}
    const ::error& error() const { return error_; }
    ::error take_error() { return std::move(error_); }

private:
    // Starts as success, so a plain return {} reports that nothing went wrong.
    bool ok_ = true;
    ::error error_;
};

// A value or nothing; an empty optional carries no error text.
template <class T>
class [[nodiscard]] optional : public std::optional<T> {
public:
    using std::optional<T>::optional;
    using std::optional<T>::operator=;
};

// Evaluates a result-returning expression; on failure returns its error from the enclosing
// function (whose result type takes an error), otherwise yields the value.
#define TRY(expression)                                                                                      \
    ({                                                                                                       \
        auto&& try_result_ = (expression);                                                                   \
        if (!try_result_.ok())                                                                               \
            return try_result_.take_error();                                                                 \
        try_result_.release_value();                                                                         \
    })
