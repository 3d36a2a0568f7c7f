// The YAML reader: yaml-cpp's event parser feeding a builder of value trees.
#include "text/syntax/values/yaml_reader.h"

#include "core/json/json_reader.h"
#include "core/json/json_value.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/mark.h>
#include <yaml-cpp/parser.h>

#include <cstring>
#include <memory>
#include <sstream>

namespace {

// Turns yaml-cpp's parse events into a value tree by means of a fixed stack of frames. A node
// event pushes a value, and once that scalar or collection is finished it is attached to the frame
// below, as an array element, a map key or the value of the key waiting there. The root has no
// frame below it, so it stays in the first slot until take_result moves it out. Errors travel as
// yaml-cpp exceptions up to parse_yaml, which turns them into a position and a message.
constexpr int max_depth = 64;

int32_t pack_position(const YAML::Mark& mark) {
    const auto line = static_cast<uint32_t>(mark.line) & 0xFFFF;
    const auto column = static_cast<uint32_t>(mark.column) & 0xFFFF;
    return static_cast<int32_t>((column << 16) | line);
}

value type_scalar(const std::string& text, bool is_key, const std::string& tag) {
    // yaml-cpp gives quoted scalars the tag "!", so "true" in quotes stays a string; a key stays
    // one whatever it looks like.
    if (is_key || tag == "!")
        return value(text);
    if (text == "true")
        return value(true);
    if (text == "false")
        return value(false);
    // A lone sign, or a sign before a point, is no number here either.
    const size_t first_digit = !text.empty() && text[0] == '-' ? 1 : 0;
    if (first_digit < text.size() && text[first_digit] >= '0' && text[first_digit] <= '9') {
        value number;
        const size_t used = read_json_number(text.data(), text.data() + text.size(), number);
        // The number must use up the whole text: 10px stops early and stays a string.
        if (used == text.size() && !number.is_null()) {
            if (text.find_first_of(".eE") == std::string::npos) {
                if (number.is_integer())
                    return number;
            } else if (number.is_floating()) {
                return number;
            } else {
                // A point or an exponent asks for a floating value, so a number read as another
                // kind is converted.
                double d = 0;
                number.get_double(d);
                return value(d);
            }
        }
    }
    return value(text);
}

// Events come in the slot order yaml-cpp declares; OnAnchor (newer versions) keeps its default.
class yaml_value_builder final : public YAML::EventHandler {
public:
    void OnDocumentStart(const YAML::Mark&) override {}
    void OnDocumentEnd() override {}
    void OnNull(const YAML::Mark& mark, YAML::anchor_t) override {
        push(mark, value());
        attach(mark);
    }
    // An alias would silently reshape the tree (the anchored node's value is not repeated here),
    // so it is refused instead of skipped.
    void OnAlias(const YAML::Mark& mark, YAML::anchor_t) override {
        throw YAML::ParserException(mark, "aliases are not supported");
    }
    void OnScalar(const YAML::Mark& mark, const std::string& tag, YAML::anchor_t,
                  const std::string& text) override {
        // The key test looks at the enclosing map, so it must run before this scalar's own frame
        // goes on top.
        push(mark, type_scalar(text, waiting_for_key(), tag));
        attach(mark);
    }
    void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                         YAML::EmitterStyle::value) override {
        // Not attached until its end event, so that its elements find it as their parent.
        push(mark, value::make_array());
    }
    void OnSequenceEnd() override { end_collection(); }
    void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t,
                    YAML::EmitterStyle::value) override {
        push(mark, value::make_object());
    }
    void OnMapEnd() override { end_collection(); }

    void take_result(value& out) {
        if (used_ == 0) {
            out = value();
            return;
        }
        out = std::move(frames_[0].v);
    }

private:
    struct frame {
        value v;
        // The member slot of the key just read, or null while the next node is a key. It points
        // into v's own map, which must not change until the value arrives.
        value* pending = nullptr;
    };

    bool waiting_for_key() const {
        return used_ > 0 && frames_[used_ - 1].v.is_object() && !frames_[used_ - 1].pending;
    }

    void end_collection() { attach(YAML::Mark()); }

    void push(const YAML::Mark& mark, value v) {
        // Scalars take a slot too: 63 nested collections can hold one, but a scalar inside a 64th
        // throws.
        if (used_ == max_depth)
            throw YAML::ParserException(mark, "nesting too deep");
        frame& f = frames_[used_];
        f.v = std::move(v);
        f.v.set_position(pack_position(mark));
        f.pending = nullptr;
        ++used_;
    }

    void attach(const YAML::Mark& mark) {
        if (used_ <= 1)
            return;
        frame& top = frames_[used_ - 1];
        frame& parent = frames_[used_ - 2];
        if (parent.v.is_object()) {
            if (parent.pending) {
                *parent.pending = std::move(top.v);
                parent.pending = nullptr;
            } else {
                if (!top.v.is_string())
                    throw YAML::ParserException(mark, "Non-string key used in mapping");
                auto& members = parent.v.members();
                const auto [where, inserted] = members.try_emplace(top.v.string_value());
                if (!inserted)
                    throw YAML::ParserException(mark, "Duplicate key in mapping");
                parent.pending = &where->second;
            }
        } else {
            parent.v.elements().push_back(std::move(top.v));
        }
        top.v = value();
        top.pending = nullptr;
        --used_;
    }

    frame frames_[max_depth];
    int used_ = 0;
};

} // namespace

bool parse_yaml(const std::string& text, value& out, int* line, int* column, std::string* message) {
    const auto fail = [&](int at_line, int at_column, const std::string& why) {
        if (line)
            *line = at_line;
        if (column)
            *column = at_column;
        if (message)
            *message = why;
        return false;
    };
    // A text shorter than five characters simply compares unequal.
    if (text.compare(0, 5, "%YAML") != 0)
        return fail(0, 0, "%YAML indicator is required");
    try {
        std::istringstream stream(text);
        YAML::Parser parser(stream);
        auto builder = std::make_unique<yaml_value_builder>();
        parser.HandleNextDocument(*builder);
        // Reached only when the document parsed without an exception, which keeps out untouched on
        // failure.
        builder->take_result(out);
        return true;
    } catch (const YAML::Exception& error) {
        return fail(error.mark.line, error.mark.column, error.msg);
    }
}
