// Hunspell opens its affix and dictionary files by path only. A dictionary in a package folder is
// handed over where it lies; one inside a zip package (or one that could not be read) is copied
// into a private folder, made with mkdtemp in the cache folder, that lives only while Hunspell
// reads it.
#pragma once

#include <string>

class resource_loader;

class dictionary_files {
public:
    // Both paths are resource paths; they reach files only through the loader, which refuses "..".
    dictionary_files(resource_loader& resources, const std::string& affix, const std::string& dictionary);
    ~dictionary_files();
    dictionary_files(const dictionary_files&) = delete;
    dictionary_files& operator=(const dictionary_files&) = delete;

    // False when no copy could be made.
    bool ready() const { return ready_; }
    const std::string& affix_path() const { return affix_; }
    const std::string& dictionary_path() const { return dictionary_; }

private:
    // The file's path on disk, or a private copy of its bytes read through the loader.
    bool place(resource_loader& resources, const std::string& resource_path, const char* copy_name,
               std::string& out);
    bool make_folder(resource_loader& resources);

    std::string folder_;
    std::string affix_;
    std::string dictionary_;
    bool ready_ = false;
};
