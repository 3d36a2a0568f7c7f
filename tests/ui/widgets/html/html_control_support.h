// Shared by the HTML control tests: a headless window with the DejaVu faces and a recording menu
// delegate, data: URLs, and the broken-image picture served from the source tree.
#pragma once

#include "platform/menu/px_menu.h"
#include "platform/support/recording_menu_delegate.h"
#include "render/support/text_font_support.h"
#include "render/support/texture_files.h"
#include "ui/widgets/html/html_control.h"
#include "ui/window/support/window_test_support.h"

#include <functional>
#include <string>
#include <vector>

// A data: URL of the bytes, base64 encoded.
std::string data_url(const std::string& media_type, const std::string& bytes);

// The texture cache reads "res://" URLs from the source tree's res folder through a stepping reader;
// answers it so that a test can decide when reads finish.
test_support::stepping_reader& resource_reader();

// Runs the action with a fake desktop opener first on PATH and answers what it was given: one line
// "<argument count>|<first argument>" per call, empty when nothing came within 10 s.
std::string run_with_fake_opener(const std::function<void()>& action);

// Asks for the broken-image picture and finishes its read, so pixel tests see it.
void load_broken_image();

class html_control_test : public window_test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override {
        window_test::SetUp();
        // Before anything draws: the broken-image picture is requested once per process.
        resource_reader();
        saved_delegate_ = px_default_menu_delegate();
        px_set_default_menu_delegate(&delegate);
    }
    void TearDown() override {
        px_set_default_menu_delegate(saved_delegate_);
        window_test::TearDown();
    }

    test_support::recording_menu_delegate delegate;

private:
    px_menu_delegate* saved_delegate_ = nullptr;
};
