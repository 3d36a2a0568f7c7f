// The git-made history behind the history-row pictures.
#include "corvane/views/support/history_scene.h"
#include "core/support/json_test_values.h"

#include <map>
#include <sstream>
#include <string>

#include "corvane/browse/history/history_rows.h"
#include "corvane/browse/support/git_history.h"
#include "render/px_render_context.h"
#include "support/git_fixture.h"

namespace history_scene {

namespace {

using history_support::commit_file;

using test_support::rgba;

// Packs four edges into the array form that the theme's margin, radius and width entries take, in
// the order left, top, right, bottom.
value box(int l, int t, int r, int b) {
    return value(value::array{value(l), value(t), value(r), value(b)});
}

// main: A (six tags) B, feature (C D) merged as M, E, topic (F) and hotfix (H) left open, G
// (tagged), I with three remote branches; origin/topic beside topic.
void make_history(const test_support::git_repository& repo) {
    // The order of the git calls fixes the shape of the graph: each commit goes on whatever branch
    // is checked out, and each tag lands on the newest commit, so all six tags must come before
    // the second commit.
    commit_file(repo, "Add the first file");
    for (const char* tag : {"v0.1", "v0.2", "v0.3", "v0.4", "v0.5", "v0.6"})
        repo.git({"tag", tag});
    commit_file(repo, "Second step");
    repo.git({"checkout", "-q", "-b", "feature"});
    commit_file(repo, "Feature work begins");
    commit_file(repo, "Feature work ends with a long subject line that will not fit");
    repo.git({"checkout", "-q", "main"});
    // Gives main a commit of its own after the branch point, so that the merge joins two lines
    // that both moved on.
    commit_file(repo, "Main moves on");
    repo.git({"merge", "-q", "--no-ff", "-m", "Merge branch 'feature'", "feature"});
    repo.git({"checkout", "-q", "-b", "topic"});
    commit_file(repo, "Topic idea");
    repo.git({"checkout", "-q", "main"});
    commit_file(repo, "Release preparations");
    repo.git({"tag", "v1.0"});
    repo.git({"checkout", "-q", "-b", "hotfix"});
    commit_file(repo, "Hotfix for the release");
    repo.git({"checkout", "-q", "main"});
    commit_file(repo, "Latest on main");
    // The cut at 40 keeps the hex digits of a SHA-1 hash and drops the newline git prints after
    // them.
    const std::string head = repo.git({"rev-parse", "HEAD"}).substr(0, 40);
    const std::string topic = repo.git({"rev-parse", "topic"}).substr(0, 40);
    // Writing the remote-tracking refs directly needs no remote and no fetch. Three of them share
    // main's commit.
    repo.git({"update-ref", "refs/remotes/origin/main", head});
    repo.git({"update-ref", "refs/remotes/upstream/main", head});
    repo.git({"update-ref", "refs/remotes/backup/main", head});
    repo.git({"update-ref", "refs/remotes/origin/topic", topic});
    // The feature commits stay reachable through the merge's second parent, but no branch name
    // marks them any more. The branches left are hotfix, main and topic.
    repo.git({"branch", "-q", "-D", "feature"});
}

// The refs that point at one commit, sorted by kind, with their "refs/…/" prefix already cut off.
struct refs_at {
    std::vector<annotation_branch> branches;
    std::vector<std::string> remotes;
    std::vector<std::string> tags;
};

SP<fake_theme> make_theme() {
    SP<fake_theme> theme(new fake_theme);
    theme->add("commit_summary_control")
        .set("layer0.tint", rgba(255, 255, 255))
        .set("layer0.opacity", value(1.0))
        .set("content_margin", box(4, 2, 4, 2));
    theme->add("message_label")
        .set("font.face", value("DejaVu Sans"))
        .set("font.size", value(9))
        .set("fg", rgba(30, 30, 40));
    for (const char* c : {"author_label", "time_label"})
        theme->add(c)
            .set("font.face", value("DejaVu Sans"))
            .set("font.size", value(8))
            .set("fg", rgba(110, 110, 120));
    theme->add("commit_annotation")
        .set("font.face", value("DejaVu Sans"))
        .set("font.size", value(8))
        .set("fg", rgba(20, 50, 90))
        .set("border_color", rgba(60, 110, 170))
        .set("background_color", rgba(220, 234, 250))
        .set("border_radius", box(3, 3, 3, 3))
        .set("border_width", box(1, 1, 1, 1))
        .set("content_margin", box(3, 1, 3, 1));
    // These two entries set colours alone; font, border width and margins are given under
    // commit_annotation.
    theme->add("head").set("background_color", rgba(200, 240, 200)).set("border_color", rgba(40, 140, 60));
    theme->add("remote").set("background_color", rgba(240, 232, 250)).set("border_color", rgba(120, 90, 170));
    for (const char* c : {"tag_annotation_container", "condensed_branch_annotation_container"})
        theme->add(c)
            .set("border_color", rgba(170, 120, 40))
            .set("background_color", rgba(252, 240, 214))
            .set("content_margin", box(3, 1, 3, 1));
    for (const char* c : {"tag_annotation", "condensed_branch_annotation"})
        theme->add(c)
            .set("font.face", value("DejaVu Sans"))
            .set("font.size", value(8))
            .set("fg", rgba(90, 60, 10));
    theme->add("file_annotation")
        .set("font.face", value("DejaVu Sans"))
        .set("font.size", value(7))
        .set("fg", rgba(80, 80, 80))
        .set("border_color", rgba(150, 150, 150))
        .set("background_color", rgba(238, 238, 238))
        .set("border_radius", box(2, 2, 2, 2))
        .set("border_width", box(1, 1, 1, 1))
        .set("content_margin", box(2, 0, 2, 0));
    return theme;
}

} // namespace

// Fills the whole column rather than the clip it is handed, and counts the call so that a user of
// the scene can tell that painting happened.
void row_column::draw(px_render_context& context, rect) {
    ++draws;
    rect all = local_rect();
    context.draw_rect(&all, rect_style{rgba8{0xFFFFFFFF}});
}

// Places the rows by their order in the rows vector, not by child order. Row i spans 34·i to
// 34·(i+1), so the tenth ends at 340, the scene's height.
void row_column::on_layout() {
    double y = 0;
    for (const SP<commit_summary_control>& row : rows) {
        row->set_bounds({0, y, width(), y + row_height});
        y += row_height;
    }
}

// Git is read in full while the local repository exists: log into graph nodes, then refs onto
// those nodes, then rows and lanes, and finally one control per row.
std::unique_ptr<scene> make_scene() {
    auto out = std::make_unique<scene>();
    test_support::git_repository repo;
    make_history(repo);

    auto owned_graph = std::make_shared<history_support::numbered_graph>();
    history_support::numbered_graph& graph = *owned_graph;
    // The shared_ptr<void> still destroys the graph as its real type, and holds it after this
    // function returns.
    out->graph = owned_graph;
    // The same numbering serves the log, the refs and HEAD, so a hash met in any of them leads to
    // the same graph node.
    history_support::git_numbers number;
    // --all brings in topic and hotfix, which HEAD does not reach; --topo-order lists children
    // before their parents.
    const std::vector<history_support::logged_commit> log =
        history_support::git_log(repo, number, {"--all", "--topo-order"});
    std::vector<commit_summary*> commits;
    std::map<const commit_summary*, std::string> subjects;
    for (const auto& c : log) {
        commit_summary* node = graph.add(c.number, c.parents);
        commits.push_back(node);
        subjects[node] = c.subject;
    }

    // Which refs point where; HEAD is on main.
    std::map<const commit_summary*, refs_at> refs;
    std::vector<commit_summary*> tips;
    // Each line is a 40-digit hash, a space and the ref name, which therefore starts at 41. The
    // tags are lightweight, so their hash is the commit's own; an annotated tag would list its tag
    // object instead.
    std::istringstream listing(repo.git({"for-each-ref", "--format=%(objectname) %(refname)"}));
    for (std::string line; std::getline(listing, line);) {
        const std::string hash = line.substr(0, 40);
        const std::string name = line.substr(41);
        commit_summary* node = graph.node(number(hash));
        if (name.rfind("refs/heads/", 0) == 0) {
            // Cuts the 11 characters of "refs/heads/", so "refs/heads/topic" gives "topic". Only
            // local branches become tips.
            const std::string branch = name.substr(11);
            refs[node].branches.push_back({branch, branch == "main"});
            tips.push_back(node);
        } else if (name.rfind("refs/remotes/", 0) == 0) {
            // The remote's name stays in the label: "refs/remotes/origin/main" becomes
            // "origin/main".
            refs[node].remotes.push_back(name.substr(13));
        } else if (name.rfind("refs/tags/", 0) == 0) {
            refs[node].tags.push_back(name.substr(10));
        }
    }

    history_rows rows;
    history_lane_state lanes;
    std::vector<list_change> changes;
    rows.expand_merges_by_default = true;
    rows.start_commit = graph.node(history_support::git_commit(repo, number, "HEAD"));
    rows.set_tips(tips);
    std::vector<const commit_summary*> heads;
    // The start commit goes to the lanes separately, which leaves the tips of hotfix and topic
    // here.
    for (commit_summary* t : tips)
        if (t != rows.start_commit)
            heads.push_back(t);
    lanes.init(rows.start_commit, heads);
    rows.append_commits(&lanes, true, false, commits, changes);

    out->theme = make_theme();
    out->column = SP<row_column>(new row_column);
    out->column->set_theme(out->theme.get());
    // Stops at ten rows, or sooner if the history gave fewer; rows and row_lanes are read with the
    // same index.
    for (size_t i = 0; i < rows.rows.size() && i < size_t(row_count); ++i) {
        const commit_summary* c = rows.rows[i];
        const history_row_lanes& l = rows.row_lanes[i];
        // Author and times are fixed texts, not read from git, so the picture does not change with
        // the day or the machine.
        commit_summary_builder b(c, "A U Thor", "2 days ago", "Tue 14 Nov 2023 22:13", subjects[c],
                                 c->parent_count > 1 ? 3 : 1, l);
        // A commit without refs gets an empty record here, and so a builder with no labels.
        const refs_at& at = refs[c];
        b.annotations = std::make_unique<commit_annotations_builder>(at.branches, at.remotes, at.tags, false,
                                                                     l.node_lane);
        b.highlighted = c == rows.start_commit;
        b.expandable = c->parent_count > 1;
        SP<control> made = b.create();
        // The cast is unchecked: it relies on this builder making a commit_summary_control.
        SP<commit_summary_control> row(static_cast<commit_summary_control*>(made.get()));
        // A row has to go into both: the child list puts it in the control tree, and the rows
        // vector is what on_layout walks to give it bounds.
        out->column->add_child(row.get());
        out->column->rows.push_back(row);
        out->lanes.push_back(l);
    }
    return out;
}

} // namespace history_scene
