// The Locations tab: headings, branch, remote, tag, stash and submodule rows in one tree over the
// page model, below the refs filter.
#include "corvane/views/sidebar/location_bar.h"

#include "core/concurrency/locks.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/operations/git/git_run.h"
#include "corvane/views/search/filter_bar.h"
#include "corvane/views/sidebar/format_count.h"
#include "corvane/views/sidebar/location_actions.h"
#include "corvane/views/sidebar/location_rows.h"
#include "ostrel/config/config.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/small_builders.h"
#include "ui/builders/menus/dropdown_menu_builder.h"
#include "ui/builders/tree/tree_builder.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

// Builds the Locations tab as one tree whose rows are made on request.
// render_location_bar_locations creates a shared, read-only location_rows index, and the tree's
// callbacks hold it and pass it on. For each row, render_location_row finds its place, picks the
// row function for its section, and wraps the result so that menu commands can read the row's
// variables. Nothing here changes the page: buttons, clicks and filter edits post messages. Calls
// that need the commit graph hold its lock for a single statement.
bool same_ref(const ostrel::owning_parsed_ref& a, const ostrel::owning_parsed_ref& b) {
    return a.kind == b.kind && a.name == b.name;
}

// True only when the solo ref equals ref in both kind and name. A solo folder therefore does not
// mark the branches inside it.
bool shows_only(const browse_refs_state& page, const ostrel::owning_parsed_ref& ref) {
    return page.solo_ref && same_ref(*page.solo_ref, ref);
}

std::unique_ptr<linear_container_builder> row_container() {
    return std::make_unique<linear_container_builder>(linear_container_control::row);
}

std::unique_ptr<label_builder> row_label(std::string text) {
    auto label = std::make_unique<label_builder>(std::move(text));
    label->theme_class = "location_bar_label";
    return label;
}

// Indexed by the section's numeric value, so the order must follow location_section.
const char* const heading_titles[location_section_count] = {"Branches", "Remotes", "Tags", "Stashes",
                                                            "Submodules"};

std::unique_ptr<control_builder> heading_row(const location_rows& rows, location_section section,
                                             const browse_page_post& post, resource_loader* menus) {
    const browse_refs_state& refs = rows.page().refs;
    auto row = row_container();
    row->add_expanding_centred(
        render_location_heading(heading_titles[static_cast<size_t>(section)], rows.heading_count(section)));
    // Submodules are not refs and cannot be hidden from the graph, so their heading gets an
    // actions menu in place of the visibility button and returns before the cast below.
    if (section == location_section::submodules) {
        auto actions = std::make_unique<dropdown_menu_icon_button_builder>(
            menus, "icon_section_actions", "Submodule Actions", "Submodule Section.velvane-menu", nullptr);
        actions->theme_class = "";
        row->add_centred(std::move(actions));
        return row;
    }
    // The cast requires the sections that reach it to have the same numeric values as their ref
    // kinds; reordering either enumeration would make a heading hide the wrong group. The empty
    // name stands for the whole kind.
    const ostrel::owning_parsed_ref group{static_cast<ostrel::ref_kind>(section), ""};
    row->add_centred(render_toggle_visibility_button(post, refs.is_ref_prefix_excluded(group),
                                                     shows_only(refs, group), true, group));
    return row;
}

std::unique_ptr<control_builder> local_branch_row(const location_reads& page, const location_node& node,
                                                  const ostrel::owning_parsed_ref& head,
                                                  const browse_page_post& post) {
    auto row = row_container();
    row->theme_class = "location_bar_branch_row";
    // A folder counts as current when HEAD's name starts with its key: with HEAD on feat/login, a
    // folder whose key is feat/ is marked, so the way to the branch can be followed from a
    // collapsed folder. The symbolic test keeps a detached HEAD from marking folders. A branch
    // must match in both kind and name.
    const bool current = node.folder ? page.repository.head_ref.symbolic && head.name.starts_with(node.key)
                                     : head.kind == ostrel::ref_kind::local_branch && head.name == node.key;
    auto label = row_label(node.label());
    label->attributes = current ? theme_attribute::selected : 0;
    row->add_expanding(std::move(label));
    if (!node.folder) {
        // The counts are copied out and the graph lock ends with this statement, before any
        // controls are built.
        const branch_upstream_counts stats = page.mode.lock_graph().find_branch_upstream(node.key);
        // A branch level with its upstream shows no counts. This also keeps render_branch_stats
        // from being called with nothing to show.
        if (!stats.upstream.empty() && (stats.ahead != 0 || stats.behind != 0))
            row->add(render_branch_stats(stats, substring(node.key), current, post));
    }
    const ostrel::owning_parsed_ref ref{ostrel::ref_kind::local_branch, node.key};
    row->add(render_toggle_visibility_button(post, page.refs.is_ref_excluded(ref), shows_only(page.refs, ref),
                                             node.folder, ref));
    return row;
}

