// The apply operations: which two versions of the file each one compares, and what it does when
// no patch fits (a file the work tree lacks is written directly).
#include "corvane/operations/patches/patch_operations.h"
#include "corvane/operations/patches/work_tree_files.h"
#include "ostrel/diff/patch_text.h"
#include "ostrel/objects/object_store.h"

#include <utility>

namespace {

// Works out, for one changed file, the patch that git has to apply. A prepare gets two versions of
// the file, from the diff texts its caller loaded or from blobs read by id, and puts into the plan
// the patch that leads from the version git should find to the version wanted. When the commit has
// no earlier version to start from, cherry-picking may write the file directly instead. A check
// that fails leaves its text in the result and stops the operation. Between them, the after
// methods, which run later, delete emptied files and supply a success text.
const char* const missing_selection = "Error: cannot find selected data to modify.";
const char* const missing_file = "Error: Unable to locate file.";
const char* const unencodable_text =
    "Failed to apply patch: the file's text cannot be encoded back to its bytes.";
const char* const unsafe_path = "Error: The file's path leads outside the working directory.";

// The length comes from the vector, so zero bytes inside a file count as content.
substring bytes_of(const std::vector<uint8_t>& bytes) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    return substring(data, data + bytes.size());
}

// A version of the file from a commit: the blob's bytes, or nothing when the id is zero or names
// no readable blob.
struct blob_text {
    // Tells an empty file from a missing one: both have no bytes, but only the empty file is
    // found.
    bool found = false;
    std::string bytes;
};

// Every failure ends the same way, with found false and no bytes: no store, a zero id, a failed
// lookup, an object of another type or one without content. Callers use such a side as empty text,
// and test found where a missing file needs other treatment.
blob_text read_blob(ostrel::object_store* objects, const ostrel::object_id& id) {
    blob_text blob;
    if (!objects || ostrel::object_id_is_zero(id))
        return blob;
    auto read = objects->find_object(id, nullptr, ostrel::size_limit::object);
    if (!read.ok() || read.value().type != ostrel::object_type::blob || !read.value().content)
        return blob;
    blob.found = true;
    // Copied into the result's own string, because read ends with this function.
    blob.bytes = read.value().content->bytes().to_string();
    return blob;
}

// Paths taken from commit trees must stay inside the work tree; an empty path is simply unused.
bool paths_are_safe(const std::string& old_path, const std::string& new_path) {
    // With one path empty only the other is tested; with both set, a single refused path makes the
    // answer false.
    return (old_path.empty() || is_safe_work_tree_path(old_path)) &&
           (new_path.empty() || is_safe_work_tree_path(new_path));
}

// The new path wins, so a renamed file is looked for under its new name: "a.c" and "b.c" give
// "b.c", while "a.c" and an empty new path give "a.c". The result refers to one of the arguments,
// which must outlive it.
const std::string& working_path_of(const std::string& old_path, const std::string& new_path) {
    return new_path.empty() ? old_path : new_path;
}

std::string string_of(const std::vector<uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Both sides of the loaded diff as bytes in the old side's encoding; false, with the result's
// text set, when the diff was not loaded or a side cannot be encoded back.
bool encode_sides(const file_diff_texts& texts, std::vector<uint8_t>& old_bytes,
                  std::vector<uint8_t>& new_bytes, operation_result& result) {
    // A side without text was not loaded, which is different from an empty file, so nothing is
    // encoded.
    if (!texts.old_text.text || !texts.new_text.text) {
        result.set_error(missing_selection);
        return false;
    }
    // The old side goes first, and its encoding is then imposed on the new side. A patch needs
    // both sides in one encoding: with a Latin-1 old side and a UTF-8 new one, lines holding an
    // accented letter would differ without having been edited.
    if (!encode_text(texts.old_text, old_bytes, encoding_undefined) ||
        !encode_text(texts.new_text, new_bytes, texts.old_text.encoding)) {
        result.set_error(unencodable_text);
        return false;
    }
    return true;
}

// Whether the restored lines get CRLF line ends in the work tree. Lines that kept their CRs in
// the index bring their own; LF is this platform's native line end, so only an explicit CRLF adds
// one.
bool discard_adds_cr(const ostrel::text_stats& old_stats, ostrel::newline_normalisation newline,
                     ostrel::eol_style eol) {
    // Adding a CR to lines that bring their own would double it, so a count of 3 gives false even
    // with autocrlf_true and crlf.
    if (old_stats.cr_count > 0)
        return false;
    switch (newline) {
    // These settings allow conversion, but eol decides: text_auto with crlf gives true, with any
    // other style false.
    case ostrel::newline_normalisation::text_set:
    case ostrel::newline_normalisation::text_auto:
    case ostrel::newline_normalisation::autocrlf_true:
        return eol == ostrel::eol_style::crlf;
    // Here no CR is added, whatever eol says.
    case ostrel::newline_normalisation::none:
    case ostrel::newline_normalisation::text_unset:
    case ostrel::newline_normalisation::autocrlf_input:
        break;
    }
    return false;
}

} // namespace

