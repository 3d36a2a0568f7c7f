// The credential helper's request, dialog and process.
#include "corvane/app/roles/credential_role.h"

#include "core/base/log.h"
#include "corvane/app/roles/role_loader.h"
#include "platform/px_dialog.h"
#include "text/view/control/text_line_control.h"
#include "text/view/environment/skyline_widget_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include <cstdio>
#include <cstring>

namespace {

// Parses git's request, asks for a user name and a password, and writes both back as key=value
// lines. run_credential_helper moves the parsed request into a process-wide object before it
// starts the loader, because build_dialog takes its texts from there. Only the OK handler writes
// an answer; cancelling prints nothing but still exits with 0. A request over a size limit ends
// the run before a window opens.
constexpr const char* token_host = "github.com";

credential_request& request() {
    static credential_request r;
    return r;
}

class credential_loader final : public role_app_loader {
public:
    using role_app_loader::role_app_loader;

protected:
    const char* window_title() const override { return "Authentication Required"; }
    SP<role_dialog> build_dialog(text_control_environment& environment) override;
};

SP<role_dialog> credential_loader::build_dialog(text_control_environment& environment) {
    const credential_request& r = request();
    SP<role_dialog> dialog(new role_dialog);
    SP<grid_container_control> grid(new grid_container_control(4, 2));
    grid->set_outside_spacing(16);
    grid->set_inside_spacing(8);
    grid->column_weights()[1] = 1;

    const SP<skyline_widget_control> user = make_sp<skyline_widget_control>(environment, 0, nullptr, true);
    // The name git sent is only a starting value; the answer uses whatever the field holds when OK
    // is clicked.
    user->set_text(r.username, false);
    const SP<skyline_widget_control> password =
        make_sp<skyline_widget_control>(environment, 0, nullptr, true);
    password->widget_settings()->set_bool("password", true);
    password->widget_settings()->notify_changed();

    const SP<label_control> heading(new label_control(credential_heading(r)));
    const SP<label_control> user_label(new label_control("Username"));
    const SP<label_control> password_label(new label_control(credential_password_label(r.host)));
    const int32_t left_top = grid_alignment::left | grid_alignment::top;
    grid->add_child(heading.get(), 0, 1, left_top);
    grid->add_child(user_label.get(), 1, 0, 0);
    grid->add_child(new_text_line_control(user).get(), 1, 1, left_top);
    grid->add_child(password_label.get(), 2, 0, 0);
    grid->add_child(new_text_line_control(password).get(), 2, 1, left_top);
    grid->add_child(make_role_buttons(*dialog).get(), 3, 1, grid_alignment::right | grid_alignment::bottom);
    dialog->add_child(grid.get());

    // Not counted, for the handler is kept by a button the dialog itself owns, and a counted
    // pointer would keep both alive for good.
    role_dialog* owner = dialog.get();
    skyline_widget_control* user_field = user.get();
    skyline_widget_control* password_field = password.get();
    dialog->ok->set_on_click([owner, user_field, password_field] {
        const std::string name = user_field->text();
        const std::string secret = password_field->text();
        // A line break would let the text add keys of its own to git's answer.
        if (breaks_line_protocol(name) || breaks_line_protocol(secret)) {
            ::window* w = owner->window();
            px_show_error_message(w ? w->native_window() : nullptr, line_break_answer_error);
            return;
        }
        const std::string answer = credential_answer(name, secret);
        // Written in one piece by its length, after both texts have passed the check.
        std::fwrite(answer.data(), 1, answer.size(), stdout);
        std::fflush(stdout);
        px_quit();
    });
    dialog->cancel->set_on_click([] { px_quit(); });
    // Starts at the first field that still needs typing: the password when git already named the
    // user.
    focus(r.username.empty() ? *user : *password);
    return dialog;
}

} // namespace

