// The browse page's update for loaded repository data and the file views.
// Not handled yet: each handler leaves the page as it is until the views that need it are built.
#include "corvane/browse/update/file_view_updates.h"

#include "corvane/browse/page/browse_page.h"

// Takes the messages about delivered repository data and the file views, one overload for each
// message type, so the type of the last parameter alone picks the handler. The page is written in
// three places: two handlers change the state of the image diffs, and one sets whether the commit
// sections resize. That last one first compares a generation number with the page's, because its
// message can arrive late. Every handler returns after_step::run, whether or not it changed the
// page.
after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::deliver_commits&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::deliver_signatures&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::deliver_tree_diffs&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::deliver_file_diffs&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::deliver_merges&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::deliver_blames&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::deliver_blobs&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::deliver_trees&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::toggle_untracked_files&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::toggle_file_collapsed&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::toggle_section_files&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::toggle_working_files&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::expand_directory&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::toggle_files_filter&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::focus_files_filter&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&, browse_messages::set_files_filter&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::set_automatic_diff_style&) {
    return after_step::run;
}

// The message is not read: the toggle takes no path, so it acts on the image diff state as a
// whole, whereas set_image_diff_state names the file it is for.
after_step handle_message(browse_page& page, const browse_page_update_call&,
                          browse_messages::toggle_image_diff_style&) {
    page.image_diff_state.toggle_style();
    return after_step::run;
}

after_step handle_message(browse_page& page, const browse_page_update_call&,
                          browse_messages::set_image_diff_state& message) {
    // The style goes in as its own argument, and the braces build the next one from split and then
    // position, in that order. Swapping the two could still compile and would mix up their values.
    page.image_diff_state.set(message.path, message.record.style,
                              {message.record.split, message.record.position});
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::set_ignore_whitespace&) {
    return after_step::run;
}

// A message without a generation always applies. One with a generation applies only while it
// equals the page's: if a timer was started at generation 1 and another unstage has since raised
// the page to 2, the late message carrying 1 is dropped and the sections stay as they are until
// the message carrying 2 arrives.
after_step handle_message(browse_page& page, const browse_page_update_call&,
                          browse_messages::set_resize_commit_sections& message) {
    // The unstage timer releases the sections only when no unstage began after the one it followed.
    if (!message.unstage_generation || *message.unstage_generation == page.unstage_generation)
        page.resize_commit_sections = message.resize;
    // A dropped message returns the same step as an applied one, so the caller cannot tell from
    // the result whether the flag was set.
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::toggle_full_context&) {
    return after_step::run;
}

after_step handle_message(browse_page&, const browse_page_update_call&,
                          browse_messages::expand_hunk_context&) {
    return after_step::run;
}
