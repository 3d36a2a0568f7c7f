// The builder of the blame view's text control, and the browse page's render of a blamed file's
// lines.
#pragma once

#include "corvane/browse/model/browse_page_message.h"
#include "corvane/diff/blame/blame_text_control.h"
#include "ui/builders/protocol/control_builder.h"

#include <cstdint>
#include <memory>
#include <string>

class text_control_environment;
struct blame_data;
struct lexed_file;

class blame_builder : public control_builder {
public:
    std::string path;
    uint64_t line = 0;
    ostrel::object_id commit;
    std::shared_ptr<lexed_file> file;
    // Not owned; null while the blame is loading.
    const blame_data* blame = nullptr;
    blame_text_control::navigate_function navigate;
    graph_handle graph;
    clock_format clock = clock_format::system;
    text_control_environment* environment = nullptr;

    void update(control& existing) override;

protected:
    // The file's text read-only under the view settings of a diff of its syntax.
    SP<control> make() override;
    bool accepts(control* existing) override;
};

// The blamed lines, or null without the file's text. A followed link to another file blames that
// file at the linked commit; one to the same file selects the commit and shows the line.
std::unique_ptr<blame_builder> render_blame_contents(const browse_page_post& post, const std::string& path,
                                                     uint64_t line, const ostrel::object_id& commit,
                                                     const blame_data* blame,
                                                     std::shared_ptr<lexed_file> file, graph_handle graph,
                                                     clock_format clock,
                                                     text_control_environment* environment);