std::unique_ptr<control_builder> remote_row(const location_reads& page, const location_node& node,
                                            const ostrel::owning_parsed_ref& head,
                                            const browse_page_post& post) {
    auto row = row_container();
    auto label = row_label(node.label());
    // Top-level nodes of this section are the remotes themselves; branches and folders lie below
    // them.
    const bool remote = node.parent < 0;
    if (remote && page.location.repository_config) {
        std::string url;
        // The label of a remote is its name in the configuration: "origin" reads
        // remote.origin.url.
        page.location.repository_config->get_string_copy(substring("remote." + node.label() + ".url"), &url);
        // A URL may carry a user and password; the tool tip never shows them.
        label->tool_tip = redact_url_userinfo(url);
    }
    row->add_expanding(std::move(label));
    const bool has_descendants = node.descendant_count > 0;
    const ostrel::owning_parsed_ref ref{ostrel::ref_kind::remote_branch, node.key};
    const bool head_branch = same_ref(head, ref);
    // Two kinds of row go without the button: a remote with no branches, which has nothing to
    // hide, and the row that is HEAD itself. For the rest, having descendants is what makes the
    // button speak of a group.
    if (!(remote && !has_descendants) && !head_branch)
        row->add(render_toggle_visibility_button(post, page.refs.is_ref_excluded(ref),
                                                 shows_only(page.refs, ref), has_descendants, ref));
    return row;
}

std::unique_ptr<control_builder> stash_row(const browse_refs_state& page, size_t entry) {
    const ostrel::reflog_entry& stash = page.stashes[entry];
    // A stash without a message is labelled with its full commit id, so that the row is never
    // blank.
    return row_label(stash.message.empty() ? ostrel::to_hex(stash.new_id) : stash.message);
}

// Lays out the name, then the head annotation pushed to the right of the spare width, then the
// optional warning icon and change count.
std::unique_ptr<control_builder> submodule_row(const ostrel::submodule_state& submodule) {
    auto row = row_container();
    auto name = row_label(submodule.name);
    name->tool_tip = "Double click to open submodule";
    row->add_centred(std::move(name));

    auto annotation = std::make_unique<label_with_border_builder>(submodule.head_text);
    annotation->lowered = 0;
    if (submodule.on_branch) {
        annotation->theme_class = "submodule_annotation";
    } else {
        annotation->theme_class = "submodule_light_annotation";
        // Off a branch, the tool tip gives the full commit id.
        annotation->tool_tip = ostrel::to_hex(submodule.head_id);
    }
    auto holder = row_container();
    holder->add(std::move(annotation));
    auto aligned = std::make_unique<aligned_container_builder>(std::move(holder));
    // The holder has all the spare width of the row, while the annotation inside stays at its
    // preferred size against the right edge.
    aligned->alignment = alignment_flags::centre | alignment_flags::right;
    aligned->size_mode = aligned_size_mode::preferred;
    row->add_expanding_centred(std::move(aligned));

    if (!submodule.loaded)
        row->add_centred(std::make_unique<icon_builder>("icon_uninitialized_submodule",
                                                        "Submodule isn't fully initialized"));
    // The badge shows one total and the tool tip splits it: 2 modified and 1 untracked give "3"
    // with "2 modified files and 1 untracked file". A total of zero leaves the badge out.
    const uint64_t changed = submodule.changed_count + submodule.untracked_count;
    if (changed != 0) {
        auto stat = std::make_unique<label_with_border_builder>(std::to_string(changed));
        stat->lowered = 1;
        stat->theme_class = "submodule_stat";
        stat->tool_tip = format_count(submodule.changed_count, "modified file") + " and " +
                         format_count(submodule.untracked_count, "untracked file");
        row->add_centred(std::move(stat));
    }
    return row;
}

// Context variables copied into the row, read when one of its menu's commands runs.
std::unique_ptr<control_builder> with_variables(std::unique_ptr<control_builder> row,
                                                context_variable_map values) {
    // The callback owns the map, so the values outlive the code that built the row. Assignment
    // overwrites an entry of the same name already in out.
    return std::make_unique<context_variable_builder>(
        std::move(row), [values = std::move(values)](context_variable_map& out) {
            for (const auto& [name, text] : values)
                out[name] = text;
        });
}

// The tree of the Locations tab, which leaves the keyboard focus where it is when a row is clicked.
class location_tree_builder : public tree_builder {
public:
    using tree_builder::tree_builder;

protected:
    SP<control> make() override {
        SP<control> made = tree_builder::make();
        // The cast is unchecked and relies on the base builder making a
        // handler_owning_tree_control. If that type changes, this line must change with it.
        static_cast<handler_owning_tree_control&>(*made).row_click_focus = false;
        return made;
    }
};

} // namespace

