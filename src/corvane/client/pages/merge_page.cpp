// The merge tab: loading the three files, the tool under its header, and finishing once.
#include "corvane/client/pages/merge_page.h"

#include "core/diff/diff_lines.h"
#include "core/fs/file.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/messages/repo_client_message.h"
#include "corvane/diff/merge/merge_container.h"
#include "corvane/diff/merge/merge_tool_header.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/lexed/environment/package_lexing_environment.h"
#include "corvane/lexed/merge/merge_lines.h"
#include "corvane/lexed/text/lex_lines.h"
#include "platform/px_dialog.h"
#include "platform/window/key_binding.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"

namespace {

// Handed to each read in load; the shift is done in 64 bits and gives 1073741824.
constexpr uint64_t merge_file_limit = uint64_t(1) << 30;

// The lines the two texts share: the left text without the left lines of every hunk of their
// line diff.
std::string common_lines(const std::string& left, const std::string& right) {
    // Holds the offset at which each line of left begins. A newline that ends the text starts no
    // further line, so "a\nb\n" gives 0 and 2.
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] == '\n' && i + 1 < left.size())
            starts.push_back(i + 1);
    // A line number past the last line maps to the end of the text, so a hunk that reaches the end
    // still has a valid end offset.
    const auto offset = [&](uint64_t line) { return line < starts.size() ? starts[line] : left.size(); };
    std::string base;
    uint64_t passed = 0;
    for (const diff_hunk& hunk : diff_lines(substring(left), substring(right), false)) {
        // A hunk that begins before the lines already passed is skipped, because the unsigned
        // length computed below would wrap round to a huge count.
        if (hunk.old_start < passed)
            continue;
        base.append(left, offset(passed), offset(hunk.old_start) - offset(passed));
        passed = hunk.old_start + hunk.old_count;
    }
    // When the last hunk reaches the end of left, the offset equals its size, which append accepts
    // and adds nothing for.
    base.append(left, offset(passed), std::string::npos);
    return base;
}

} // namespace

merge_page::merge_page(std::array<std::string, 4> paths, text_control_environment* environment)
    : paths_(std::move(paths)), environment_(environment) {
    load();
}

// After finish the waiters have already been told and the list is empty. Otherwise result_ still
// has its initial false, since finish is the one place that sets it.
merge_page::~merge_page() {
    if (done_)
        return;
    for (std::function<void(bool)>& waiter : std::exchange(waiters_, {}))
        waiter(result_);
}

// Stops at the first file that can't be read, leaving merge_ null and load_error_ set; render
// looks at load_error_ to choose between the message and the tool. The constructor calls this, so
// an error box can appear while the page is still being made.
void merge_page::load() {
    const auto read = [this](const std::string& path, std::string& text) {
        if (read_file_to_string(path.c_str(), text, merge_file_limit))
            return true;
        // Kept in the page as well as shown in the box, because render displays the same text in
        // place of the merge tool.
        load_error_ = "Error reading file: " + path;
        px_show_error_message(nullptr, substring(load_error_));
        return false;
    };
    std::string left, right, base;
    // The right file isn't read once the left has failed, so the user gets one error box and not
    // two.
    if (!read(paths_[1], left) || !read(paths_[2], right))
        return;
    if (!paths_[0].empty()) {
        if (!read(paths_[0], base))
            return;
    } else {
        // Without a base file, the lines common to both sides stand in for it. A line found on one
        // side alone then counts as that side's addition to the base.
        base = common_lines(left, right);
    }
    // The lexing environment takes references to all three parts, so each pointer has to be set
    // before it is dereferenced.
    if (environment_ && environment_->syntax_finder && environment_->syntax_loader &&
        environment_->meta_info_manager) {
        package_lexing_environment lexing(*environment_->syntax_finder, *environment_->syntax_loader,
                                          *environment_->meta_info_manager);
        syntax_ = load_syntax_for_file(substring(paths_[1]), substring(left), lexing);
    }
    // Also reached when the lookup above ran but gave no syntax, so the merge lines are built with
    // plain text at least.
    if (!syntax_)
        syntax_ = environment_ && environment_->syntax_loader ? environment_->syntax_loader->plain_text()
                                                              : make_plain_text_syntax();
    auto merge = std::make_shared<lexed_merge>();
    build_merge_lines(*merge, substring(base), substring(left), substring(right), encoding_utf8, syntax_);
    merge_ = std::move(merge);
}

