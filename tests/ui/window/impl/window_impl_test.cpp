// The window over a native window: its event entry through the aspects, the control-tree dump's
// click, the passes and their caps, invalidation, closing through the weak handle, the first paint
// and the animation clock.
#include "ui/window/support/window_test_support.h"

#include "platform/window/log_flags.h"
#include "ui/window/aspects/window_aspect.h"
#include "ui/window/impl/window_list.h"

namespace {

// Writes "<name> handle <kind>" or "<name> notify <kind>" and consumes the kinds it is told to.
class recording_aspect : public window_aspect {
public:
    recording_aspect(std::string name, std::vector<std::string>& log, std::vector<int32_t> consumes = {})
        : name_(std::move(name)), log_(log), consumes_(std::move(consumes)) {}
    bool handle_event(px_event_t* event) override {
        log_.push_back(name_ + " handle " + std::to_string(event->kind));
        return std::find(consumes_.begin(), consumes_.end(), event->kind) != consumes_.end();
    }
    void notify_event(px_event_t* event) override {
        log_.push_back(name_ + " notify " + std::to_string(event->kind));
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    std::vector<int32_t> consumes_;
};

class window_impl_test : public window_test {
protected:
    // A window with three recording aspects in place of the factory's.
    window_impl* bare_window(control* root = nullptr, std::vector<int32_t> second_consumes = {}) {
        px_window_t* native = open_window(new_log());
        EXPECT_NE(native, nullptr);
        auto* w = new window_impl(native, root);
        w->add_aspect(std::make_unique<recording_aspect>("a", notes));
        w->add_aspect(std::make_unique<recording_aspect>("b", notes, std::move(second_consumes)));
        w->add_aspect(std::make_unique<recording_aspect>("c", notes));
        if (root)
            root->set_window(w);
        w->set_handler(&owner);
        return w;
    }
};

TEST_F(window_impl_test, aspects_after_a_consumer_are_only_notified) {
    window_impl* w = bare_window(nullptr, {px_event_key});
    px_event_t key(px_event_key, w->native_window());
    EXPECT_TRUE(w->handle_event(&key));
    px_event_t character(px_event_char, w->native_window());
    EXPECT_FALSE(w->handle_event(&character));
    EXPECT_EQ(notes, (std::vector<std::string>{"a handle 0", "b handle 0", "c notify 0", "a handle 1",
                                               "b handle 1", "c handle 1"}));
}

TEST_F(window_impl_test, the_destroy_event_is_reported_once_and_nothing_follows) {
    window_impl* w = bare_window();
    px_window_t* native = w->native_window();
    px_event_t destroyed(px_event_destroyed, native);
    EXPECT_TRUE(w->handle_event(&destroyed));
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_EQ(w->native_window(), nullptr);
    EXPECT_FALSE(w->handle_event(&destroyed));
    px_event_t key(px_event_key, native);
    EXPECT_FALSE(w->handle_event(&key));
    EXPECT_EQ(owner.destroyed, 1);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(list_windows().empty());
    // The native record still owns the window and deletes it at shut-down.
}

TEST_F(window_impl_test, a_destroy_event_is_consumed_without_an_owner) {
    window_impl* w = bare_window();
    w->set_handler(nullptr);
    px_event_t destroyed(px_event_destroyed, w->native_window());
    EXPECT_TRUE(w->handle_event(&destroyed));
}

} // namespace
