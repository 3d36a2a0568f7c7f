// A header row over a body that takes the rest: the details panel's tab bar over its content, and
// the tree file view's file header over the file.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

#include <memory>

// Main thread. Class "tree_details".
class header_body_container : public control {
public:
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    control* header() const { return header_.get(); }
    control* body() const { return body_.get(); }
    // Each replaces the previous child (null removes it); a new body becomes the focused child.
    void set_header(control* header);
    void set_body(control* body);

    // The header is as high as it prefers, in whole device pixels; the body fills the rest.
    void on_layout() override;
    measure_result measure(vec2 available) override;
    void child_measure_changed(control* child) override;

protected:
    ~header_body_container() override = default;

private:
    SP<control> header_;
    SP<control> body_;
};

class header_body_container_builder : public control_builder {
public:
    header_body_container_builder(const char* theme_class, std::unique_ptr<control_builder> header,
                                  std::unique_ptr<control_builder> body)
        : theme_class(theme_class), header(std::move(header)), body(std::move(body)) {}

    const char* theme_class;
    std::unique_ptr<control_builder> header; // may be null: no header
    std::unique_ptr<control_builder> body;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
