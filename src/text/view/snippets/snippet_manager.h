// The index of the snippet files of every package: which snippet's tab trigger stands before the
// caret, which snippets a typed prefix may complete to, inserting a snippet file by its path, and
// the user's list of snippets to leave out. Follows the files as they are added, changed and removed.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "text/snippets/content/snippet_content.h"
#include "ui/resources/loader/resource_change_listener.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MetaInfoManager;
class TextBufferView;
class notification_target;
class resource_loader;

struct snippet_record {
    std::string description;
    // In the snippet language, UTF-8.
    std::string content;
    // The resource path, such as "Packages/User/example.velvane-snippet".
    std::string path;
    std::u32string tab_trigger;
    // A scope selector; empty matches everywhere.
    std::string scope;
    bool ignored = false;
};

class SnippetManager final : public resource_change_listener {
public:
    // Registers with the loader and indexes the snippet files it already has. Errors go to
    // notices, else to the process's notification target.
    explicit SnippetManager(resource_loader& loader, notification_target* notices = nullptr);
    ~SnippetManager() override;
    SnippetManager(const SnippetManager&) = delete;
    SnippetManager& operator=(const SnippetManager&) = delete;

    void begin_changes() override {}
    void end_changes() override {}
    void file_modified(substring path) override;
    void file_added(substring path) override { file_modified(path); }
    void file_removed(substring path) override;

    // Reads the file into the index (load) or drops it from the index.
    void load_snippet_file(const std::string& path, bool load);
    // The "ignored_snippets" list: wildcard patterns of package paths, with or without "Packages/".
    void set_ignored(const std::vector<std::string>& patterns);
    bool is_ignored(const std::string& path) const;

    // The snippet whose trigger ends at the caret of every empty selection that has one; null when
    // none has, or when two carets follow different snippets. ambiguous tells whether another
    // snippet had the same trigger.
    const snippet_record* find_snippet_at_caret(TextBufferView& view, bool* ambiguous) const;
    // Snippets, in path order, whose trigger holds typed as a case-folded subsequence and whose
    // scope matches the scope path.
    void find_completion_snippets(const std::u32string& typed, substring scope_path,
                                  std::vector<const snippet_record*>& out) const;
    const snippet_record* find(const std::string& path) const;
    const std::map<std::string, std::unique_ptr<snippet_record>>& records() const { return records_; }

    void report_error(const std::string& text) const;

private:
    resource_loader& loader_;
    notification_target* notices_;
    std::vector<std::string> ignored_patterns_;
    std::map<std::string, std::unique_ptr<snippet_record>> records_;
};

bool is_snippet_file(substring path);
// Tab and space always separate words.
bool is_word_separator(const std::u32string& separators, char32_t c);

// Inserts the snippet file of that path; content that does not parse is reported, not inserted.
// Ignored snippets are inserted too.
void insert_snippet_by_name(const SP<TextBufferView>& view, int32_t erase_before,
                            const SnippetManager& manager, const std::string& name,
                            const snippet_variables& variables, const MetaInfoManager* meta);
