// The clone form inside the welcome page, as far as the tab needs it before the form itself lands:
// its destination folder and whether the clipboard has been offered to it.
// Stand-in until the clone form lands.
#pragma once

#include <string>

class clone_page {
public:
    // destination: the folder the form starts from (the last folder cloned into).
    explicit clone_page(std::string destination) : destination_(std::move(destination)) {}

    const std::string& destination() const { return destination_; }
    // The form has handled its first source-URL text (the clipboard's), whatever it was; the
    // welcome page is ready from then on.
    bool clipboard_offered() const { return clipboard_offered_; }
    void offer_clipboard_text(const std::string&) { clipboard_offered_ = true; }

private:
    std::string destination_;
    bool clipboard_offered_ = false;
};
