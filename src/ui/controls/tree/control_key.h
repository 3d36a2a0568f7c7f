// The key a builder gives the control it makes, kept on the control: a render matches a keyed
// builder only with a control made under an equal key, wherever that control stands among its
// siblings, so a control that moved keeps its state (focus, scroll position, animations).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>

// A key's hash: std::hash where the type has one, else a key_hash(value) found next to the type.
template <class T>
size_t control_key_hash(const T& value) {
    if constexpr (requires { std::hash<T>{}(value); })
        return std::hash<T>{}(value);
    else
        return key_hash(value);
}

// Combines two hashes (for keys made of several fields).
constexpr size_t combine_key_hashes(size_t seed, size_t hash) {
    return seed ^ (hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// A value of any type with == and a hash, or none. Copies share the one immutable value. Two keys
// are equal when both are none or both hold equal values of the same type.
class control_key {
public:
    control_key() = default;

    template <class T>
    static control_key of(T value) {
        control_key key;
        const size_t hash = control_key_hash(value);
        key.value_ = std::make_shared<const typed<T>>(std::move(value), hash);
        return key;
    }

    bool empty() const { return !value_; }
    size_t hash() const { return value_ ? value_->hash : 0; }

    // The value when it is a T; null for none or another type.
    template <class T>
    const T* as() const {
        if (!value_ || value_->type() != typeid(T))
            return nullptr;
        return &static_cast<const typed<T>&>(*value_).value;
    }

    friend bool operator==(const control_key& a, const control_key& b) {
        if (a.value_ == b.value_)
            return true;
        if (!a.value_ || !b.value_ || a.value_->hash != b.value_->hash)
            return false;
        return a.value_->type() == b.value_->type() && a.value_->equals(*b.value_);
    }

private:
    struct holder {
        explicit holder(size_t hash) : hash(hash) {}
        virtual ~holder() = default;
        virtual const std::type_info& type() const = 0;
        // other is of the same type.
        virtual bool equals(const holder& other) const = 0;
        size_t hash;
    };

    template <class T>
    struct typed final : holder {
        typed(T value, size_t hash) : holder(hash), value(std::move(value)) {}
        const std::type_info& type() const override { return typeid(T); }
        bool equals(const holder& other) const override {
            return value == static_cast<const typed&>(other).value;
        }
        T value;
    };

    std::shared_ptr<const holder> value_;
};

struct control_key_hasher {
    size_t operator()(const control_key& key) const { return key.hash(); }
};
