// Every test of an executable that links this measures and paints with the DejaVu faces: the
// machine's own font set differs from one machine to the next, and loading it leaves fontconfig's
// parse of its files behind.
#include "render/support/text_font_support.h"

#include <gtest/gtest.h>

namespace {

class test_fonts_environment : public ::testing::Environment {
public:
    void SetUp() override { test_support::use_test_fonts(); }
};

const auto* const fonts_environment = ::testing::AddGlobalTestEnvironment(new test_fonts_environment);

} // namespace
