// Messages offered under a point, along the focus chain and the hover path: the order of preview
// and dispatch, controls removed by an earlier handler, edges, hit tests, the base context query,
// the message kinds' defaults and the context variables gathered on the way.
#include "ui/controls/tree/dispatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/px_event.h"
#include "platform/window/key_binding.h"
#include "ui/controls/support/fake_window.h"
#include "ui/controls/tree/control_message.h"

namespace {

// Logs every preview and dispatch it is offered and answers as told.
class message_probe : public control {
public:
    // The log belongs to the caller and is kept by pointer, so it must outlive the probe.
    message_probe(std::string name, std::vector<std::string>* log, rect bounds)
        : name(std::move(name)), log(log) {
        set_bounds(bounds);
    }

    std::string name;
    // One list is shared by all probes of a tree, which is what makes the order of calls between
    // different controls visible.
    std::vector<std::string>* log;
    bool takes_preview = false;
    bool takes_dispatch = false;
    bool hits = true;
    // Runs after the log entry and before the answer, so a test can change the tree while a
    // dispatch is still walking it.
    std::function<void()> on_dispatch;

    bool preview_message(message_kind kind, control_message& message) override {
        log->push_back(name + " preview");
        // The base is asked first, so its own handling still runs when the flag forces the answer
        // to true; the flag can add a yes but cannot take one back.
        return control::preview_message(kind, message) || takes_preview;
    }
    bool dispatch_message(message_kind kind, control_message& message) override {
        log->push_back(name + " dispatch");
        if (on_dispatch)
            on_dispatch();
        return control::dispatch_message(kind, message) || takes_dispatch;
    }
    // The point is ignored: bounds are compared before this hook matters, so setting hits to false
    // rejects a control even where its rectangle contains the point.
    bool hit_test(vec2&) override { return hits; }
    void add_context_variables(context_variable_map& map, const vec2* point) override {
        // A null point means the variables are gathered along the focus chain; otherwise the value
        // is the point exactly as received, cut to whole numbers, so 15,17 shows which coordinate
        // space was handed over.
        map[name] = point ? std::to_string(int(point->x)) + "," + std::to_string(int(point->y)) : "chain";
        // Each control overwrites this key, so the value left at the end names the last control
        // asked and thereby proves the order of the walk.
        map["deepest"] = name;
    }
};

// The probes hold the address of log, so a copied tree would still write to the first one's list.
// Declared first, log is destroyed after the tree's own handles to the probes.
struct dispatch_tree {
    std::vector<std::string> log;
    SP<message_probe> root, panel, leaf, side;

    // root (0,0,100,100) > panel (10,10,60,60) > leaf (0,0,20,20); side (50,50,100,100) behind panel.
    dispatch_tree() {
        root = make("root", {0, 0, 100, 100});
        panel = make("panel", {10, 10, 60, 60});
        leaf = make("leaf", {0, 0, 20, 20});
        side = make("side", {50, 50, 100, 100});
        root->add_child(panel.get());
        root->add_child(side.get());
        panel->add_child(leaf.get());
        // Without this layer the overlap of panel and side would not test layering: side is added
        // later, yet panel has to come out in front.
        panel->set_layer(-1);
    }

    SP<message_probe> make(const std::string& name, rect bounds) {
        return SP<message_probe>(new message_probe(name, &log, bounds));
    }

    // The cast holds only because the tree is built from message_probe objects alone; a plain
    // control added to it would make this undefined.
    std::string names(const control_list& list) const {
        std::string text;
        for (const SP<control>& c : list)
            text += (text.empty() ? "" : " ") + static_cast<message_probe*>(c.get())->name;
        return text;
    }

    // Clears the log first, so the returned text covers this one message. The taker is written
    // only when asked for, and is null when no control took the message.
    std::string pointer(vec2 point, control** taker = nullptr) {
        log.clear();
        control_message message;
        control* c = dispatch_pointer_message(message_kind::mouse_hover, message, *root, point);
        if (taker)
            *taker = c;
        std::string text;
        for (const std::string& line : log)
            text += (text.empty() ? "" : ", ") + line;
        return text;
    }
};

} // namespace

