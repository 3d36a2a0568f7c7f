// Loading the OpenGL entry points: required and optional names, where a failure stops, and the
// once-per-process rule.
#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gl/gl_api.h"
#include "platform/support/gl_test_context.h"

namespace {

// What the lookup was asked for, and which names it pretends the driver lacks.
std::vector<std::string> asked;
std::set<std::string> missing;

// The name is recorded before the check for a missing one, so a refused name is still the last
// entry in `asked`. Names that are not refused get their real address from `egl_proc_lookup`.
void* recording_lookup(const char* name) {
    asked.emplace_back(name);
    if (missing.count(name))
        return nullptr;
    return egl_proc_lookup(name);
}

// One context serves the whole suite: it is made before the first test and dropped after the last.
// Each test starts with an unloaded table and empty recordings, and leaves a table loaded through
// the default lookup.
class gl_entry_points : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context->ready());
        // A load that finds the table already filled asks for nothing, so without this reset
        // `asked` would stay empty and the checks on it would fail.
        reset_gl_functions();
        asked.clear();
        missing.clear();
    }
    void TearDown() override {
        // Later tests find the real table.
        reset_gl_functions();
        std::string error;
        load_gl_functions(error);
    }

    static void SetUpTestSuite() { context = std::make_unique<test_support::gl_test_context>(); }
    static void TearDownTestSuite() { context.reset(); }

    // Static because the suite-level set-up and tear-down are static functions and run outside any
    // test object.
    static inline std::unique_ptr<test_support::gl_test_context> context;
};

TEST_F(gl_entry_points, a_missing_required_name_fails_with_its_name_and_stops_the_lookups) {
    missing = {"glTexBuffer"};
    std::string error;
    EXPECT_FALSE(load_gl_functions(error, recording_lookup));
    EXPECT_EQ(error, "Failed to load OpenGL function: glTexBuffer");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), "glTexBuffer") << "nothing after the missing name is asked for";
    EXPECT_EQ(gl::glTexBuffer, nullptr);
    EXPECT_FALSE(gl_functions_loaded());
}

TEST_F(gl_entry_points, optional_names_may_be_missing) {
    const std::vector<std::set<std::string>> cases = {
        {"glQueryCounter"},
        {"glDebugMessageCallbackARB", "glDebugMessageControlARB"},
        {"glGetQueryObjectiv", "glGetQueryObjectui64v"},
    };
    for (const std::set<std::string>& lacking : cases) {
        // `SetUp` only prepares the first case. Each successful load leaves the table loaded, and
        // the next case would then look nothing up.
        reset_gl_functions();
        asked.clear();
        missing = lacking;
        std::string error;
        EXPECT_TRUE(load_gl_functions(error, recording_lookup)) << *lacking.begin() << ": " << error;
        // The count includes the names that were refused, since they are recorded first. Reaching
        // 59 shows that the lookups go on past an absent optional name.
        EXPECT_EQ(asked.size(), 59u);
        EXPECT_TRUE(error.empty());
        if (lacking.count("glQueryCounter")) {
            EXPECT_EQ(gl::glQueryCounter, nullptr);
        }
    }
}

TEST_F(gl_entry_points, the_table_asks_for_every_name_once_in_order_and_a_second_load_asks_nothing) {
    std::string error;
    ASSERT_TRUE(load_gl_functions(error, recording_lookup));
    ASSERT_EQ(asked.size(), 59u);
    EXPECT_EQ(asked.front(), "glActiveTexture");
    EXPECT_EQ(asked.back(), "glVertexAttribPointer");
    // The two the renderer calls beside the original list, right after glGenQueries.
    const auto at = [&](const char* name) {
        return std::find(asked.begin(), asked.end(), name) - asked.begin();
    };
    // A name that was never asked for gives the position `asked.size()`, here 59. If
    // `glGenQueries` were absent, the right-hand side would be 60, which no position can equal, so
    // the check would fail.
    EXPECT_EQ(at("glGenRenderbuffers"), at("glGenQueries") + 1);
    EXPECT_EQ(at("glGenVertexArrays"), at("glGenQueries") + 2);
    EXPECT_NE(gl::glGenRenderbuffers, nullptr);
    EXPECT_NE(gl::glGenVertexArrays, nullptr);

    // Emptied so that anything recorded from here on can only come from the second load.
    asked.clear();
    EXPECT_TRUE(load_gl_functions(error, recording_lookup));
    EXPECT_TRUE(asked.empty());
}

} // namespace
