// The tag read.
#include "corvane/operations/reads/load_tag_operation.h"

#include "corvane/operations/reads/read_error.h"
#include "ostrel/objects/object_store.h"
#include "ostrel/objects/signature.h"
#include "ostrel/objects/tag_parser.h"

// Fills a tag record from the object that id_ names, which may be an annotated tag or, for a
// lightweight tag, the commit itself. Any other type, a failed read or a tag that does not parse
// sets the error and leaves loaded_ empty, so deliver() passes an empty record.
void load_tag_operation::run(ostrel::object_store& objects, const ostrel::attribute_store*) {
    auto object = objects.find_object(id_, nullptr, ostrel::size_limit::object);
    if (!object.ok()) {
        set_operation_error(result_, "Unable to load tag", object.error());
        return;
    }
    const ostrel::object_type type = object.value().type;
    // A lightweight tag has no object of its own: id stays zero, which tells the two kinds apart,
    // and the name, message and tagger stay empty.
    if (type == ostrel::object_type::commit) {
        tag_details& out = loaded_.emplace();
        out.target = id_;
        out.target_type = ostrel::object_type::commit;
        return;
    }
    if (type != ostrel::object_type::tag) {
        result_.set_error("Unable to load tag: not a tag");
        return;
    }
    const ostrel::annotated_tag parsed = ostrel::parse_tag(object.value().content->bytes());
    if (!parsed.valid) {
        result_.set_error("Unable to parse tag");
        return;
    }
    const ostrel::signature tagger = ostrel::parse_signature(parsed.tagger);
    tag_details& out = loaded_.emplace();
    out.id = id_;
    out.target = parsed.target;
    out.target_type = parsed.target_type;
    out.name = parsed.name.to_string();
    out.message = parsed.message.to_string();
    out.tagger_name = tagger.name.to_string();
    out.tagger_email = tagger.email.to_string();
    // A tag may lack a tagger line; its time is then 0 rather than one packed from an empty
    // signature.
    out.tagger_time = parsed.tagger.empty() ? 0 : ostrel::pack_time(tagger.seconds, tagger.offset_minutes);
}
