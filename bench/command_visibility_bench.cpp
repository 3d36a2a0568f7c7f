// What menus ask of the repository commands as they open, in a 100,000-commit history: whether
// "rebase_branch" is shown for a branch at the far end of history, and whether deleting such a
// branch would lose work (the question "delete_branch" asks). The page keeps the answers for the
// snapshot, so a menu opened again answers from them; the first menu after a new snapshot walks the
// commit graph, which the *_after_a_new_snapshot runs time.
#include "corvane/browse/model/browse_page.h"
#include "corvane/commands/branch/branch_commands.h"
#include "corvane/commands/create/create_commands.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int history_length = 100000;

ostrel::object_id id_at(int index) {
    ostrel::object_id id;
    for (int byte = 0; byte < 4; ++byte)
        id.bytes[static_cast<size_t>(byte)] = static_cast<uint8_t>((index + 1) >> (8 * byte));
    id.bytes[19] = 0x5a;
    return id;
}

// A linear history, newest first; HEAD on "main" at the newest commit, "root" at the oldest.
struct long_history {
    browse_page page;
    std::vector<std::unique_ptr<command>> commands;

    long_history() {
        {
            const locked_graph graph = page.lock_graph();
            for (int i = history_length - 1; i >= 0; --i) {
                const ostrel::object_id parent = id_at(i + 1);
                graph.fill_commit(graph.get_or_add_commit(id_at(i)), commit_fields{}, &parent,
                                  i + 1 < history_length ? 1 : 0, nullptr);
            }
        }
        page.head = id_at(0);
        page.head_ref = {true, "refs/heads/main", {}};
        page.local_branches = {{"main", id_at(0)}, {"root", id_at(history_length - 1)}};
        create_repository_commands(
            page, [](browse_page_message&&) {}, nullptr, commands, nullptr);
    }

    command* find(const std::string& name) {
        for (const auto& c : commands)
            if (name == c->name())
                return c.get();
        return nullptr;
    }
};

long_history& history() {
    static long_history made;
    return made;
}

void rebase_visibility_for_a_far_branch(benchmark::State& state) {
    command* rebase = history().find("rebase_branch");
    value args = value::make_object();
    args.members()["branch"] = value("root");
    for (auto _ : state)
        benchmark::DoNotOptimize(rebase->is_visible_in_context(args, {}));
}
BENCHMARK(rebase_visibility_for_a_far_branch)->Unit(benchmark::kMillisecond);

void delete_question_for_a_far_branch(benchmark::State& state) {
    const ostrel::owning_parsed_ref root{ostrel::ref_kind::local_branch, "root"};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            branch_not_fully_merged(root, {history().page, history().page, history().page}));
}
BENCHMARK(delete_question_for_a_far_branch)->Unit(benchmark::kMillisecond);

void rebase_visibility_after_a_new_snapshot(benchmark::State& state) {
    command* rebase = history().find("rebase_branch");
    value args = value::make_object();
    args.members()["branch"] = value("root");
    for (auto _ : state) {
        history().page.head_ancestry.clear();
        benchmark::DoNotOptimize(rebase->is_visible_in_context(args, {}));
    }
}
BENCHMARK(rebase_visibility_after_a_new_snapshot)->Unit(benchmark::kMillisecond);

void delete_question_after_a_new_snapshot(benchmark::State& state) {
    const ostrel::owning_parsed_ref root{ostrel::ref_kind::local_branch, "root"};
    for (auto _ : state) {
        history().page.head_ancestry.clear();
        benchmark::DoNotOptimize(
            branch_not_fully_merged(root, {history().page, history().page, history().page}));
    }
}
BENCHMARK(delete_question_after_a_new_snapshot)->Unit(benchmark::kMillisecond);

// What the command palette asks of each of its rows as it opens, with the context of a selected
// commit whose message is 240 KB long: whether "reset" on "$commit" is enabled. Only "$commit" is
// expanded; the message rides along in the context.
void reset_enabled_beside_a_long_message(benchmark::State& state) {
    command* reset = history().find("reset");
    value args = value::make_object();
    args.members()["commit"] = value("$commit");
    args.members()["mode"] = value("soft");
    context_variable_map context;
    context["commit"] = ostrel::to_hex(id_at(7));
    std::string message;
    while (message.size() < 240 * 1024)
        message += "alpha beta gamma delta ";
    context["commit_message"] = message;
    for (auto _ : state)
        benchmark::DoNotOptimize(reset->is_enabled_in_context(args, context));
}
BENCHMARK(reset_enabled_beside_a_long_message)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
