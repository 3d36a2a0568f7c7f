// Header labels: the case transform and the "case" property.
#include "ui/widgets/labels/header_label_control.h"

#include "ui/controls/registry/property_kinds.h"

namespace {

// Keeps the text as it was given and hands the base label a converted copy, so the case can change
// later without losing the original. Both set_text and set_case end in label_control::set_text
// with the converted text, and measuring and drawing stay with the base class. The "case" property
// goes through the same set_case, with these names indexed by the enum's numbers 0 to 2, so their
// order must match header_case_t.
const char* const case_names[] = {"upper", "lower", "title"};

// Crosses as its name; a stored number outside the names reads as null, and only an exact name is
// taken.
class header_case_property final : public property {
public:
    header_case_property() : property("case") {}

    value get_value(const property_holder& holder) const override {
        const int32_t n = int32_t(owner(holder).letter_case());
        if (n < 0 || n > 2)
            return value();
        return value(case_names[n]);
    }
    void set_value(property_holder& holder, const value& v) const override {
        // A value that is not a string leaves the case as it is, as does a name the loop below
        // does not find; neither resets it to upper.
        if (!v.is_string())
            return;
        for (int32_t n = 0; n < 3; ++n) {
            if (v.string_value() == case_names[n]) {
                static_cast<header_label_control&>(holder).set_case(header_case_t(n));
                return;
            }
        }
    }
    bool is_default(const property_holder& holder) const override {
        return owner(holder).letter_case() == header_case_t::upper;
    }
    void reset_to_default(property_holder& holder) const override {
        static_cast<header_label_control&>(holder).set_case(header_case_t::upper);
    }

private:
    static const header_label_control& owner(const property_holder& holder) {
        return static_cast<const header_label_control&>(holder);
    }
};

property_table make_header_properties() {
    property_table table;
    table.add(std::make_unique<header_case_property>());
    return table;
}

char upper(char c) {
    // Bytes outside a to z pass through unchanged, so multi-byte UTF-8 characters stay whole and
    // the text keeps its length.
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

std::string apply_header_case(const std::string& text, header_case_t letter_case) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        switch (letter_case) {
        case header_case_t::upper:
            out[i] = upper(out[i]);
            break;
        case header_case_t::lower:
            out[i] = lower(out[i]);
            break;
        case header_case_t::title:
            // Title case also lowers the rest of each word: "fOO-bar baz" becomes "Foo-bar Baz",
            // since the hyphen starts no word.
            out[i] = i == 0 || text[i - 1] == ' ' ? upper(out[i]) : lower(out[i]);
            break;
        }
    }
    return out;
}

header_label_control::header_label_control() : label_control(std::string()) {}

const control_class_info& header_label_control::class_record() {
    static const control_class_info record =
        make_class_record("header_label_control", make_header_properties(), &label_control::class_record());
    return record;
}

const control_class_info& header_label_control::get_class_record() const {
    return class_record();
}

void header_label_control::set_text(const std::string& text) {
    if (text == raw_text_)
        return;
    raw_text_ = text;
    // The qualified call reaches the base setter; a virtual call would come back here. The base
    // compares converted texts, so going from "Abc" to "ABC" in upper case updates raw_text_
    // without a new layout.
    label_control::set_text(apply_header_case(raw_text_, case_));
}

void header_label_control::set_case(header_case_t letter_case) {
    if (letter_case == case_)
        return;
    case_ = letter_case;
    // This class's own set_text would return early here because the raw text has not changed, so
    // the converted text goes straight to the base.
    label_control::set_text(apply_header_case(raw_text_, case_));
}
