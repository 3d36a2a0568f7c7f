// Random settings texts, damaged in the ways hand-edited files are, rewritten with random values:
// the result must read back as the new values, keep every comment and settle.
#include "ui/resources/settings/update_json_text.h"

#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <string>

namespace {

using test_support::without_commas;

// Produces old texts and new values from one random stream, so adding, dropping or moving a draw
// changes what every later round sees for the same seed. The text, line break and indentation are
// set anew for each text, but the tag counter runs on, so no two comments share a tag.
class text_generator {
public:
    explicit text_generator(std::uint32_t seed) : random_(seed) {}

    std::string old_text() {
        text_.clear();
        line_break_ = pick({"\n", "\r\n", "\r", "\n\r"});
        indent_ = pick({"\t", "  ", "    ", " \t"});
        // Of the 20 outcomes, one is a lone scalar, one an array, one leaves only blanks and
        // comments, and 17 give an object, the shape that can be merged member by member.
        const int shape = below(20);
        if (shape == 0)
            scalar();
        else if (shape == 1)
            array(1);
        else if (shape != 2)
            object(1);
        trivia(0);
        if (below(4) == 0)
            text_ += pick({"trailing words", "}", "]", "{\"z\": 1}"});
        // The cut keeps at least one character: a text of 10 is left with 1 to 10. The check for
        // empty text also keeps below from dividing by zero.
        if (below(6) == 0 && !text_.empty())
            text_.resize(below(static_cast<int>(text_.size())) + 1); // cut short anywhere
        return text_;
    }

    // Keys can be drawn twice, the later value replacing the earlier, so the object may have fewer
    // members than count. Old texts also use "g", which is never drawn here, so such members have
    // to be dropped.
    value new_value(int depth = 1) {
        value out = value::make_object();
        const int count = below(6);
        for (int i = 0; i < count; ++i)
            out.members()[pick({"a", "b", "c", "d", "e", "f"})] = random_value(depth);
        return out;
    }

private:
    // Gives 0 to n - 1 and needs n above zero. The standard fixes the output of mt19937, so the
    // remainder is the same with every library, unlike the results of
    // std::uniform_int_distribution.
    int below(int n) { return static_cast<int>(random_() % static_cast<std::uint32_t>(n)); }
    const char* pick(std::initializer_list<const char*> options) {
        return options.begin()[below(static_cast<int>(options.size()))];
    }

    value random_value(int depth) {
        // From depth 3 on, only cases 0 to 5 can be drawn, all of them scalars, which ends the
        // recursion.
        switch (below(depth < 3 ? 8 : 6)) {
        case 0:
            return value(below(2000) - 1000);
        case 1:
            return value(below(2) == 0);
        case 2:
            // A third and 1e300 read back equal only if doubles are written with enough digits and
            // an exponent.
            return value(below(2) == 0 ? 1.0 / 3.0 : 1e300 * (below(2) == 0 ? 1 : -1));
        case 3:
            // Comment marks, quotes and line breaks inside a string must be treated as plain
            // content by the second save, which scans this text again.
            return value(pick({"text", "", "with \"quotes\" and \\ /* */ //", "line\nbreak"}));
        case 4:
            return value();
        case 5:
            return value(0.1 * below(100));
        case 6: {
            value list = value::make_array();
            const int count = below(4);
            for (int i = 0; i < count; ++i)
                list.elements().push_back(random_value(depth + 1));
            return list;
        }
        default:
            return new_value(depth + 1);
        }
    }

    void line_break(int depth) {
        // One break in five may be of another kind than the rest of the text, giving mixed line
        // endings.
        text_ += below(5) == 0 ? pick({"\n", "\r\n", "\r", "\n\r"}) : line_break_;
        // The indentation is off by up to one step either way; at depth 0 the bound can be -1, and
        // then the loop does not run.
        for (int i = 0; i < depth + below(2) - below(2); ++i)
            text_ += indent_;
    }

    // Each comment carries a numbered tag such as <c7>, by which the test finds it again after the
    // rewrite.
    void comment() {
        const std::string tag = "<c" + std::to_string(next_tag_++) + ">";
        if (below(2) == 0) {
            text_ += "// " + tag;
            text_ += pick({"\n", "\r\n", "\r"});
        } else {
            // One block comment in three gets something after its tag. That can be a closing mark,
            // so the comment ends early and the second closing mark is left as stray text outside
            // it.
            text_ += "/* " + tag + (below(3) == 0 ? pick({"\n", "\r\n", " */ "}) : "") + " */";
        }
    }

