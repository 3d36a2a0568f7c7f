// A label that shows its text in upper, lower or title case (ASCII letters only).
#pragma once

#include <cstdint>
#include <string>

#include "ui/widgets/labels/label_control.h"

enum class header_case_t : int32_t {
    upper = 0,
    lower = 1,
    title = 2,
};

// The text in the case; only ASCII letters change, and only a space starts a title-case word.
std::string apply_header_case(const std::string& text, header_case_t letter_case);

// Main thread.
class header_label_control : public label_control {
public:
    // Empty, upper case.
    header_label_control();

    // "header_label_control" (parent "label_control") with "case" ("upper", "lower", "title").
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    // Keeps the text as given and shows it in the case.
    void set_text(const std::string& text) override;
    const std::string& raw_text() const { return raw_text_; }
    header_case_t letter_case() const { return case_; }
    void set_case(header_case_t letter_case);

protected:
    ~header_label_control() override = default;

private:
    header_case_t case_ = header_case_t::upper;
    std::string raw_text_;
};
