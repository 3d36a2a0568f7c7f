// The blame read: attribution, moved lines, then the subjects the view labels lines with.
#include "corvane/operations/reads/blame_operation.h"

#include "corvane/operations/graph/commit_graph.h"
#include "ostrel/blame/blame_object_store.h"
#include "ostrel/content/commit_message_text.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/object_store.h"

size_t store_blame_subjects(commit_graph& graph, ostrel::object_store& objects, ostrel::object_cache* cache,
                            const std::vector<ostrel::object_id>& commits) {
    size_t lookups = 0;
    // The store reads below also happen under this lock, so other threads that need it wait for
    // them.
    mutex_lock held(graph.lock);
    for (size_t i = 0; i < commits.size(); ++i) {
        // Only neighbours are compared: A A B A costs three lookups, and the last A is normally
        // skipped below because its node is already filled.
        if (i > 0 && commits[i] == commits[i - 1])
            continue;
        // Counted before the result is known, so ids the graph lacks count too.
        ++lookups;
        commit_summary* node = graph.find_commit(commits[i]);
        if (!node)
            continue;
        const bool wants_details = node->details() == commit_details_state::missing;
        // The object is read only if the subject or the details are missing, and one read serves
        // both.
        if (node->subject && !wants_details)
            continue;
        auto found = objects.find_object(commits[i], cache, ostrel::size_limit::object);
        if (!found.ok() || found.value().type != ostrel::object_type::commit)
            continue;
        const ostrel::commit parsed = ostrel::parse_commit(found.value().content->bytes());
        if (!parsed.valid)
            continue;
        if (!node->subject) {
            std::string decoded;
            graph.set_subject(node, ostrel::commit_subject_text(parsed, decoded));
        }
        if (wants_details)
            graph.fill_details(node, graph_commit_of(parsed));
    }
    return lookups;
}

// Without a callback deliver does nothing, and the raised flag is the one both history walks in
// run are given.
void blame_operation::cancel_work() {
    callback_ = nullptr;
    stop_ = 1;
}

void blame_operation::run(ostrel::object_store& objects, const ostrel::attribute_store* attributes) {
    ostrel::object_cache cache;
    // Damage in the history gives no attribution rather than an error: the view shows the file
    // unblamed.
    auto commits = ostrel::blame_lines(objects, &cache, attributes, start_, target_, path_, nullptr,
                                       &data_.path, data_.lines, &stop_);
    if (commits.ok())
        data_.commits = commits.release_value();
    // The two lists are parallel. A failed walk leaves commits empty, so line numbers it had
    // already written must go too.
    if (data_.commits.size() != data_.lines.size())
        data_.lines.clear();
    // This needs the path blame_lines stored in data_, so it must come second. A failure just
    // leaves moved_from empty.
    auto moved = ostrel::find_moved_lines(objects, &cache, attributes, data_.path, target_, &stop_);
    if (moved.ok())
        data_.moved_from = moved.release_value();
    // Checked before the graph is touched, so a cancelled read drops its partial data and stores
    // no subjects.
    if (is_cancelled()) {
        data_ = blame_data();
        return;
    }
    if (graph_)
        store_blame_subjects(*graph_, objects, &cache, data_.commits);
}

void blame_operation::deliver() {
    if (callback_)
        callback_(result_, std::move(data_));
}