void merge_page::finish(bool ok) {
    // A second finish (a Save answered after Cancel, say) must not answer the waiters again.
    if (done_)
        return;
    // Both fields are set before any waiter runs. A waiter that calls back into the page then
    // finds it done: a further finish does nothing, and a new wait is answered at once with the
    // final result.
    done_ = true;
    result_ = ok;
    // Exchanging the list for an empty one first means the loop walks its own copy, which stays
    // valid whatever a waiter does to waiters_.
    for (std::function<void(bool)>& waiter : std::exchange(waiters_, {}))
        waiter(ok);
}

void merge_page::update(const repo_client_context&, repo_client_changes&, std::vector<app_effect>* effects,
                        const page_posts&, repo_client_message&& message) {
    // A message with any other payload is ignored. The visit picks the overload of on by the
    // message's type, and passes it as a mutable reference so that the wait handler can move the
    // callback out.
    if (auto* m = std::get_if<merge_page_message>(&message.payload))
        std::visit([&](auto& kind) { on(kind, effects); }, *m);
}

void merge_page::on(merge_messages::wait& m, std::vector<app_effect>*) {
    // Calling an empty std::function throws, so one is dropped here and never enters waiters_.
    if (!m.on_finished)
        return;
    // A wait that arrives after the end is answered straight away; stored in the list, it would
    // never be called, as both finish and the destructor return early once done_ is set.
    if (done_)
        m.on_finished(result_);
    else
        waiters_.push_back(std::move(m.on_finished));
}

void merge_page::on(merge_messages::status& m, std::vector<app_effect>*) {
    status_ = m.value;
}

void merge_page::on(merge_messages::finished& m, std::vector<app_effect>* effects) {
    // finish makes the same test but doesn't report it, so without this one a second message would
    // queue another close effect.
    if (done_)
        return;
    // The waiters are told before the close effect is queued, and they are told even when there is
    // no effects list.
    finish(m.ok);
    if (effects)
        effects->push_back({close_window_effect{}});
}

std::unique_ptr<control_builder> merge_page::render(const repo_client_context& context,
                                                    const repo_client_changes&,
                                                    const page_posts& posts) const {
    // Copied out of posts because the callbacks below are kept by the builders and can run after
    // render has returned.
    const std::function<void(merge_page_message &&)> post = posts.merge;
    // Makes the callback that ends the merge with the given result. The header gets the false one
    // and the tool's on_saved gets the true one; both go through a message and so reach finish by
    // way of update.
    const auto finish_with = [post](bool ok) {
        return [post, ok] {
            if (post)
                post(merge_messages::finished{ok});
        };
    };
    auto header = std::make_unique<themed_container_builder>(create_merge_tool_header_builder(
        paths_[3], status_, context.text_environment, context.timers, finish_with(false), false));
    header->theme_class = "header";

    std::unique_ptr<control_builder> body;
    if (!load_error_.empty()) {
        // A failed load says why instead of looking as if it were still loading.
        auto message = std::make_unique<linear_container_builder>(linear_container_control::column);
        message->theme_class = "terminator_container";
        message->add_centred(std::make_unique<label_builder>(load_error_));
        body = std::move(message);
    } else {
        merge_tool_arguments arguments;
        arguments.merge = merge_;
        arguments.left_caption = "Left";
        arguments.left_tool_tip = paths_[1];
        arguments.right_caption = "Right";
        arguments.right_tool_tip = paths_[2];
        arguments.save_path = paths_[3];
        arguments.default_location = paths_[1];
        // The environment of the current render is preferred; the one given to the constructor is
        // the fallback.
        arguments.environment = context.text_environment ? context.text_environment : environment_;
        arguments.on_saved = finish_with(true);
        arguments.on_status = [post](const merge_status& status) {
            if (post)
                post(merge_messages::status{status});
        };
        body = make_merge_container_builder(std::move(arguments));
    }

    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->add(std::move(header));
    column->add_expanding(std::move(body));
    auto variables = std::make_unique<context_variable_builder>(std::move(column), nullptr);
    // Answers for "merge_mode" alone, comparing the rule with true. The builder wraps the whole
    // column, so the header and the body are both inside it.
    variables->answer_context = [](const context_rule& rule) {
        return rule.key == "merge_mode" && context_rule_holds(rule, value(true));
    };
    auto themed = std::make_unique<themed_container_builder>(std::move(variables));
    themed->theme_class = "merge_tool_container";
    return themed;
}
