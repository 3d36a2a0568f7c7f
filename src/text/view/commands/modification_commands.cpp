// The commands over the changes against the reference text (walking, reverting, the inline diff of
// hunks) and the link under the pointer.
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "platform/px_shell.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/commands/region_jumps.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/model/regex_error.h"
#include "text/storage/model/token_storage.h"
#include "text/view/commands/pointer_position.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"

#include <algorithm>

namespace {

// Walks and reverts changes, toggles inline diffs and opens the link under the pointer. The hunk
// commands turn an "event" argument into a line through event_line, and fall back to the selection
// when that gives none. Their visibility test and their run resolve the same event, so a menu
// entry and its action concern the same line. The link command resolves an offset instead and
// caches its last result, because caption, visibility and run each ask for it. The constant caps
// the unbroken run of text that is searched for a link.
constexpr int64_t link_search_limit = 2048;

// Tests presence only. An event that is present but malformed still counts, and event_line then
// fails on it, which hides the hunk commands.
bool has_event(const value& args) {
    return args.is_object() && args.members().count("event") != 0;
}

// A hunk starts on the line, or runs through its start.
bool hunk_at_line(TextBuffer& buffer, const text_region& line) {
    region_set hunks;
    // The query region is empty and sits at the line's start, so the result is filtered again
    // below.
    buffer.modified_hunks(make_region(line.a, line.a), hunks, nullptr);
    return std::any_of(hunks.regions.begin(), hunks.regions.end(), [&](const text_region& h) {
        // The end is inclusive, so an empty hunk at 40..40 is found for a line that starts at 40;
        // a half-open test would miss it.
        return region_begin(h) <= line.a && line.a <= region_end(h);
    });
}

using view_body = void (*)(TextBufferView&);

class modification_walk_command final : public text_command {
public:
    modification_walk_command(skyline_text_control* control, const char* name, view_body body)
        : text_command(control), name_(name), body_(body) {}
    const char* name() const override { return name_; }
    bool is_enabled(const value&) const override { return has_modifications(control_->view().buffer()); }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value&) override { body_(*view); }

private:
    // Not copied; the string must outlive the command, as the literals from the factories do.
    const char* name_;
    view_body body_;
};

class revert_modification_command final : public text_command {
public:
    using text_command::text_command;
    const char* name() const override { return "revert_modification"; }
    bool is_enabled(const value&) const override { return has_modifications(control_->view().buffer()); }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value&) override {
        // The regions are copied first, so that selection changes caused by the edits do not alter
        // the set being worked through.
        revert_modifications(view->buffer(), region_set_copy(view->selection()->regions()));
    }
};

// revert_hunk and toggle_inline_diff act on the line under a pointer event when they have one.
class hunk_command : public text_command {
public:
    using text_command::text_command;
    bool is_enabled(const value&) const override { return has_modifications(control_->view().buffer()); }
    // Without an event the command is always listed. With one it shows only when the line under
    // the pointer touches a hunk.
    bool is_visible(const value& args) const override {
        if (!has_event(args))
            return true;
        TextBuffer& buffer = control_->view().buffer();
        text_region line;
        // The order matters: event_line fills in line, which hunk_at_line then reads, and an
        // unmodified buffer ends the test before either runs.
        return has_modifications(buffer) && event_line(*control_, args, line) && hunk_at_line(buffer, line);
    }
};

class revert_hunk_command final : public hunk_command {
public:
    using hunk_command::hunk_command;
    const char* name() const override { return "revert_hunk"; }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override {
        text_region line;
        // The pointer's line wins over the selection, so a click on one hunk does not revert
        // others that happen to be selected.
        if (event_line(*control_, args, line))
            revert_hunks(view->buffer(), region_set_from_region(line));
        else
            revert_hunks(view->buffer(), region_set_copy(view->selection()->regions()));
    }
};

class toggle_inline_diff_command final : public hunk_command {
public:
    using hunk_command::hunk_command;
    const char* name() const override { return "toggle_inline_diff"; }
    const char* caption(const value& args, inline_buffer* buffer) const override {
        text_region line;
        // With no line to inspect, the caption cannot tell showing from hiding and stays neutral.
        if (!event_line(*control_, args, line))
            return write_caption("Toggle Diff Hunk", buffer);
        const region_set shown = control_->view().buffer().shown_inline_diff();
        const bool hide = std::any_of(shown.regions.begin(), shown.regions.end(), [&](const text_region& r) {
            // Half-open, unlike the test in hunk_at_line: a shown region 40..60 gives "Hide Diff
            // Hunk" for a line starting at 40, but not for one starting at 60.
            return region_begin(r) <= line.a && line.a < region_end(r);
        });
        return write_caption(hide ? "Hide Diff Hunk" : "Show Diff Hunk", buffer);
    }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override {
        TextBuffer& buffer = view->buffer();
        text_region line;
        if (event_line(*control_, args, line)) {
            // A pointer toggle passes false and ignores "prefer_hide", which is read only on the
            // selection path below.
            buffer.toggle_inline_diff(region_set_from_region(line), false);
            return;
        }
        // Each selected region is widened to whole lines, so a bare caret still covers its line.
        // The end is held to the buffer size, and the max keeps it from falling before the start.
        region_set lines;
        for (const text_region& r : view->selection()->regions().regions) {
            const int64_t start = buffer.line_start(region_begin(r));
            const int64_t end = std::min<int64_t>(buffer.full_line_end(region_end(r)), buffer.size());
            region_set_add(lines, make_region(start, std::max(start, end)));
        }
        buffer.toggle_inline_diff(lines, arg_bool(args, "prefer_hide", false));
    }
};

