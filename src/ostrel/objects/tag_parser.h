// Annotated tag objects: target, target type, name, tagger and message, as views.
#pragma once

#include "core/text/substring.h"
#include "ostrel/objects/object_data.h"
#include "ostrel/objects/object_id.h"

namespace ostrel {

struct annotated_tag {
    bool valid = false;
    object_id target;                            // zero when missing or not 40 hexadecimal digits
    object_type target_type = object_type::none; // commit or tag; none without a "type" line
    substring name;                              // the last "tag" line
    substring tagger;                            // the first "tagger" line
    substring message;                           // without trailing line feeds
};

// Tags of trees and blobs are refused (valid false): the program follows tags to commits only.
annotated_tag parse_tag(substring content);

} // namespace ostrel
