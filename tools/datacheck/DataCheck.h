#pragma once
// The data checker: mounts the data set (the packed archive and/or plain
// folders), starts the engine headless, runs every loader of the game in the
// game's order and then follows each reference between data files, and each
// name the game's code asks for, to the registry the loaders filled. What is
// not found is a miss: one line each, naming the file, the kind and the name.

#include "core/data/XMLNode.h"

#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Solitaire {

struct DataMiss {
    std::wstring file; // the data file that holds the reference ("code" for the game's code)
    std::wstring kind; // window, menu, text, texture, ...
    std::wstring name;

    // "<file>: <kind> "<name>" not found"; the form the known-misses list holds.
    std::wstring line() const;
    bool operator<(const DataMiss& o) const;
    bool operator==(const DataMiss& o) const;
};

class DataCheck {
public:
    DataCheck();
    ~DataCheck();
    DataCheck(const DataCheck&) = delete;
    DataCheck& operator=(const DataCheck&) = delete;

    // Sources, searched in the order added: an archive file, or a folder that
    // holds the "data" folder (a run folder or the source tree).
    bool addArchive(const std::string& path);
    bool addFolder(const std::string& path);

    // Starts the engine headless (offscreen video, silent audio) on a window
    // of that size and loads the data set as the game loads it, without
    // checking it. False when the engine cannot start.
    bool load(uint32_t width, uint32_t height);

    // Starts the engine headless (offscreen video, silent audio), loads the
    // data set and checks it. False when the engine cannot start; the misses
    // are in misses() either way.
    bool run();

    const std::vector<DataMiss>& misses() const { return m_misses; }
    // Sorted, without repeats.
    std::vector<DataMiss> sortedMisses() const;

    // Whether a name of a kind exists in what the loaders filled (after run()).
    bool exists(const std::wstring& kind, const std::wstring& name) const;

private:
    struct LoadedFile {
        std::wstring path;
        Ostrel::XMLNode root;
    };

    bool startEngine(uint32_t width, uint32_t height);
    void mount();
    // Reads one file into a tree; a missing or unreadable file is a miss of
    // `from` (the file that names it). Null on failure.
    Ostrel::XMLNode* readFile(const std::wstring& path, const std::wstring& from, bool required);
    // Reads one file of the game's load sequence and hands it to its reader.
    void runLoader(const std::wstring& path, bool required, const std::function<void(Ostrel::XMLNode&)>& read);
    void loadAll();
    void loadGameDefinitions();
    // Each level's star-card and cards-left goals against its deal, and each
    // chapter's goals against its levels.
    void checkGoals();
    void followReferences();
    void checkCodeNames();
    void checkDerivedNames();
    void collectNames();
    void addMiss(const std::wstring& file, const std::wstring& kind, const std::wstring& name);

    std::vector<std::string> m_archives;
    std::vector<std::string> m_folders;
    std::vector<std::unique_ptr<LoadedFile>> m_files;
    std::vector<DataMiss> m_misses;
    std::set<DataMiss> m_seen;
    // Names gathered from the loaded objects and trees (window user ids, story
    // elements, languages, ...), by kind.
    std::map<std::wstring, std::set<std::wstring>> m_names;
    std::vector<std::wstring> m_languages;
    bool m_engineStarted = false;
};

} // namespace Solitaire