TEST(dispatch_pointer_message, previews_from_the_root_down_then_dispatches_from_the_deepest_up) {
    dispatch_tree t;
    control* taker = nullptr;
    // Bounds are relative to the parent: (15,15) in root is (5,5) in panel, which lies inside
    // leaf's 0 to 20. With no taker both passes run to their ends.
    EXPECT_EQ(t.pointer({15, 15}, &taker),
              "root preview, panel preview, leaf preview, leaf dispatch, panel dispatch, root dispatch");
    EXPECT_EQ(taker, nullptr);

    // The leaf is deeper and is asked first; once panel accepts on the way up, root is no longer
    // offered the dispatch.
    t.panel->takes_dispatch = true;
    EXPECT_EQ(t.pointer({15, 15}, &taker),
              "root preview, panel preview, leaf preview, leaf dispatch, panel dispatch");
    EXPECT_EQ(taker, t.panel.get());

    // A taken preview ends everything: leaf is not previewed and the dispatch pass does not start,
    // although panel would also take the dispatch.
    t.panel->takes_preview = true;
    EXPECT_EQ(t.pointer({15, 15}, &taker), "root preview, panel preview");
    EXPECT_EQ(taker, t.panel.get());
}

TEST(dispatch_pointer_message, controls_under_the_point_exclude_maximum_edges_and_failed_hit_tests) {
    dispatch_tree t;
    control_list list;
    // (10,10) is panel's minimum corner and becomes (0,0) in leaf, so minimum edges count as
    // inside.
    t.root->controls_at_point({10, 10}, list);
    EXPECT_EQ(t.names(list), "root panel leaf");
    list.clear();
    // Becomes (20,20) in panel, exactly leaf's maximum corner, so leaf drops out while panel
    // stays.
    t.root->controls_at_point({30, 30}, list);
    EXPECT_EQ(t.names(list), "root panel");
    list.clear();
    t.root->controls_at_point({55, 55}, list);
    EXPECT_EQ(t.names(list), "root side panel") << "parents first, the frontmost child last";
    list.clear();
    t.root->controls_at_point({60, 60}, list);
    EXPECT_EQ(t.names(list), "root side");
    list.clear();
    // A failed hit test removes the whole subtree: leaf contains the point and would accept it,
    // but is not reached through panel.
    t.panel->hits = false;
    t.root->controls_at_point({15, 15}, list);
    EXPECT_EQ(t.names(list), "root");
    list.clear();
    t.panel->hits = true;
    t.panel->set_visible(false);
    t.root->controls_at_point({15, 15}, list);
    EXPECT_EQ(t.names(list), "root");
}

TEST(dispatch_pointer_message, a_control_removed_by_an_earlier_handler_is_skipped_but_the_root_never) {
    dispatch_tree t;
    // Panel was already collected and previewed when leaf's handler detaches it, so the upward
    // pass has to check again before each dispatch. The tree's own handle keeps panel alive after
    // the removal.
    t.leaf->on_dispatch = [&] { t.root->remove_child(t.panel.get()); };
    EXPECT_EQ(t.pointer({15, 15}), "root preview, panel preview, leaf preview, leaf dispatch, root dispatch");

    // A root stays a root: it has no parent yet is offered the message.
    dispatch_tree u;
    u.root->takes_dispatch = true;
    control* taker = nullptr;
    // (90,5) lies right of panel, which ends at 60, and above side, which starts at 50, so root is
    // the only candidate.
    u.pointer({90, 5}, &taker);
    EXPECT_EQ(taker, u.root.get());
}

TEST(hover_path, follows_the_frontmost_visible_hit_child_of_each_level) {
    dispatch_tree t;
    control_list path;
    // Only one child per level is followed: side also contains (55,55) but is left out, unlike in
    // controls_at_point. Leaf covers 10 to 30 in root's coordinates and is missed.
    hover_path(*t.root, {55, 55}, path);
    EXPECT_EQ(t.names(path), "root panel");
    path.clear();
    hover_path(*t.root, {15, 15}, path);
    EXPECT_EQ(t.names(path), "root panel leaf");
    path.clear();
    // When the front child refuses the point, the search goes on to the sibling behind it instead
    // of ending at root.
    t.panel->hits = false;
    hover_path(*t.root, {55, 55}, path);
    EXPECT_EQ(t.names(path), "root side");
    path.clear();
    t.panel->hits = true;
    t.panel->set_visible(false);
    hover_path(*t.root, {55, 55}, path);
    EXPECT_EQ(t.names(path), "root side");
    path.clear();
    // The starting control is not tested itself: (100,100) is on root's excluded maximum edge, yet
    // root still opens the path.
    hover_path(*t.root, {100, 100}, path);
    EXPECT_EQ(t.names(path), "root");
}

