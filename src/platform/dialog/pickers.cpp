// The open, save and folder pickers: the headless script, else zenity, else our own prompt.
#include "core/fs/path.h"
#include "platform/dialog/modal_dialog.h"
#include "platform/dialog/path_prompt.h"
#include "platform/dialog/picker_rules.h"
#include "platform/dialog/zenity_picker.h"
#include "platform/registry/window_registry.h"
#include "platform/state/window_record.h"

#include <cassert>
#include <memory>
#include <utility>

namespace {

// The owner takes no input while the picker runs, as under any modal window.
class owner_disabled {
public:
    explicit owner_disabled(px_window_t* owner) {
        // An owner that is already disabled is not recorded, so the destructor will not enable a
        // window that someone else disabled.
        if (px_window_alive(owner) && owner->enabled) {
            owner_ = owner;
            owner_->enabled = false;
        }
    }
    ~owner_disabled() {
        // Asked again because the window may have been destroyed while the picker ran.
        if (owner_ && px_window_alive(owner_))
            owner_->enabled = true;
    }
    owner_disabled(const owner_disabled&) = delete;
    owner_disabled& operator=(const owner_disabled&) = delete;

private:
    px_window_t* owner_ = nullptr;
};

// zenity adds no default extension: it goes onto a chosen name without one, as with the system's
// own save picker, and when the name then given is taken, replacing it is asked first (else the
// picker opens again on that name).
px_paths_answer run_zenity_save(px_window_t* owner, const std::string& program, picker_request request) {
    for (;;) {
        px_paths_answer answer;
        {
            // The inner block enables the owner again before save_target_confirmed may show its
            // box over it.
            owner_disabled disabled(owner);
            answer = run_zenity_picker(program, request, "save");
        }
        if (!answer)
            return answer;
        std::string& chosen = answer->front();
        std::string path = with_default_extension(chosen, request.default_extension);
        // An unchanged name was already confirmed by zenity's own overwrite question. If "a"
        // became "a.txt", zenity asked only about "a", so an existing "a.txt" needs a question
        // here.
        if (path == chosen || save_target_confirmed(owner, path)) {
            chosen = std::move(path);
            return answer;
        }
        // The request is a by-value copy, so pointing it at the refused name affects only the next
        // round of this loop.
        request.folder = path_directory(path).to_string();
        request.suggested_name = path_file_name(path).to_string();
    }
}

// Call inside the modal state.
px_paths_answer run_picker(px_window_t* owner, const picker_request& request, const char* what) {
    // This box is never drawn: it gives the headless record the picker's kind and start path.
    px_dialog_box box;
    box.kind = request.kind;
    box.path = picker_start_path(request);
    // Only the answer's paths count here, not its button; a scripted answer without paths reads as
    // a cancelled picker. It comes before the search for zenity, so a scripted run starts no
    // program.
    if (std::optional<px_headless_dialog_answer> answer = scripted_dialog_answer(box))
        return answer->paths;
    const std::string program = zenity_program();
    if (!program.empty() && request.kind == px_dialog_kind::save_file)
        return run_zenity_save(owner, program, request);
    if (!program.empty()) {
        owner_disabled disabled(owner);
        return run_zenity_picker(program, request, what);
    }
    // The owner is not disabled on this route; the prompt relies on the modal state alone.
    return run_path_prompt(owner, request);
}

// The wrappers' completion: moved into one heap object that the trampoline calls once and frees.
template <class answer_type>
struct completion_box {
    std::function<void(answer_type)> function;

    // A static member converts to the plain function pointer the px_ calls take, with the box
    // travelling as user_data. The unique_ptr frees the box even if the function throws. A second
    // call with the same data would use freed memory, so each picker must complete exactly once.
    static void trampoline(answer_type answer, void* data) {
        std::unique_ptr<completion_box> self(static_cast<completion_box*>(data));
        self->function(std::move(answer));
    }
};

// Ownership passes to the returned pointer, and only the trampoline of the same answer_type may
// take it back, since the type is lost in void*.
template <class answer_type>
void* boxed(std::function<void(answer_type)> completion) {
    assert(completion);
    return new completion_box<answer_type>{std::move(completion)};
}

} // namespace

