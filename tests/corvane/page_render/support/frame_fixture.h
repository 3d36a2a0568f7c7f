// A browse page rendered into a control tree without a window: the page of the browse tests'
// fixture, the tab's timers on a manual clock, and helpers that find the frame's parts.
#pragma once

#include "../support/control_dump.h"
#include "corvane/browse/support/page_fixture.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/page_render/frame/main_container.h"
#include "corvane/page_render/frame/page_keys.h"
#include "corvane/page_render/root/browse_page_render.h"
#include "ui/builders/lazy/lazy_pixel_container_control.h"
#include "ui/builders/panes/sidebar_container.h"
#include "ui/builders/panes/split_container.h"
#include "ui/builders/support/manual_timers.h"

#include <gtest/gtest.h>

#include <memory>

namespace page_test {

// The key a keyed builder left on the control; null when it carries none of that type.
template <class Key>
const Key* key_of(control* c) {
    return c ? c->key().as<Key>() : nullptr;
}

// The first control of that type in tree order; null when there is none.
template <class T>
T* find_control(control& root) {
    for (const dumped_control& line : dump(root))
        if (auto* found = dynamic_cast<T*>(line.self))
            return found;
    return nullptr;
}

using details_container = lazy_pixel_container_control<lazy_details_key_t>;

struct frame_fixture : browse_test::page_fixture {
    manual_timers timers;
    repo_client_context client;
    browse_page_changes changes;
    SP<control> made;

    frame_fixture() { client.timers = &timers.timers; }

    browse_page_post post() {
        return [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
    }
    std::unique_ptr<control_builder> builder() { return render_browse_page(page, client, changes, post()); }

    // A fresh tree for the page as it is.
    main_container_control& render() {
        made = builder()->create();
        return root();
    }
    // The page rendered again over the tree it rendered before.
    void rerender() {
        auto again = builder();
        ASSERT_TRUE(again->can_update(made.get()));
        again->update(*made);
    }
    main_container_control& root() { return static_cast<main_container_control&>(*made); }

    // The content of the details panel (inside its "details_panel" container).
    control* details_content() {
        details_container* lazy = find_control<details_container>(*made);
        if (!lazy || !lazy->current())
            return nullptr;
        return lazy->current()->first_child();
    }

    // The page knows the commit's record.
    void load_commit(int row, std::string message = "subject") {
        auto record = std::make_shared<commit>();
        record->id = row_id(row);
        record->message = std::move(message);
        page.commits.push_back(record);
    }
};

} // namespace page_test