std::unique_ptr<header_label_builder> render_location_heading(const char* title, size_t count) {
    char text[64];
    // A title and count such as "Tags (12)" fit easily; a longer title would be cut at 63
    // characters and not overrun the buffer.
    std::snprintf(text, sizeof text, "%s (%zu)", title, count);
    auto heading = std::make_unique<header_label_builder>(text);
    heading->theme_class = "location_bar_heading";
    return heading;
}

std::unique_ptr<control_builder> render_toggle_visibility_button(const browse_page_post& post, bool hidden,
                                                                 bool show_only_this, bool is_group,
                                                                 const ostrel::owning_parsed_ref& ref) {
    // The icon shows the present state, while the tool tip names what a click will do. The handler
    // keeps hidden and show_only_this as they were when the button was built, so the row must be
    // built again after either changes. A plain click on a visible ref posts hidden as true; an
    // Alt click hides everything else, or shows all refs when this one is already alone.
    auto button = std::make_unique<icon_button_builder>(
        hidden ? "icon_hidden" : "icon_visible",
        [post, hidden, show_only_this, ref](uint32_t modifiers, click_source) {
            if (!(modifiers & px_mod_alt))
                post(browse_messages::set_ref_hidden{ref, !hidden});
            else if (show_only_this)
                post(browse_messages::show_all_refs{});
            else
                post(browse_messages::hide_all_refs_except{ref});
        });
    button->theme_class = "button_control icon_button transparent";
    char tip[160];
    // The longest combination of these literals is under 60 characters, well inside the buffer.
    std::snprintf(tip, sizeof tip, "%s %s in Graph\n%s click to %s", hidden ? "Show" : "Hide",
                  is_group ? "Group" : "Branch", "Alt",
                  show_only_this ? "show all branches"
                  : is_group     ? "show only this group"
                                 : "show only this branch");
    button->tool_tip = tip;
    return button;
}

// Expects at least one count to be non-zero; with both zero the result would be an empty themed
// box. The behind button comes before the ahead button.
std::unique_ptr<control_builder> render_branch_stats(const branch_upstream_counts& stats, substring branch,
                                                     bool current, const browse_page_post& post) {
    auto meta = row_container();
    meta->theme_class = "branch_stats_meta";
    // The left and right classes are used only when both buttons are present; a lone button takes
    // the plain branch_stat class.
    const bool both = stats.ahead != 0 && stats.behind != 0;
    // Captures by reference, which holds because it is called only within this function. The click
    // handlers passed to it are stored in the buttons and so capture by value.
    const auto stat_button = [&](uint64_t count, const char* icon, std::string tip,
                                 std::function<void()> click, const char* side) {
        auto content = row_container();
        content->theme_class = "branch_stat_meta";
        auto number = std::make_unique<label_builder>(std::to_string(count));
        number->theme_class = "branch_stat_label";
        // The tip is copied here because the icon below needs it as well, so that it appears over
        // either part of the button.
        number->tool_tip = tip;
        content->add(std::move(number));
        content->add(std::make_unique<icon_builder>(icon, tip));
        auto button = std::make_unique<button_builder>(std::move(content), std::move(click));
        button->theme_class = both ? side : "branch_stat";
        return button;
    };
    // An owned copy of the name, since the click handlers may run long after the text behind
    // branch is gone.
    const std::string name = branch.to_string();
    if (stats.behind != 0) {
        std::string tip = format_count(stats.behind, "commit") + " behind " + stats.upstream +
                          (current ? "\nClick to pull changes" : "\nClick to checkout this branch");
        meta->add(stat_button(
            stats.behind, "icon_behind", std::move(tip),
            [post, current, name] {
                // Pull is offered only for the current branch and needs no arguments. For any
                // other branch the palette opens on checkout with that branch as the selection, as
                // the tool tip says.
                if (current) {
                    post(browse_messages::show_command_palette{"pull", value::make_object(), {}});
                    return;
                }
                value arguments = value::make_object();
                arguments.members()["selection"] = value(name);
                post(browse_messages::show_command_palette{"checkout_branch", std::move(arguments), {}});
            },
            "branch_stat left"));
    }
    if (stats.ahead != 0) {
        std::string tip =
            format_count(stats.ahead, "commit") + " ahead of " + stats.upstream + "\nClick to push changes";
        meta->add(stat_button(
            stats.ahead, "icon_ahead", std::move(tip),
            [post, name] {
                // Push names its branch, so it works the same whether or not the branch is
                // current; that is why this handler does not look at current.
                value arguments = value::make_object();
                arguments.members()["prompt"] = value(true);
                arguments.members()["branch"] = value(name);
                post(browse_messages::show_command_palette{"push", std::move(arguments), {}});
            },
            "branch_stat right"));
    }
    auto themed = std::make_unique<themed_container_builder>(std::move(meta));
    themed->theme_class = "branch_stats";
    return themed;
}

