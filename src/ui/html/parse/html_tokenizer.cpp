// The tokenizer's states. One byte at a time; "read again" leaves the position where it is.
#include "ui/html/parse/html_tokenizer.h"

#include "ui/html/parse/character_reference.h"

#include <cstring>
#include <string>

namespace zarirevu {

// Reads HTML byte by byte through a state machine and reports text, tags, attributes and errors to
// a handler. run passes each position to step, which returns the next one to read, and mark_
// remembers where the current piece began, so pieces of the input are reported as views. A
// reference interrupts text or an attribute value and returns to it when decoded or given up.
// Errors do not stop the reading; what to do about them is left to the handler. At the end, finish
// reports the pending text or an unexpected end.
html_event_handler::~html_event_handler() = default;

const char* html_error_name(html_error_kind kind) {
    switch (kind) {
    case html_error_kind::unexpected_character:
        return "Unexpected character";
    case html_error_kind::unexpected_eof:
        return "Unexpected EOF";
    case html_error_kind::unexpected_null:
        return "Unexpected NULL";
    case html_error_kind::unknown_entity:
        return "Unknown entity";
    }
    return "";
}

namespace {

enum class state {
    text,
    tag_open,
    end_tag_open,
    tag_name,
    end_tag_name,
    before_attribute_name,
    attribute_name,
    after_attribute_name,
    before_attribute_value,
    quoted_value,
    unquoted_value,
    self_closing,
    reference,
};

bool is_space(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Has static storage because a handler may keep the view it is given, as the one-line builder
// does.
const substring ampersand("&");

class tokenizer {
public:
    tokenizer(substring text, html_event_handler& handler)
        : begin_(text.begin), end_(text.end), handler_(handler) {}

    void run() {
        mark_ = begin_;
        const char* p = begin_;
        while (p != end_) {
            // A step can return the same position to have its byte read again, and remembering the
            // position keeps one null from being reported twice. The null then goes through step
            // like any other byte.
            if (*p == '\0' && p != null_reported_) {
                null_reported_ = p;
                error(p, end_, html_error_kind::unexpected_null);
            }
            p = step(p);
        }
        finish();
    }

private:
    void error(const char* position, const char* end, html_error_kind kind) {
        handler_.on_error(position, end, kind);
    }
    void unexpected(const char* p) { error(p, end_, html_error_kind::unexpected_character); }

    // Empty text is not reported, whereas attribute values are reported even when empty.
    void text_until(const char* p) {
        if (p != mark_)
            handler_.on_text(substring(mark_, p));
    }

    void enter_text(const char* p) {
        state_ = state::text;
        mark_ = p;
    }

    void enter_reference(const char* p, state back) {
        state_ = state::reference;
        reference_return_ = back;
        // Points past the ampersand, so mark_ - 1 is the start of the reference as written.
        mark_ = p + 1;
    }

    // Returns the position of the next byte to read.
    const char* step(const char* p) {
        const char c = *p;
        switch (state_) {
        case state::text:
            if (c == '<') {
                text_until(p);
                state_ = state::tag_open;
            } else if (c == '&') {
                text_until(p);
                enter_reference(p, state::text);
            }
            return p + 1;
        case state::tag_open:
            // A '!' before a letter starts a name that includes the '!', so a doctype is reported
            // as a start tag. A '!' before anything else takes the error path below.
            if (is_letter(c) || (c == '!' && p + 1 != end_ && is_letter(p[1]))) {
                mark_ = p;
                state_ = state::tag_name;
                return p + 1;
            }
            if (c == '/') {
                state_ = state::end_tag_open;
                return p + 1;
            }
            unexpected(p);
            // The '<' was passed when the text before it was flushed, so it is reported from a
            // constant and the current byte is read again as text: "a < b" gives "a ", "<" and "
            // b".
            handler_.on_text(substring("<"));
            enter_text(p);
            return p;
        case state::end_tag_open:
            if (is_letter(c)) {
                mark_ = p;
                state_ = state::end_tag_name;
                return p + 1;
            }
            unexpected(p);
            enter_text(p);
            return p;
        // The start tag is reported as soon as its name ends, so the attribute events that follow
        // belong to it until on_tag_end.
        case state::tag_name:
            if (is_space(c)) {
                handler_.on_start_tag(substring(mark_, p));
                state_ = state::before_attribute_name;
            } else if (c == '/') {
                handler_.on_start_tag(substring(mark_, p));
                state_ = state::self_closing;
            } else if (c == '>') {
                handler_.on_start_tag(substring(mark_, p));
                handler_.on_tag_end();
                enter_text(p + 1);
            }
            return p + 1;
        // Anything after the name runs through the same attribute states as in a start tag, so an
        // end tag can be followed by attribute events and also closes with on_tag_end.
        case state::end_tag_name:
            if (is_space(c)) {
                handler_.on_end_tag(substring(mark_, p));
                state_ = state::before_attribute_name;
            } else if (c == '>') {
                handler_.on_end_tag(substring(mark_, p));
                handler_.on_tag_end();
                enter_text(p + 1);
            }
            return p + 1;
        case state::before_attribute_name:
            if (is_space(c))
                return p + 1;
            if (c == '/') {
                state_ = state::self_closing;
            } else if (c == '>') {
                handler_.on_tag_end();
                enter_text(p + 1);
            } else {
                // An unexpected character is reported but still begins the name, so it is not
                // lost.
                if (c == '"' || c == '\'' || c == '<' || c == '=')
                    unexpected(p);
                mark_ = p;
                state_ = state::attribute_name;
            }
            return p + 1;
        case state::attribute_name:
            if (is_space(c)) {
                handler_.on_attribute_name(substring(mark_, p));
                state_ = state::after_attribute_name;
            } else if (c == '=') {
                handler_.on_attribute_name(substring(mark_, p));
                state_ = state::before_attribute_value;
            } else if (c == '>') {
                handler_.on_attribute_name(substring(mark_, p));
                handler_.on_tag_end();
                enter_text(p + 1);
            } else if (c == '"' || c == '\'' || c == '<') {
                unexpected(p);
            }
            return p + 1;
        // The name is already reported, but an '=' may still follow the blank, so "a = b" keeps
        // its value. Another ordinary character starts the next attribute.
        case state::after_attribute_name:
            if (is_space(c))
                return p + 1;
            if (c == '=') {
                state_ = state::before_attribute_value;
            } else if (c == '>') {
                handler_.on_tag_end();
                enter_text(p + 1);
            } else if (c == '"' || c == '\'' || c == '<') {
                unexpected(p);
            } else {
                mark_ = p;
                state_ = state::attribute_name;
            }
            return p + 1;
        case state::before_attribute_value:
            if (is_space(c))
                return p + 1;
            if (c == '"' || c == '\'') {
                quote_ = c;
                mark_ = p + 1;
                state_ = state::quoted_value;
            } else if (c == '>') {
                // An '=' directly before the '>' gives a name without any value event.
                unexpected(p);
                handler_.on_tag_end();
                enter_text(p + 1);
            } else {
                if (c == '<' || c == '=' || c == '`')
                    unexpected(p);
                mark_ = p;
                state_ = state::unquoted_value;
            }
            return p + 1;
        case state::quoted_value:
            // The last piece is reported even if empty, so an empty pair of quotes gives one empty
            // value. The next attribute may follow the closing quote without a blank.
            if (c == quote_) {
                handler_.on_attribute_value(substring(mark_, p));
                state_ = state::before_attribute_name;
            } else if (c == '&') {
                handler_.on_attribute_value(substring(mark_, p));
                enter_reference(p, state::quoted_value);
            }
            return p + 1;
        // A '/' is an ordinary byte here, so a value written directly before "/>" ends in a slash.
        case state::unquoted_value:
            if (is_space(c)) {
                handler_.on_attribute_value(substring(mark_, p));
                state_ = state::before_attribute_name;
            } else if (c == '>') {
                handler_.on_attribute_value(substring(mark_, p));
                handler_.on_tag_end();
                enter_text(p + 1);
            } else if (c == '&') {
                handler_.on_attribute_value(substring(mark_, p));
                enter_reference(p, state::unquoted_value);
            } else if (c == '"' || c == '\'' || c == '<' || c == '=' || c == '`') {
                unexpected(p);
            }
            return p + 1;
        // Only '>' leaves this state; blanks are skipped and other bytes are reported and dropped.
        // The handler gets the same events as for a tag without the slash.
        case state::self_closing:
            if (c == '>') {
                handler_.on_tag_end();
                enter_text(p + 1);
            } else if (!is_space(c)) {
                unexpected(p);
            }
            return p + 1;
        case state::reference:
            return reference_step(p);
        }
        return p + 1;
    }

    // Asked only about the first byte after an ampersand. A blank, another ampersand or the byte
    // that ends the surrounding piece means that no reference was begun, so "a && b" reports both
    // ampersands as they are.
    bool literal_ampersand(char c) const {
        if (is_space(c) || c == '&')
            return true;
        switch (reference_return_) {
        case state::text:
            return c == '<';
        case state::quoted_value:
            return c == quote_;
        // enter_reference is given only text, quoted_value or unquoted_value, so of this group
        // just unquoted_value occurs.
        case state::tag_open:
        case state::end_tag_open:
        case state::tag_name:
        case state::end_tag_name:
        case state::before_attribute_name:
        case state::attribute_name:
        case state::after_attribute_name:
        case state::before_attribute_value:
        case state::unquoted_value:
        case state::self_closing:
        case state::reference:
            return c == '>';
        }
        return c == '>';
    }

    // The state to return to also tells whether the reference stood in text or in an attribute
    // value.
    void report(substring piece) {
        if (reference_return_ == state::text)
            handler_.on_text(piece);
        else
            handler_.on_attribute_value(piece);
    }

    const char* reference_step(const char* p) {
        const char c = *p;
        if (p == mark_ && literal_ampersand(c)) {
            report(ampersand);
            state_ = reference_return_;
            mark_ = p;
            // The byte is read again, because a '<' or a closing quote still has to act in the
            // surrounding state.
            return p;
        }
        if (is_letter(c) || is_digit(c) || c == '#')
            return p + 1;
        // The name ends at any other character. A reference that does not decode stays as it was
        // written, as browsers keep it; only a ';' belongs to the reference, and the blank after a
        // decoded one goes with it. Anything else is read again in the surrounding state.
        const char* replacement =
            decode_character_reference(handler_.reference_arena(), substring(mark_, p + 1));
        // The decoder cuts off the last byte it gets, whatever it is, so the kind of terminator
        // matters only here. An unknown name before ';' is reported with its ';', while one before
        // a blank leaves the blank to be read again. For "&." the name is empty, nothing decodes
        // and the ampersand is reported alone.
        const bool consumed = c == ';' || (replacement && is_space(c));
        if (replacement)
            report(substring(replacement, std::strlen(replacement)));
        else
            report(substring(mark_ - 1, consumed ? p + 1 : p));
        state_ = reference_return_;
        mark_ = consumed ? p + 1 : p;
        return mark_;
    }

    // A reference the text ends in, decoded as though a terminator followed, else as written.
    void finish_reference() {
        // The joined name lives only in this function. The replacement may outlive it, since it
        // lies in the arena or the static table.
        const std::string name = std::string(mark_, end_) + ";";
        const char* replacement = decode_character_reference(handler_.reference_arena(), substring(name));
        handler_.on_text(replacement ? substring(replacement, std::strlen(replacement))
                                     : substring(mark_ - 1, end_));
    }

    void finish() {
        if (state_ == state::text) {
            text_until(end_);
        } else if (state_ == state::reference && reference_return_ == state::text) {
            // An ampersand as the last byte has no name to decode.
            if (mark_ == end_)
                handler_.on_text(ampersand);
            else
                finish_reference();
        } else {
            // Reached when the input ends inside a tag or in a reference within an attribute
            // value. The unfinished name or value is dropped, so input that ends within a tag name
            // reports no start tag.
            error(end_, end_, html_error_kind::unexpected_eof);
        }
    }

    const char* begin_;
    const char* end_;
    html_event_handler& handler_;
    state state_ = state::text;
    state reference_return_ = state::text;
    // Start of the piece being gathered: text, a name, a value or, in a reference, the byte after
    // the ampersand.
    const char* mark_ = nullptr;
    const char* null_reported_ = nullptr;
    // Kept while a reference is read, so the value still ends at the quote that opened it.
    char quote_ = '"';
};

} // namespace

// The state lives for one call, so a text cannot be fed in parts: each call starts in the text
// state and ends with finish.
void parse_html(substring text, html_event_handler& handler) {
    tokenizer(text, handler).run();
}

} // namespace zarirevu
