// The commit read.
#include "corvane/operations/reads/load_commit_operation.h"

#include "corvane/operations/reads/commit_read.h"
#include "ostrel/content/commit_message_text.h"
#include "ostrel/objects/signature.h"

// Reads one commit object and unpacks it into the record that deliver() passes to the callback.
// When the read fails, read_commit has already put the error text in result_ and loaded_ stays
// empty, so the callback gets an empty record beside the error.
void load_commit_operation::run(ostrel::object_store& objects, const ostrel::attribute_store*) {
    ostrel::commit parsed;
    const std::optional<ostrel::object_data> object = read_commit(objects, nullptr, id_, result_, parsed);
    if (!object)
        return;
    const ostrel::signature author = ostrel::parse_signature(parsed.author);
    // Without a committer line the author stands in as a whole, so the name, the email and the
    // time all come from the same person.
    const ostrel::signature committer =
        parsed.committer.empty() ? author : ostrel::parse_signature(parsed.committer);
    commit& out = loaded_.emplace();
    out.id = id_;
    out.tree = parsed.tree;
    out.message = ostrel::commit_message_text(parsed);
    out.author_name = author.name.to_string();
    out.author_email = author.email.to_string();
    out.author_time = ostrel::pack_time(author.seconds, author.offset_minutes);
    out.committer_name = committer.name.to_string();
    out.committer_email = committer.email.to_string();
    out.committer_time = ostrel::pack_time(committer.seconds, committer.offset_minutes);
    out.is_signed = !parsed.signature.empty();
    for (uint64_t i = 0; i < parsed.parent_count(); ++i)
        out.parents.push_back(parsed.parent(i));
}