std::unique_ptr<control_builder> render_location_row(const location_rows& rows, int32_t row,
                                                     const ostrel::owning_parsed_ref& head,
                                                     const browse_page_post& post, resource_loader* menus) {
    const location_place at = rows.place(row);
    // A row without a valid place yields null, so callers must be ready for no control.
    if (!at.valid)
        return nullptr;
    if (at.index < 0)
        return heading_row(rows, at.section, post, menus);
    const location_reads& page = rows.page();
    std::unique_ptr<control_builder> built;
    // Nodes exist for branches, remotes and tags, so the last case here is tags: a bare label,
    // because tags are hidden only as a group from their heading. Rows without a node are stashes
    // or submodules.
    if (const location_node* node = rows.node(at)) {
        if (at.section == location_section::branches)
            built = local_branch_row(page, *node, head, post);
        else if (at.section == location_section::remotes)
            built = remote_row(page, *node, head, post);
        else
            built = row_label(node->label());
    } else if (at.section == location_section::stashes) {
        // Stash rows go through stash_entry to find their position in the page's list; submodule
        // rows use their index as it is.
        built = stash_row(page.refs, rows.stash_entry(at.index));
    } else {
        built = submodule_row(page.refs.submodules[static_cast<size_t>(at.index)]);
    }
    // Headings have returned by now, so only rows below them carry context variables.
    context_variable_map variables;
    rows.context_variables(row, variables);
    return with_variables(std::move(built), std::move(variables));
}

std::unique_ptr<control_builder> render_location_bar_locations(const location_reads& page,
                                                               const location_bar_services& services,
                                                               const browse_page_changes& changes,
                                                               const browse_page_post& post) {
    // Each callback holds a share of this index, so it lives as long as the last of them. Being
    // const, it can be shared without one callback disturbing another.
    auto rows = std::make_shared<const location_rows>(page);
    // Worked out once and copied into the row callback, so every row is compared with the same
    // HEAD.
    const ostrel::owning_parsed_ref head = head_parsed_ref(page.repository);
    resource_loader* menus = services.menus;

    // The tree gets the shape of the rows through callbacks that all read the one index, so row
    // numbers mean the same in each of them. The changes are translated into row terms now, and
    // the reference to them is not kept.
    auto tree = std::make_unique<location_tree_builder>(
        static_cast<uint64_t>(rows->count()),
        [rows, head, post, menus](uint64_t row, bool) {
            return render_location_row(*rows, static_cast<int32_t>(row), head, post, menus);
        },
        [rows](int32_t row) { return rows->depth(row); }, [rows](int32_t row) { return rows->parent(row); },
        [rows](int32_t row) { return rows->has_children(row); },
        [rows](int32_t row) { return rows->descendant_count(row); }, rows->changes(changes));
    tree->initially_expanded = [rows](int32_t row) { return rows->initially_expanded(row); };
    // The tree also reports expansions that merely restore the initial state;
    // location_row_expanded drops those, so they cause no message.
    tree->on_expanded = [rows, post](int32_t row, bool expanded) {
        location_row_expanded(*rows, row, expanded, post);
    };
    tree->menus = menus;
    // menus is captured as a plain pointer, here and in the row callback, so the loader must
    // outlive the tree.
    tree->add_menu_items = [rows, menus](int32_t row, menu_item_t& root, memory_arena& arena) {
        location_row_menu(*rows, row, menus, root, arena);
    };
    tree->on_row_event = [rows, post](int32_t row, const px_mouse_button_event_t& event) {
        return location_row_clicked(*rows, row, event, post);
    };
    tree->theme_class = "location_bar_tree";
    tree->row_class = "location_bar_row";
    // Rows act on a click and are not selected by it. Headings and folders, whose clicks
    // location_row_clicked does not claim, open and close through toggle_on_click.
    tree->selectable_nodes = selectable_nodes_mode::none;
    tree->toggle_on_click = true;

    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    // Both branches add exactly one child, so the tree is the second child of the column whether
    // or not the filter is shown.
    if (page.refs.refs_filter_visible)
        column->add(render_filter_input(
            page.refs.refs_filter, "e.g., feat/",
            [post](const std::string& text) { post(browse_messages::set_refs_filter{text}); },
            "skyline_text_control filter_input locations_filter",
            [post] { post(browse_messages::toggle_refs_filter{}); }, "toggle_ref_filter", services.view));
    else
        column->add(row_container()); // holds the filter's place, so the tree keeps its own
    // Only the scroll area expands: the tree takes the remaining height, and the filter above
    // stays in view while the rows scroll.
    column->add_expanding(std::make_unique<scroll_area_builder>(std::move(tree)));
    return column;
}