namespace {

// The next line without its "\n" into line; false at the end of the input (a last line without a
// line break still counts) or when the line or the request grows past its limit.
bool read_bounded_line(std::streambuf& in, std::string& line, size_t& total, bool& refused) {
    line.clear();
    using traits = std::char_traits<char>;
    // sbumpc returns an int, which keeps the end of the input distinct from every byte value.
    for (int c = in.sbumpc();; c = in.sbumpc()) {
        if (traits::eq_int_type(c, traits::eof()))
            return !line.empty();
        // Tested before the byte is stored, so line never grows past its limit. A line of exactly
        // 65536 bytes passes if a line break or the end follows; one more byte refuses it. The
        // total also counts line breaks.
        if (++total > credential_request_limit || (c != '\n' && line.size() == credential_line_limit)) {
            refused = true;
            return false;
        }
        if (c == '\n')
            return true;
        line.push_back(traits::to_char_type(c));
    }
}

// The start and the end of a text too long to show whole, cut at UTF-8 character boundaries.
std::string elide_middle(const std::string& text, size_t limit) {
    if (text.size() <= limit)
        return text;
    // UTF-8 bytes of the form 10xxxxxx continue a character, so a cut must not fall in front of
    // one.
    const auto continuation = [&](size_t at) {
        return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
    };
    // With a limit of 80 and 100 bytes of plain ASCII, bytes 0 to 39 and 60 to 99 remain. Inside a
    // longer character head moves back and tail moves forward, so both parts only get shorter. The
    // ellipsis adds three bytes on top of the limit.
    size_t head = limit / 2;
    while (head > 0 && continuation(head))
        --head;
    size_t tail = text.size() - limit / 2;
    while (tail < text.size() && continuation(tail))
        ++tail;
    return text.substr(0, head) + "\xE2\x80\xA6" + text.substr(tail);
}

} // namespace

std::optional<credential_request> read_credential_request(std::istream& in) {
    credential_request r;
    std::streambuf* buffer = in.rdbuf();
    // A stream without a buffer gives an empty request, not a refusal.
    if (!buffer)
        return r;
    std::string line;
    size_t total = 0;
    bool refused = false;
    while (read_bounded_line(*buffer, line, total, refused)) {
        // "username=a=b" gives the key "username" and the text "a=b". A blank line has no "=" and
        // is skipped; it does not end the request.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        std::string text = line.substr(equals + 1);
        if (key == "host")
            r.host = std::move(text);
        else if (key == "protocol")
            r.protocol = std::move(text);
        else if (key == "username")
            r.username = std::move(text);
    }
    // The loop stops in the same way at the end of the input and at a limit; only this flag tells
    // them apart. What was read so far is dropped.
    if (refused)
        return std::nullopt;
    return r;
}

std::string credential_heading(const credential_request& request) {
    const std::string host = elide_middle(request.host, credential_heading_host_limit);
    if (request.protocol.empty())
        return "Authentication for " + host;
    // The protocol comes from the same input as the host, so it is shortened too, separately and
    // with the same limit.
    return "Authentication for " + elide_middle(request.protocol, credential_heading_host_limit) + "://" +
           host;
}

std::string credential_password_label(const std::string& host) {
    // The whole text must match, so a host that carries a port gets "Password".
    return host == token_host ? "Personal Access Token" : "Password";
}

std::string credential_answer(const std::string& username, const std::string& password) {
    // Nothing is escaped here: the caller must first refuse texts that breaks_line_protocol
    // reports.
    return "username=" + username + "\npassword=" + password + "\n";
}

int run_credential_helper(int argc, char** argv, std::istream& in) {
    // Standard output carries git's answer alone.
    debug_output_enabled = false;
    // Any operation other than "get", such as git's "store" or "erase", succeeds without reading
    // the input or opening a window.
    if (argc < 2 || !argv[1] || std::strcmp(argv[1], "get") != 0)
        return 0;
    std::optional<credential_request> read = read_credential_request(in);
    if (!read) {
        std::fputs(credential_request_too_long_error, stderr);
        return 1;
    }
    request() = std::move(*read);
    const bool ran =
        run_role([](loader_config config) { return std::make_unique<credential_loader>(std::move(config)); });
    // Reports only whether the role ran, so the caller tells a cancelled dialog by the empty
    // output.
    return ran ? 0 : 1;
}