stage_hunk_operation::stage_hunk_operation(file_diff_key key, file_diff_texts texts,
                                           std::vector<diff_line_bounds> bounds,
                                           const git_process_settings& settings,
                                           std::unique_ptr<run_command_events> listener)
    : patch_operation(settings, std::move(listener)), key_(std::move(key)), texts_(std::move(texts)),
      bounds_(std::move(bounds)) {}

// The patch has to start from what the index holds now. Staging therefore goes from the old text
// to a copy with the chosen new lines, and unstaging from the staged text to a copy with the
// chosen lines turned back. With "a, b" in the index and "a, B, c" in the work tree, staging only
// the added c gives a patch from "a, b" to "a, b, c".
patch_operation::prepared stage_hunk_operation::prepare(const patch_repository&, patch_plan& plan,
                                                        operation_result& result) {
    const bool unstaging = !is_working_directory_id(key_.new_id);
    std::vector<uint8_t> old_bytes, new_bytes;
    if (!encode_sides(texts_, old_bytes, new_bytes, result))
        return prepared::stop;
    // The index holds the file with LF line ends when decoding removed the work tree's CRs.
    const bool drop_cr = !unstaging && texts_.new_text.line_ending_mode == decoded_line_endings::cr_removed;
    std::vector<uint8_t> rebuilt;
    if (unstaging) {
        apply_selected_lines(bytes_of(old_bytes), bytes_of(new_bytes), bounds_, rebuilt, false);
        // The paths are exchanged along with the texts, since this patch runs from the new side
        // towards the old.
        plan.patch =
            ostrel::build_patch(key_.new_path, key_.old_path, bytes_of(new_bytes), bytes_of(rebuilt));
    } else {
        apply_selected_lines(bytes_of(new_bytes), bytes_of(old_bytes), bounds_, rebuilt, drop_cr);
        plan.patch =
            ostrel::build_patch(key_.old_path, key_.new_path, bytes_of(old_bytes), bytes_of(rebuilt));
    }
    // Only the index may change. Without this git would patch the work tree's file, which already
    // has the lines being staged.
    plan.cached = true;
    return prepared::apply;
}

discard_hunk_operation::discard_hunk_operation(file_diff_key key, file_diff_texts texts,
                                               std::vector<diff_line_bounds> bounds,
                                               const git_process_settings& settings,
                                               std::unique_ptr<run_command_events> listener)
    : patch_operation(settings, std::move(listener)), key_(std::move(key)), texts_(std::move(texts)),
      bounds_(std::move(bounds)) {}

// Goes from the work tree's text to a copy in which the chosen parts are the old side's again. The
// plan's cached flag stays false, so git changes the work tree's file and leaves the index alone.
patch_operation::prepared discard_hunk_operation::prepare(const patch_repository&, patch_plan& plan,
                                                          operation_result& result) {
    std::vector<uint8_t> old_bytes, new_bytes;
    if (!encode_sides(texts_, old_bytes, new_bytes, result))
        return prepared::stop;
    // Restored lines come from the old side, perhaps with LF ends; put back into a CRLF file
    // without a CR, they would leave it with mixed line ends.
    const bool add_cr = discard_adds_cr(texts_.old_text.stats, key_.newline, texts_.eol);
    std::vector<uint8_t> rebuilt;
    apply_selected_hunks(bytes_of(old_bytes), bytes_of(new_bytes), bounds_, rebuilt, add_cr);
    plan.patch = ostrel::build_patch(key_.old_path, key_.new_path, bytes_of(new_bytes), bytes_of(rebuilt));
    return prepared::apply;
}

