// The bookmark and spelling commands: toggling, walking, clearing and listing bookmarks; applying a
// correction, adding or ignoring a word, and walking the misspelt words.
#include "core/text/inline_buffer.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/commands/region_jumps.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/typing_edits.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"

#include <algorithm>

namespace {

// Binds the bookmark and spelling command names to functions that act on a text view. The
// factories at the end pair each name with a function pointer or a flag, so related commands share
// one class. Bookmark commands work on a named set, and they all resolve it here, which keeps
// captions, enabling and runs on the same set. The caption, enabled and visible queries read the
// control's current view, while run acts on the view it is handed.
std::string set_name(const value& args) {
    std::string name = "bookmarks";
    // The result is ignored on purpose: a missing "name" leaves the default set in place.
    arg_string(args, "name", name);
    return name;
}

using bookmark_body = void (*)(TextBufferView&, const std::string&);

class bookmark_command final : public text_command {
public:
    bookmark_command(skyline_text_control* control, const char* name, bookmark_body body)
        : text_command(control), name_(name), body_(body) {}
    const char* name() const override { return name_; }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override { body_(*view, set_name(args)); }

private:
    // Kept as a bare pointer and not copied, so the name must outlive the command; the factories
    // pass string literals.
    const char* name_;
    bookmark_body body_;
};

class select_bookmark_command final : public text_command {
public:
    using text_command::text_command;
    const char* name() const override { return "select_bookmark"; }
    // Without an "index" the base caption is used. With one, the text describes that bookmark, or
    // says that the set is empty when index 0 is asked for.
    const char* caption(const value& args, inline_buffer* buffer) const override {
        if (!has_index(args))
            return command::caption(args, buffer);
        const int64_t index = int64_t(arg_number(args, "index", -1));
        if (index == 0 && bookmark_count(control_->view(), set_name(args)) == 0)
            return write_caption("(No Bookmarks)", buffer);
        return write_caption(bookmark_caption(control_->view(), set_name(args), index), buffer);
    }
    bool is_enabled(const value& args) const override {
        const int64_t index = int64_t(arg_number(args, "index", -1));
        // With three bookmarks, indices 0 to 2 are enabled. In an empty set even index 0 is
        // refused, which leaves the "(No Bookmarks)" entry visible but disabled.
        return index >= 0 && size_t(index) < bookmark_count(control_->view(), set_name(args));
    }
    bool is_visible(const value& args) const override {
        if (!has_index(args))
            return false;
        const int64_t index = int64_t(arg_number(args, "index", -1));
        // Index 0 stays visible for an empty set so that the placeholder caption has an entry to
        // appear on. Higher indices are hidden once they reach the count: with three bookmarks, 3
        // and above disappear.
        return index == 0 || (index > 0 && size_t(index) < bookmark_count(control_->view(), set_name(args)));
    }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override {
        // The range is not checked here; is_enabled does that, and the index goes to
        // select_bookmark as given.
        if (has_index(args))
            select_bookmark(*view, set_name(args), int64_t(arg_number(args, "index", -1)));
    }

private:
    // Tests only that the key is present, not its type. The is_object check must come first
    // because members() is read right after it.
    static bool has_index(const value& args) {
        return args.is_object() && args.members().count("index") != 0;
    }
};

class correct_spelling_command final : public text_command {
public:
    using text_command::text_command;
    const char* name() const override { return "correct_spelling"; }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override {
        // Both offsets are clamped to the buffer, since the text may have shrunk after the
        // arguments were made. In a buffer of 10 characters, begin 4 and end 50 become 4 and 10.
        const int64_t size = view->buffer().size();
        const auto begin = std::clamp<int64_t>(int64_t(arg_number(args, "begin", 0)), 0, size);
        const auto end = std::clamp<int64_t>(int64_t(arg_number(args, "end", 0)), 0, size);
        std::string correction;
        arg_string(args, "correction", correction);
        // Converted before use so that text.size() counts code points, the unit needed for the
        // offset computed below; the UTF-8 byte length would overshoot on accented letters.
        const std::u32string text = utf8_to_utf32(correction);
        replace_region_text(*view, text_region{begin, end, -1.0}, u32_range(text));
        // The offset just after the correction: begin 4 with a five-letter word gives 9. The size
        // is read again because the replacement may have changed it.
        const int64_t shown = std::min<int64_t>(begin + int64_t(text.size()), view->buffer().size());
        show_region(*view, text_region{shown, shown, -1.0}, 4);
    }
};

// add_word and ignore_word: the word goes to the spelling service, which re-marks every buffer.
class word_list_command final : public text_command {
public:
    word_list_command(skyline_text_control* control, const char* name, bool ignore)
        : text_command(control), name_(name), ignore_(ignore) {}
    const char* name() const override { return name_; }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value& args) override {
        DictionaryManager* dictionaries = view->buffer().dictionary_manager();
        std::string word;
        // A buffer without a dictionary manager, or a missing or empty word, makes the command do
        // nothing. The null test comes first, ahead of the calls below that use the pointer.
        if (!dictionaries || !arg_string(args, "word", word) || word.empty())
            return;
        if (ignore_)
            dictionaries->ignore_word(utf8_to_utf32(word));
        else
            dictionaries->add_word(utf8_to_utf32(word));
    }

private:
    const char* name_;
    bool ignore_;
};

