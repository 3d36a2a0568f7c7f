// The title of a renamed file: the old path, an arrow and the new path, with the characters the
// rename removed and added in labels of their own.
#pragma once

#include "ui/builders/protocol/control_builder.h"

#include <string>

class renamed_title_builder : public control_builder {
public:
    renamed_title_builder(std::string old_path, std::string new_path)
        : old_path(std::move(old_path)), new_path(std::move(new_path)) {}

    // UTF-8.
    std::string old_path;
    std::string new_path;

    // The title is made once per control: the paths of a shown file do not change.
    void update(control&) override {}

protected:
    // A line container of class "renamed_file_container" holding the labels.
    SP<control> make() override;
    bool accepts(control* existing) override;
};
