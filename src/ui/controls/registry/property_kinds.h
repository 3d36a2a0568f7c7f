// The three kinds of property: a plain getter and setter with a default, a compound property that
// forwards to a property of a sub-object ("layer0.tint"), and an alias under a second name.
// Included only by the files that register a class's properties.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/registry/control_class_info.h"
#include "ui/controls/registry/property_value.h"

template <class C, class T>
class property_impl final : public property {
public:
    using getter = T (*)(const C&);
    using setter = void (*)(C&, T);

    property_impl(std::string name, getter get, setter set, T default_value)
        : property(std::move(name)), get_(get), set_(set), default_(std::move(default_value)) {}

    value get_value(const property_holder& holder) const override {
        return to_property_value(get_(owner(holder)));
    }
    void set_value(property_holder& holder, const value& v) const override {
        T converted{};
        if (from_property_value(v, converted))
            set_(static_cast<C&>(holder), std::move(converted));
    }
    bool is_default(const property_holder& holder) const override { return get_(owner(holder)) == default_; }
    void reset_to_default(property_holder& holder) const override { set_(static_cast<C&>(holder), default_); }

private:
    static const C& owner(const property_holder& holder) { return static_cast<const C&>(holder); }

    getter get_;
    setter set_;
    T default_;
};

// Reads and sets the alias like the property it stands for, which alone answers for defaults and
// resets: the alias always reports its default and never resets.
template <class C, class T>
class property_alias_impl final : public property {
public:
    using getter = T (*)(const C&);
    using setter = void (*)(C&, T);

    property_alias_impl(std::string name, getter get, setter set)
        : property(std::move(name)), get_(get), set_(set) {}

    value get_value(const property_holder& holder) const override {
        return to_property_value(get_(static_cast<const C&>(holder)));
    }
    void set_value(property_holder& holder, const value& v) const override {
        T converted{};
        if (from_property_value(v, converted))
            set_(static_cast<C&>(holder), std::move(converted));
    }
    bool is_default(const property_holder&) const override { return true; }
    void reset_to_default(property_holder&) const override {}

private:
    getter get_;
    setter set_;
};

// "prefix.name" over one property of the sub-object class S. The change accessor is asked only
// when something changes, because owners use it to learn that the sub-object was touched.
template <class C, class S>
class compound_property_impl final : public property {
public:
    using reader = const S& (*)(const C&);
    using changer = S& (*)(C&);

    compound_property_impl(std::string name, reader read, changer change, const property& inner)
        : property(std::move(name)), read_(read), change_(change), inner_(inner) {}

    value get_value(const property_holder& holder) const override {
        return inner_.get_value(sub_object(holder));
    }
    void set_value(property_holder& holder, const value& v) const override {
        if (inner_.get_value(sub_object(holder)).equals(v))
            return;
        inner_.set_value(change_(static_cast<C&>(holder)), v);
    }
    bool is_default(const property_holder& holder) const override {
        return inner_.is_default(sub_object(holder));
    }
    void reset_to_default(property_holder& holder) const override {
        if (inner_.is_default(sub_object(holder)))
            return;
        inner_.reset_to_default(change_(static_cast<C&>(holder)));
    }

private:
    const S& sub_object(const property_holder& holder) const { return read_(static_cast<const C&>(holder)); }

    reader read_;
    changer change_;
    const property& inner_;
};

template <class C, class T>
property* register_property(property_table& table, std::string name, typename property_impl<C, T>::getter get,
                            typename property_impl<C, T>::setter set, T default_value) {
    return table.add(
        std::make_unique<property_impl<C, T>>(std::move(name), get, set, std::move(default_value)));
}

template <class C, class T>
property* register_property_alias(property_table& table, std::string name,
                                  typename property_alias_impl<C, T>::getter get,
                                  typename property_alias_impl<C, T>::setter set) {
    return table.add(std::make_unique<property_alias_impl<C, T>>(std::move(name), get, set));
}

// One "prefix.name" property for every property of the sub-object class's own table, in its
// registration order.
template <class C, class S>
void register_compound_property(property_table& table, const std::string& prefix,
                                typename compound_property_impl<C, S>::reader read,
                                typename compound_property_impl<C, S>::changer change,
                                const control_class_info& sub_object_record) {
    for (const property* inner : sub_object_record.properties().in_index_order()) {
        std::string name = prefix + "." + inner->property_name().to_string();
        table.add(std::make_unique<compound_property_impl<C, S>>(std::move(name), read, change, *inner));
    }
}