cherrypick_file_operation::cherrypick_file_operation(file_change change, const git_process_settings& settings,
                                                     std::unique_ptr<run_command_events> listener,
                                                     bool reverse)
    : patch_operation(settings, std::move(listener)), change_(std::move(change)), reverse_(reverse) {}

std::unique_ptr<cherrypick_file_operation>
make_revert_file_operation(file_change change, const git_process_settings& settings,
                           std::unique_ptr<run_command_events> listener) {
    return std::make_unique<cherrypick_file_operation>(std::move(change), settings, std::move(listener),
                                                       true);
}

patch_operation::prepared cherrypick_file_operation::prepare(const patch_repository& repository,
                                                             patch_plan& plan, operation_result& result) {
    // One zero id is an added or deleted file; two leave no version to work from.
    if (ostrel::object_id_is_zero(change_.old_blob) && ostrel::object_id_is_zero(change_.new_blob)) {
        result.set_error(missing_file);
        return prepared::stop;
    }
    // Comes before any path reaches a patch or the work tree.
    if (!paths_are_safe(change_.old_path, change_.new_path)) {
        result.set_error(unsafe_path);
        return prepared::stop;
    }
    // Cherry-picking goes from the parent's version to the commit's; reverting the other way.
    const blob_text before = read_blob(repository.objects, reverse_ ? change_.new_blob : change_.old_blob);
    // A side without a file stays empty text, so the patch to it removes every line.
    const blob_text after = read_blob(repository.objects, reverse_ ? change_.old_blob : change_.new_blob);
    const std::string& path = working_path_of(change_.old_path, change_.new_path);
    // With a starting version git judges whether the patch fits. Reverting a commit that added a
    // file comes this way: before is the added blob, after is empty, and the emptied file is
    // deleted once git succeeds.
    if (before.found) {
        plan.patch = ostrel::build_patch(change_.old_path, change_.new_path, before.bytes, after.bytes);
        return prepared::apply;
    }
    // A file (or link) of that name takes the patch, which git refuses when it does not fit; a
    // revert also hands an existing folder to git rather than write over it.
    const work_tree_entry entry = find_work_tree_entry(repository.work_tree, path);
    if (entry == work_tree_entry::file || entry == work_tree_entry::other ||
        (reverse_ && entry == work_tree_entry::folder)) {
        plan.patch = ostrel::build_patch(change_.old_path, change_.new_path, substring(), after.bytes);
        return prepared::apply;
    }
    if (entry == work_tree_entry::unreachable) {
        result.set_error(unsafe_path);
        return prepared::stop;
    }
    // Reached when the name is free or, in a cherry-pick, when a folder has it. A failed write
    // still returns written; the error in the result is what keeps after from deleting anything.
    if (!create_work_tree_file(repository.work_tree, path, after.bytes))
        result.set_error(reverse_ ? "Error: Unable to revert deleted file."
                                  : "Error: Unable to write the cherry-picked file.");
    return prepared::written;
}

// The side that shows a deletion depends on the direction: a cherry-picked deletion has no new
// blob, a reverted addition no old one. After a failure the file stays as it is.
void cherrypick_file_operation::after(const patch_repository& repository, const operation_result& result,
                                      std::string&) {
    // A patch that empties the file leaves it behind; the change deleted it.
    if (result.success && ostrel::object_id_is_zero(reverse_ ? change_.old_blob : change_.new_blob))
        delete_empty_work_tree_file(repository.work_tree,
                                    working_path_of(change_.old_path, change_.new_path));
}

cherrypick_hunk_operation::cherrypick_hunk_operation(file_diff_key key, std::vector<diff_line_bounds> bounds,
                                                     const git_process_settings& settings,
                                                     std::unique_ptr<run_command_events> listener)
    : patch_operation(settings, std::move(listener)), key_(std::move(key)), bounds_(std::move(bounds)) {}