void px_open_file_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                         substring initial_folder, uint32_t options, px_paths_completion completion,
                         void* user_data) {
    // Held until the completion has returned, unlike in the message boxes, so a dialog opened from
    // the completion counts as nested.
    modal_dialog_scope modal;
    picker_request request;
    request.kind = px_dialog_kind::open_file;
    request.folder = picker_start_folder(initial_folder);
    request.several = (options & px_open_several_files) != 0;
    request.filters = picker_filter_list(filters);
    completion(run_picker(window, request, "open"), user_data);
}

void px_save_file_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                         substring initial_folder, substring suggested_name, substring default_extension,
                         px_path_completion completion, void* user_data) {
    modal_dialog_scope modal;
    picker_request request;
    request.kind = px_dialog_kind::save_file;
    request.folder = picker_start_folder(initial_folder);
    // An unusable name, such as one holding a '/', is dropped without an error and the picker
    // starts with no name filled in.
    if (suggested_name_usable(suggested_name))
        request.suggested_name = suggested_name.to_string();
    request.default_extension = default_extension.to_string();
    request.filters = picker_filter_list(filters);
    // The index refers to the list with "All Files" in front, so it must be computed from the same
    // filters as the line above.
    request.filter_index = default_filter_index(filters, default_extension);
    px_paths_answer paths = run_picker(window, request, "save");
    // No answer and an empty list both count as cancelled, which also keeps front() from being
    // called on an empty vector.
    if (!paths || paths->empty())
        completion(std::nullopt, user_data);
    else
        completion(std::move(paths->front()), user_data);
}

namespace {

// Serves both folder calls. may_be_new lets a path that does not exist yet be chosen, which the
// plain folder picker refuses in the prompt.
void select_folder(substring initial_folder, bool allow_several, bool may_be_new,
                   px_paths_completion completion, void* user_data) {
    modal_dialog_scope modal;
    picker_request request;
    request.kind = px_dialog_kind::select_folder;
    request.folder = picker_start_folder(initial_folder);
    request.several = allow_several;
    request.may_be_new = may_be_new;
    // The folder picker has no owner window.
    completion(run_picker(nullptr, request, "folder"), user_data);
}

} // namespace

void px_select_folder_dialog(px_window_t*, substring initial_folder, bool allow_several,
                             px_paths_completion completion, void* user_data) {
    select_folder(initial_folder, allow_several, false, completion, user_data);
}

// Always a single folder: several is fixed to false.
void px_select_new_folder_dialog(px_window_t*, substring initial_folder, px_paths_completion completion,
                                 void* user_data) {
    select_folder(initial_folder, false, true, completion, user_data);
}

// The picker completes before it returns, so the boxed function has been called and freed by the
// time this returns.
void show_open_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                      substring initial_folder, uint32_t options,
                      std::function<void(px_paths_answer)> completion) {
    px_open_file_dialog(window, filters, initial_folder, options, completion_box<px_paths_answer>::trampoline,
                        boxed(std::move(completion)));
}

void show_save_dialog(px_window_t* window, const std::vector<px_file_filter>& filters,
                      substring initial_folder, substring suggested_name, substring default_extension,
                      std::function<void(px_path_answer)> completion) {
    // The save picker gives one path, so box and trampoline use px_path_answer here, not the list
    // type of the other wrappers.
    px_save_file_dialog(window, filters, initial_folder, suggested_name, default_extension,
                        completion_box<px_path_answer>::trampoline, boxed(std::move(completion)));
}

void show_folder_dialog(px_window_t* window, substring initial_folder, bool allow_several,
                        std::function<void(px_paths_answer)> completion) {
    px_select_folder_dialog(window, initial_folder, allow_several,
                            completion_box<px_paths_answer>::trampoline, boxed(std::move(completion)));
}

void show_new_folder_dialog(px_window_t* window, substring initial_folder,
                            std::function<void(px_paths_answer)> completion) {
    px_select_new_folder_dialog(window, initial_folder, completion_box<px_paths_answer>::trampoline,
                                boxed(std::move(completion)));
}
