// The commit template file behind the page's message box: read off the main thread when its path
// changes, and again whenever its directory reports a change to the file's size, times or identity.
#include "corvane/client/service/repository_service.h"

#include "core/concurrency/work_queue.h"
#include "core/fs/default_file_system.h"
#include "core/text/line_endings.h"
#include "core/text/unicode.h"

#include <utility>

namespace {

// A template is a message, not a document: anything larger is not one, and reads as none.
constexpr uint64_t template_size_limit = 1 << 20;

// user is the bare service pointer that update_commit_template gives to start_watch, so the watch
// must be stopped before the service goes away.
void on_template_dir_event(const char*, int, void* user) {
    static_cast<repository_service*>(user)->template_dir_changed();
}

// The folder holding the file; "." for a bare name.
std::string folder_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/message" gives "/", where the plain cut would give an empty string; "/home/message" gives
    // "/home".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The path is left out of the comparison, as template_dir_changed clears it in the stored copy.
bool same_file_state(const file_info& a, const file_info& b) {
    return a.size == b.size && a.last_write_time == b.last_write_time && a.creation_time == b.creation_time &&
           a.file_index == b.file_index;
}

} // namespace

async_file_system& repository_service::template_file_system() {
    // A file system from the setup wins; otherwise one is made on first use and kept for later
    // calls.
    if (setup_.file_system)
        return *setup_.file_system;
    if (!owned_file_system_)
        owned_file_system_ = std::make_unique<default_file_system>(*setup_.ui_queue, 1);
    return *owned_file_system_;
}

void repository_service::update_commit_template(const std::string& path) {
    if (path == template_path_)
        return;
    stop_template_watch();
    template_path_ = path;
    // The blank state belongs to no file, so details remembered for the old path cannot hide a
    // change at the new one.
    template_info_ = file_info{};
    if (template_path_.empty()) {
        template_text_.clear();
        if (on_commit_template_)
            on_commit_template_(template_text_);
        return;
    }
    // The watch starts before the first read, so a change made while that read is under way is
    // still reported.
    template_watch_ = setup_.start_watch(folder_of(template_path_), false, on_template_dir_event, this);
    read_commit_template_file();
}

void repository_service::stop_template_watch() {
    if (template_watch_) {
        setup_.stop_watch(template_watch_);
        // Cleared so that a second call does not stop the same watch twice.
        template_watch_ = nullptr;
    }
}

void repository_service::read_commit_template_file() {
    future<optional<std::string>> read =
        template_file_system().read_file(template_path_, template_size_limit);
    // The callback may run after the service is gone, so it reaches it through the anchor and
    // tests for null instead of capturing this.
    sched_assign_then(*setup_.ui_queue, read,
                      [anchor = anchor_, path = template_path_](const optional<std::string>& text) {
                          repository_service* service = anchor.get();
                          // A read for a path given up meanwhile is stale.
                          if (!service || service->template_path_ != path)
                              return;
                          // Cleared first, so a read that yields nothing leaves an empty template,
                          // and the listener is still told.
                          service->template_text_.clear();
                          if (text) {
                              std::u32string code_points = utf8_to_utf32(*text);
                              normalise_line_endings_in_string(code_points);
                              service->template_text_ = utf32_to_utf8(code_points);
                          }
                          if (service->on_commit_template_)
                              service->on_commit_template_(service->template_text_);
                      });
}

void repository_service::template_dir_changed() {
    if (!source_ || template_path_.empty())
        return;
    future<optional<file_info>> stat = template_file_system().stat_file(template_path_);
    sched_assign_then(*setup_.ui_queue, stat,
                      [anchor = anchor_, path = template_path_](const optional<file_info>& info) {
                          repository_service* service = anchor.get();
                          // A failed stat changes nothing: the last text and state stay.
                          if (!service || service->template_path_ != path || !info)
                              return;
                          // The watch covers the whole folder, so events about its other files end
                          // here without a read.
                          if (same_file_state(*info, service->template_info_))
                              return;
                          // Stored before the read starts, so further events for the same change
                          // do not start another one.
                          service->template_info_ = *info;
                          service->template_info_.path = {};
                          service->read_commit_template_file();
                      });
}