// Puts the chosen parts of the commit's version into the parent's version and makes the patch from
// the parent's version to that mixture, so the parts not chosen never enter the patch.
patch_operation::prepared cherrypick_hunk_operation::prepare(const patch_repository& repository,
                                                             patch_plan& plan, operation_result& result) {
    if (ostrel::object_id_is_zero(key_.old_id) && ostrel::object_id_is_zero(key_.new_id)) {
        result.set_error(missing_file);
        return prepared::stop;
    }
    if (!paths_are_safe(key_.old_path, key_.new_path)) {
        result.set_error(unsafe_path);
        return prepared::stop;
    }
    const blob_text old_blob = read_blob(repository.objects, key_.old_id);
    const blob_text new_blob = read_blob(repository.objects, key_.new_id);
    std::vector<uint8_t> rebuilt;
    // Done before the cases part, because the patch and the direct write both use the rebuilt
    // text.
    apply_selected_hunks(new_blob.bytes, old_blob.bytes, bounds_, rebuilt, false);
    if (old_blob.found) {
        plan.patch = ostrel::build_patch(key_.old_path, key_.new_path, old_blob.bytes, bytes_of(rebuilt));
        return prepared::apply;
    }
    const std::string& path = working_path_of(key_.old_path, key_.new_path);
    switch (find_work_tree_entry(repository.work_tree, path)) {
    case work_tree_entry::absent:
        // The old side was empty text here, so the new file gets only what was chosen from the
        // commit's version.
        if (!create_work_tree_file(repository.work_tree, path, string_of(rebuilt)))
            result.set_error("Error: Unable to write the cherry-picked file.");
        return prepared::written;
    case work_tree_entry::unreachable:
        result.set_error(unsafe_path);
        return prepared::stop;
    case work_tree_entry::file:
    case work_tree_entry::folder:
    case work_tree_entry::other:
        break;
    }
    // The commit added the file, and the work tree has its own entry of that name: adding lines
    // to it could only be a guess at where they belong, so nothing is changed.
    result.set_error("Error: The file already exists in the working directory.");
    return prepared::stop;
}

void cherrypick_hunk_operation::after(const patch_repository& repository, const operation_result& result,
                                      std::string& output) {
    if (!result.success)
        return;
    if (ostrel::object_id_is_zero(key_.new_id))
        delete_empty_work_tree_file(repository.work_tree, working_path_of(key_.old_path, key_.new_path));
    // The frame posts only output that has text, and git apply is normally silent on success.
    // Anything git did print is kept.
    if (output.empty())
        output = "Cherry picked successfully";
}

revert_hunk_operation::revert_hunk_operation(file_diff_key key, std::vector<diff_line_bounds> bounds,
                                             const git_process_settings& settings,
                                             std::unique_ptr<run_command_events> listener)
    : patch_operation(settings, std::move(listener)), key_(std::move(key)), bounds_(std::move(bounds)) {}

// Starts from the commit's version and puts the parent's content back in the chosen places. A
// missing blob takes part as empty text, and the patch goes to git in either case.
patch_operation::prepared revert_hunk_operation::prepare(const patch_repository& repository, patch_plan& plan,
                                                         operation_result& result) {
    if (ostrel::object_id_is_zero(key_.old_id) && ostrel::object_id_is_zero(key_.new_id)) {
        result.set_error(missing_file);
        return prepared::stop;
    }
    const blob_text old_blob = read_blob(repository.objects, key_.old_id);
    const blob_text new_blob = read_blob(repository.objects, key_.new_id);
    // The bounds are kept for old as first and new as second, but the rebuilding below is the
    // cherry-pick's with its texts exchanged, so the ranges must change places too. A bound with
    // first 10 to 12 and second 10 to 15 becomes first 10 to 15 and second 10 to 12. The copy
    // leaves the operation's own bounds as they were.
    std::vector<diff_line_bounds> exchanged = bounds_;
    for (diff_line_bounds& bound : exchanged) {
        std::swap(bound.first_begin, bound.second_begin);
        std::swap(bound.first_end, bound.second_end);
    }
    std::vector<uint8_t> rebuilt;
    apply_selected_hunks(old_blob.bytes, new_blob.bytes, exchanged, rebuilt, false);
    plan.patch = ostrel::build_patch(key_.old_path, key_.new_path, new_blob.bytes, bytes_of(rebuilt));
    return prepared::apply;
}

void revert_hunk_operation::after(const patch_repository&, const operation_result& result,
                                  std::string& output) {
    if (result.success && output.empty())
        output = "Reverted successfully";
}