class misspelling_walk_command final : public text_command {
public:
    misspelling_walk_command(skyline_text_control* control, bool forward)
        : text_command(control), forward_(forward) {}
    // The name is derived from the direction flag, so the two cannot disagree.
    const char* name() const override { return forward_ ? "next_misspelling" : "prev_misspelling"; }
    bool is_enabled(const value&) const override { return has_misspellings(control_->view().buffer()); }
    using text_command::run;
    void run(const SP<TextBufferView>& view, const value&) override {
        if (forward_)
            next_misspelling(*view);
        else
            prev_misspelling(*view);
    }

private:
    bool forward_;
};

} // namespace

// The function passed here must have the bookmark_body signature, taking the view and the set
// name; a new command of that shape needs only another factory.
std::unique_ptr<command> make_toggle_bookmark_command(skyline_text_control* control) {
    return std::make_unique<bookmark_command>(control, "toggle_bookmark", toggle_bookmark);
}
std::unique_ptr<command> make_next_bookmark_command(skyline_text_control* control) {
    return std::make_unique<bookmark_command>(control, "next_bookmark", next_bookmark);
}
std::unique_ptr<command> make_prev_bookmark_command(skyline_text_control* control) {
    return std::make_unique<bookmark_command>(control, "prev_bookmark", prev_bookmark);
}
std::unique_ptr<command> make_clear_bookmarks_command(skyline_text_control* control) {
    return std::make_unique<bookmark_command>(control, "clear_bookmarks", clear_bookmarks);
}
std::unique_ptr<command> make_select_all_bookmarks_command(skyline_text_control* control) {
    return std::make_unique<bookmark_command>(control, "select_all_bookmarks", select_all_bookmarks);
}
std::unique_ptr<command> make_select_bookmark_command(skyline_text_control* control) {
    return std::make_unique<select_bookmark_command>(control);
}
std::unique_ptr<command> make_correct_spelling_command(skyline_text_control* control) {
    return std::make_unique<correct_spelling_command>(control);
}
// The flag picks the list: false adds the word, true in the next factory ignores it.
std::unique_ptr<command> make_add_word_command(skyline_text_control* control) {
    return std::make_unique<word_list_command>(control, "add_word", false);
}
std::unique_ptr<command> make_ignore_word_command(skyline_text_control* control) {
    return std::make_unique<word_list_command>(control, "ignore_word", true);
}
std::unique_ptr<command> make_next_misspelling_command(skyline_text_control* control) {
    return std::make_unique<misspelling_walk_command>(control, true);
}
std::unique_ptr<command> make_prev_misspelling_command(skyline_text_control* control) {
    return std::make_unique<misspelling_walk_command>(control, false);
}
