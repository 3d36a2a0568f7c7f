// A browse page with its repository commands on a control, as a tab's main container holds them,
// and the messages the commands post recorded in order.
#pragma once

#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/create/create_commands.h"
#include "ui/controls/tree/control.h"

#include <memory>
#include <string>
#include <vector>

namespace commands_test {

// The tab's main container: its commands are the repository set.
class tab_container : public control {
public:
    const browse_page* page = nullptr;
    browse_page_post post;
    int creations = 0;
    void create_commands(std::vector<std::unique_ptr<command>>& list) override {
        ++creations;
        create_repository_commands(*page, post, this, list, nullptr);
    }
};

struct command_fixture {
    browse_page page;
    std::vector<browse_page_message> posted;
    SP<tab_container> tab{new tab_container};

    command_fixture() {
        tab->page = &page;
        tab->post = [this](browse_page_message&& message) { posted.push_back(std::move(message)); };
    }

    command* find(const std::string& name) { return tab->find_command(substring(name)); }

    // Runs the command by name as a key binding would; false when missing or disabled.
    bool run(const std::string& name, const value& args = value::make_object(),
             const context_variable_map& context = {}) {
        return tab->run_command(substring(name), args, context);
    }

    // Runs the command from a set made for this call and destroyed before it returns, as when the
    // tab's commands are rebuilt before a dialog the command posted is answered.
    void run_from_a_dropped_set(const std::string& name, const value& args,
                                const context_variable_map& context) {
        std::vector<std::unique_ptr<command>> set;
        create_repository_commands(page, tab->post, tab.get(), set, nullptr);
        for (const auto& c : set)
            if (name == c->name())
                c->run(args, context);
    }

    // The posted messages' kinds, in order.
    std::vector<size_t> kinds() const {
        std::vector<size_t> out;
        for (const browse_page_message& message : posted)
            out.push_back(message.kind());
        return out;
    }

    // The payload of the posted message at index, which must be of that record.
    template <class record>
    const record& payload(size_t index = 0) const {
        return std::get<record>(posted.at(index).payload);
    }

    // The git command a posted run or confirmation carries.
    const git_command& command_of(size_t index = 0) const {
        const browse_page_message& message = posted.at(index);
        if (const auto* run = std::get_if<browse_messages::run_git_command>(&message.payload))
            return run->command;
        return std::get<browse_messages::confirm_git_command>(message.payload).command;
    }
};

// The command's caption with context.
std::string caption(command* c, const value& args = value::make_object(),
                    const context_variable_map& context = {});

// A text of JSON as a value; the test fails on bad JSON.
value json(const std::string& text);

} // namespace commands_test

namespace commands_test {

// An id whose every byte is n.
inline ostrel::object_id id_of(uint8_t n) {
    ostrel::object_id id;
    id.bytes.fill(n);
    return id;
}

// A linear history on the page, newest first: row i is commit id_of(0x10 + i), whose parent is the
// next row; `merge_row` (when not -1) gets a second parent.
inline void make_history(browse_page& page, int count, int merge_row = -1) {
    std::vector<commit_summary*> nodes;
    const locked_graph graph = page.lock_graph();
    for (int i = 0; i < count; ++i)
        nodes.push_back(graph.get_or_add_commit(id_of(static_cast<uint8_t>(0x10 + i))));
    for (int i = count - 1; i >= 0; --i) {
        const ostrel::object_id parents[] = {id_of(static_cast<uint8_t>(0x10 + i + 1)), id_of(0x7f)};
        const uint32_t parent_count = i + 1 < count ? (i == merge_row ? 2 : 1) : 0;
        graph.fill_commit(nodes[static_cast<size_t>(i)], commit_fields{}, parents, parent_count, nullptr);
    }
    page.history.rows = nodes;
}

} // namespace commands_test
