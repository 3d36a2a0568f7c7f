// A buffer with views on the monospace grid: scripted 8-pixel fonts with 16-pixel rows, the grid
// layout factory and a settings object per view.
#pragma once

#include "core/concurrency/work_queue.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/support/buffer_fixture.h"
#include "text/buffer/support/grid_layout.h"
#include "text/buffer/support/scripted_fonts.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/resources/settings/settings.h"

struct view_fixture : buffer_fixture {
    scripted_font_factory fonts;
    grid_layout_factory layouts;
    work_queue queue;
    view_services services;
    SP<settings> values = make_sp<settings>();
    SP<TextBufferView> view;

    explicit view_fixture(const std::u32string& text = {}) : buffer_fixture(text) {
        fonts.script = [](const std::string&, uint32_t) {
            font_script s;
            s.advance = s.m_advance = s.char_width = 8;
            s.line_height = 16;
            return s;
        };
        services.fonts = &fonts;
        services.layouts = &layouts;
        services.main_queue = &queue;
        view = make_view();
    }
    // A view with its own settings object (or the given one) and, when given, a shared selection.
    SP<TextBufferView> make_view(SP<settings> with = nullptr, SP<TextBufferSelection> shared = nullptr) {
        SP<TextBufferView> v = make_sp<TextBufferView>(buffer, services, shared);
        v->options(with ? with : values, false);
        return v;
    }
    // Applies changed settings to the fixture's view.
    void set(const char* key, value v) {
        values->set(key, std::move(v));
        values->notify_changed();
    }
    grid_layout* layout(const SP<TextBufferView>& v) {
        return static_cast<grid_layout*>(v->renderer().get());
    }
};
