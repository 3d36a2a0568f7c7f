// The shared text services: made from the resource and settings loaders, buffers made on them,
// the Preferences' "ignored_snippets" followed while the environment lives and not after.
#include "render/text/font_factory.h"
#include "support/temp_dir.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/control/text_control_environment.h"
#include "text/view/snippets/snippet_manager.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class environment_test : public resources_test::resource_fixture {
public:
    environment_test() {
        std::filesystem::create_directories(dir / "cache");
        test_support::write_file(dir / "packages/User/Preferences.velvane-settings",
                                 "{\"ignored_snippets\": [\"old.velvane-snippet\"]}");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }
    settings_loader layers{loader, nullptr};
};

TEST_F(environment_test, makes_the_services_and_follows_the_preferences) {
    SP<settings> preferences;
    {
        text_control_environment environment(&loader, &layers, nullptr, nullptr, true);
        ASSERT_TRUE(environment.syntax_finder && environment.syntax_loader && environment.styler_manager &&
                    environment.meta_info_manager && environment.font_factory);
        ASSERT_TRUE(environment.snippet_manager && environment.completions);
        const text_control_init_data init = environment.init_data();
        EXPECT_EQ(init.snippet_manager, environment.snippet_manager);
        EXPECT_EQ(init.completions, environment.completions);
        EXPECT_EQ(init.syntax_finder, environment.syntax_finder.get());
        EXPECT_EQ(init.fonts, static_cast<FontFactory*>(environment.font_factory.get()));

        SP<TextBuffer> buffer = environment.create_buffer();
        EXPECT_EQ(buffer->size(), 0);
        EXPECT_EQ(buffer->storage().syntax(), environment.syntax_loader->plain_text());

        environment.load_settings();
        EXPECT_EQ(environment.ignored_snippets, (std::vector<std::string>{"old.velvane-snippet"}));
        EXPECT_TRUE(environment.snippet_manager->is_ignored("Packages/old.velvane-snippet"))
            << "the snippet index follows the list";
        preferences = layers.load("Preferences.velvane-settings");
        ASSERT_TRUE(preferences);
        value::array names;
        names.push_back(value("new.velvane-snippet"));
        preferences->set("ignored_snippets", value(std::move(names)));
        preferences->notify_changed();
        EXPECT_EQ(environment.ignored_snippets, (std::vector<std::string>{"new.velvane-snippet"}))
            << "a change of the Preferences takes effect at once";
    }
    // After the environment, a change of the Preferences calls nothing of it (ASan reports one that does).
    preferences->set("ignored_snippets", value(value::array{}));
    preferences->notify_changed();
}

} // namespace
