// The commit read.
#include "corvane/operations/reads/load_commit_operation.h"

#include "corvane/operations/reads/read_error.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/signature.h"

void load_commit_operation::run(ostrel::object_store& objects, const ostrel::attribute_store*) {
    auto object = objects.find_object(id_, nullptr, ostrel::size_limit::object);
    if (!object.ok()) {
        set_operation_error(result_, "Unable to load commit", object.error());
        return;
    }
    if (object.value().type != ostrel::object_type::commit) {
        result_.set_error("Unable to load commit: not a commit");
        return;
    }
    const ostrel::commit parsed = ostrel::parse_commit(object.value().content->bytes());
    if (!parsed.valid) {
        result_.set_error("Unable to parse commit");
        return;
    }
    const ostrel::signature author = ostrel::parse_signature(parsed.author);
    const ostrel::signature committer =
        parsed.committer.empty() ? author : ostrel::parse_signature(parsed.committer);
    commit& out = loaded_.emplace();
    out.id = id_;
    out.tree = parsed.tree;
    out.message = parsed.message.to_string();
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