    void trivia(int depth) {
        const int pieces = below(4);
        for (int i = 0; i < pieces; ++i) {
            switch (below(4)) {
            case 0:
                line_break(depth);
                break;
            case 1:
                comment();
                break;
            default:
                text_ += pick({" ", "\t", "  "});
            }
        }
    }

    // Mostly valid scalars, with the cut-off word "tru" as damage.
    void scalar() { text_ += pick({"1", "-2.5", "true", "null", "\"s\"", "1e5", "tru", "\"\\u00e9\""}); }

    void any_value(int depth) {
        // Past depth 3 only scalars are written, so nesting is bounded.
        const int kind = depth > 3 ? 1 : below(6);
        if (kind == 0)
            array(depth + 1);
        else if (kind == 1 || kind == 2)
            scalar();
        else if (kind == 3)
            object(depth + 1);
        else
            text_ += pick({"\"word\"", "0.5", "[]", "{}", "false"});
    }

    void array(int depth) {
        text_ += "[";
        const int count = below(5);
        for (int i = 0; i < count; ++i) {
            trivia(depth);
            any_value(depth);
            trivia(depth);
            // The last element gets a comma about half the time, and any comma due is left out
            // once in twelve. The closing bracket below is missing once in ten.
            if (i + 1 < count || below(2) == 0)
                text_ += below(12) == 0 ? "" : ",";
        }
        trivia(depth);
        if (below(10) != 0)
            text_ += "]";
    }

    void object(int depth) {
        text_ += "{";
        const int count = below(6);
        for (int i = 0; i < count; ++i) {
            line_break(depth);
            trivia(depth);
            // Once in fifteen members, junk stands before the key, where a reader expects a
            // string.
            if (below(15) == 0)
                text_ += pick({"@", "]", "key: 1", "'x'"});
            // The escaped key spells "e", so it has to match a new member of that name. With seven
            // keys to draw from, repeated keys turn up as well.
            text_ += std::string("\"") + pick({"a", "b", "c", "d", "\\u0065", "f", "g"}) + "\"";
            trivia(depth);
            text_ += below(12) == 0 ? "" : ":";
            trivia(depth);
            any_value(depth);
            trivia(depth);
            if (i + 1 < count || below(2) == 0)
                text_ += below(12) == 0 ? "" : ",";
        }
        line_break(depth - 1);
        if (below(10) != 0)
            text_ += "}";
    }

    std::mt19937 random_;
    std::string text_;
    const char* line_break_ = "\n";
    const char* indent_ = "\t";
    int next_tag_ = 0;
};

std::set<std::string> comment_tags(const std::string& text) {
    static const std::regex tag("<c[0-9]+>");
    std::set<std::string> tags;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), tag); it != std::sregex_iterator(); ++it)
        tags.insert(it->str());
    return tags;
}

std::string rewrite(const value& v, const std::string& old_text) {
    inline_buffer out;
    return update_json_text(v, substring(old_text), out).to_string();
}

TEST(update_json_text_property, reads_back_keeps_comments_and_settles) {
    // A fixed seed keeps CI repeatable; set UPDATE_JSON_TEXT_SEED to explore other texts.
    const char* chosen = std::getenv("UPDATE_JSON_TEXT_SEED");
    // The variable is read as a decimal number; text that does not start with one gives seed 0.
    const std::uint32_t seed =
        chosen ? static_cast<std::uint32_t>(std::strtoul(chosen, nullptr, 10)) : 20261214u;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("update_json_text property seed %u\n", seed);
    text_generator generator(seed);
    for (int round = 0; round < 1500; ++round) {
        const std::string old_text = generator.old_text();
        const value v = generator.new_value();
        SCOPED_TRACE(testing::PrintToString(old_text));
        const std::string once = rewrite(v, old_text);
        SCOPED_TRACE(testing::PrintToString(once));

        json_parse_result reread = parse_json(substring(once));
        ASSERT_TRUE(reread.ok()) << reread.error->message << " at " << reread.error->line << ":"
                                 << reread.error->column;
        ASSERT_TRUE(reread.document.equals(v));

        // Only old tags missing from the result count as a failure. A tag cut off before its
        // closing bracket does not match the pattern, so it is not asked for.
        const std::set<std::string> kept = comment_tags(once);
        for (const std::string& tag : comment_tags(old_text))
            ASSERT_TRUE(kept.count(tag)) << tag;

        // Saving again only adds the commas after what the first save wrote fresh; then nothing moves.
        const std::string twice = rewrite(v, once);
        ASSERT_EQ(without_commas(twice), without_commas(once));
        // The third save must equal the second to the byte, commas included.
        ASSERT_EQ(rewrite(v, twice), twice);
        ASSERT_TRUE(parse_json(substring(twice)).document.equals(v));
    }
}

} // namespace