TEST(focus_chain_dispatch, walks_from_the_deepest_focused_control_to_the_root) {
    dispatch_tree t;
    // The chain is made of these links alone; no window is needed to walk it.
    t.root->set_focused_child(t.panel.get());
    t.panel->set_focused_child(t.leaf.get());
    control_message message;

    // Here previews also run from the deepest control upwards, the reverse of the pointer preview.
    // Null means that the whole chain declined.
    EXPECT_EQ(preview_focus_chain(message_kind::event, message, *t.root), nullptr);
    EXPECT_EQ(dispatch_focus_chain(message_kind::event, message, *t.root), nullptr);
    EXPECT_EQ(t.log, (std::vector<std::string>{"leaf preview", "panel preview", "root preview",
                                               "leaf dispatch", "panel dispatch", "root dispatch"}));

    t.log.clear();
    t.root->takes_preview = true;
    t.leaf->takes_dispatch = true;
    // Root's preview comes last but still beats leaf's dispatch, because all previews finish
    // before any dispatch starts. Calling the dispatch half alone then skips root's preview and
    // reaches leaf.
    EXPECT_EQ(dispatch_focus_message(message_kind::event, message, *t.root), t.root.get());
    EXPECT_EQ(t.log, (std::vector<std::string>{"leaf preview", "panel preview", "root preview"}));
    EXPECT_EQ(dispatch_focus_chain(message_kind::event, message, *t.root), t.leaf.get());
}

TEST(context_variables, gathered_from_the_root_down_along_the_chain_or_under_the_point) {
    dispatch_tree t;
    // Panel has no focused child, so the chain ends there and leaf contributes nothing.
    t.root->set_focused_child(t.panel.get());
    const context_variable_map chain = context_of_focus_chain(*t.root);
    EXPECT_EQ(chain, (context_variable_map{{"deepest", "panel"}, {"panel", "chain"}, {"root", "chain"}}));

    const context_variable_map under = context_at_point(*t.root, {15, 17});
    EXPECT_EQ(under, (context_variable_map{
                         {"deepest", "leaf"}, {"leaf", "15,17"}, {"panel", "15,17"}, {"root", "15,17"}}))
        << "every control hears the root's point; a text view takes its own window position off";
}

TEST(query_context, the_control_key_compares_the_class_name) {
    SP<control> c(new control);
    struct query_case {
        const char* key;
        context_operator op;
        value operand;
        bool answer;
    };
    // Only equal and not_equal with a string operand can answer true. A regex operator answers
    // false even where the text would match, and not_equal with a number or boolean is false too,
    // not true for being different.
    const query_case cases[] = {
        {"control", context_operator::equal, value("control"), true},
        {"control", context_operator::equal, value("button_control"), false},
        {"control", context_operator::not_equal, value("button_control"), true},
        {"control", context_operator::not_equal, value("control"), false},
        {"control", context_operator::regex_match, value("control"), false},
        {"control", context_operator::regex_contains, value("con"), false},
        {"control", context_operator::equal, value(1), false},
        {"control", context_operator::not_equal, value(true), false},
        {"panel", context_operator::equal, value("control"), false},
    };
    for (const query_case& q : cases) {
        context_rule rule;
        rule.key = q.key;
        rule.op = q.op;
        rule.operand = q.operand;
        control_message message;
        // The message only points at the rule, so the rule must live until the dispatch returns.
        message.query = &rule;
        EXPECT_EQ(c->dispatch_message(message_kind::query_context, message), q.answer)
            << q.key << " " << int(q.op) << " "
            << (q.operand.is_string() ? q.operand.string_value() : "(not a string)");
    }
}

TEST(dispatch_message, a_plain_control_takes_only_drag_leave_and_the_cursor) {
    SP<control> c(new control);
    px_event_t event(px_event_key, nullptr);
    // Kinds are walked by number, so one numbered above 20 would go unchecked until this bound is
    // raised.
    for (int32_t kind = 0; kind <= 20; ++kind) {
        control_message message;
        message.event = &event;
        // Starts at a nonzero value so that the later check for 0 proves the control wrote the
        // cursor.
        message.cursor = 7;
        const bool taken = c->dispatch_message(message_kind(kind), message);
        const bool expected =
            kind == int32_t(message_kind::drag_leave) || kind == int32_t(message_kind::cursor_at);
        EXPECT_EQ(taken, expected) << "kind " << kind;
        if (kind == int32_t(message_kind::cursor_at)) {
            EXPECT_EQ(message.cursor, 0);
        }
        EXPECT_FALSE(c->preview_message(message_kind(kind), message)) << "kind " << kind;
    }
}