bool is_link_break(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U' ';
}

// The address pattern: a web address that cannot end in a full stop or other closing punctuation.
const std::string& url_pattern() {
    static const std::string pattern =
        std::string("\\b(?:https?://(?:(?:[\\w\\d\\-]+(?:\\.[\\w\\d\\-.]+)+)|localhost)|www\\.[\\w\\d\\-]+"
                    "(?:\\.[\\w\\d\\-.]+)+)/?[\\w\\d\\-.?,!'(){}\\[\\]/+&@%$#=:") +
        "\"" + "|~;]*[\\w\\d\\-~:/#@$*+=]";
    return pattern;
}

class open_context_url_command final : public command {
public:
    explicit open_context_url_command(skyline_text_control* control) : control_(control) {}
    const char* name() const override { return "open_context_url"; }
    const char* caption(const value& args, inline_buffer* buffer) const override {
        // The reference points at the cached string and holds only until the next find_link call,
        // so it is used up at once.
        const std::string& link = find_link(args);
        return write_caption(link.empty() ? std::string("Open URL") : "Open " + link, buffer);
    }
    bool is_visible(const value& args) const override { return !find_link(args).empty(); }
    using command::run;
    void run(const value& args) override {
        // Copied, unlike in caption, so that the text stays intact even if the cache is refilled
        // while the link is being opened.
        const std::string link = find_link(args);
        if (link.empty())
            return;
        // The opener takes web addresses with their scheme only.
        px_shell_open(link.rfind("www.", 0) == 0 ? "https://" + link : link);
    }

private:
    // Returns the link at the event's offset, or an empty string. The result stays cached until
    // the offset or the buffer's change count differs.
    const std::string& find_link(const value& args) const {
        int64_t p = 0;
        if (!event_text_position(*control_, args, p)) {
            // A failed lookup also resets the key, so a stale link cannot be returned and the next
            // valid offset is searched afresh.
            link_.clear();
            position_ = -1;
            return link_;
        }
        TextBuffer& buffer = control_->view().buffer();
        // An empty result counts as a hit too, so hovering over plain text does not repeat the
        // search.
        if (p == position_ && buffer.change_count == change_count_)
            return link_;
        position_ = p;
        change_count_ = buffer.change_count;
        link_ = search(buffer, p);
        return link_;
    }

    // Tries the syntax scope first and returns that region's text unchecked by the pattern.
    // Otherwise it isolates the unbroken run around p and matches the address pattern inside it.
    static std::string search(TextBuffer& buffer, int64_t p) {
        const char* link_scope = "markup.underline.link";
        text_region scoped;
        // No character exists at the end of the buffer, so the scope test is skipped there; the
        // scan below still handles that offset by looking backwards.
        if (p < buffer.size() && buffer.match_selector(p, link_scope) &&
            buffer.selector_region(p, link_scope, scoped))
            return buffer.region_text(scoped);
        const int64_t n = buffer.size();
        const int64_t floor = std::max<int64_t>(0, p - link_search_limit);
        int64_t j = std::min(p, n);
        // Looks at the character before j, so j stops on the first character of the run.
        while (j > floor && !is_link_break(buffer.char_at(j - 1)))
            --j;
        // Measured from the run's start, not from p, so the whole run is capped: with p at 5000
        // and j at 4990 the scan stops by 7038.
        const int64_t limit = std::min(n, j + link_search_limit);
        int64_t i = std::min(p, n);
        while (i < limit && !is_link_break(buffer.char_at(i)))
            ++i;
        // A run that reaches the cap may have been cut short, and part of an address would open
        // the wrong page, so it yields no link.
        if (i - j >= link_search_limit)
            return {};
        static const std::u32string pattern = utf8_to_utf32(substring(url_pattern()));
        std::vector<text_region> matches;
        try {
            buffer.storage().find(pattern, 0, {make_region(j, i)}, matches);
        } catch (const RegexError&) {
            // A pattern failure counts as no link, so it does not escape from a caption or
            // visibility query.
            return {};
        }
        for (const text_region& m : matches)
            if (region_begin(m) <= p && p <= region_end(m))
                return buffer.region_text(m);
        return {};
    }

    skyline_text_control* control_;
    // The cache is mutable because the const queries fill it through find_link.
    mutable std::string link_;
    // Marks the cache as empty, so that the first lookup of a real offset is searched.
    mutable int64_t position_ = -1;
    mutable int32_t change_count_ = 0;
};

} // namespace

std::unique_ptr<command> make_next_modification_command(skyline_text_control* control) {
    return std::make_unique<modification_walk_command>(control, "next_modification", next_modification);
}
std::unique_ptr<command> make_prev_modification_command(skyline_text_control* control) {
    return std::make_unique<modification_walk_command>(control, "prev_modification", prev_modification);
}
std::unique_ptr<command> make_revert_modification_command(skyline_text_control* control) {
    return std::make_unique<revert_modification_command>(control);
}
std::unique_ptr<command> make_revert_hunk_command(skyline_text_control* control) {
    return std::make_unique<revert_hunk_command>(control);
}
std::unique_ptr<command> make_toggle_inline_diff_command(skyline_text_control* control) {
    return std::make_unique<toggle_inline_diff_command>(control);
}
std::unique_ptr<command> make_open_context_url_command(skyline_text_control* control) {
    return std::make_unique<open_context_url_command>(control);
}
