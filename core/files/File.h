#pragma once
// Files opened by name through a search order: an ordered list of sources,
// each a GOB archive or the plain file system. The first source that has the
// name supplies the file. "DEFAULT" (plain files, then the main archive) serves
// every loader.

#include "core/NamedObject.h"
#include "core/files/Path.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace Ostrel {

class GOBFile;
class GOBOrder;
class XMLNode;

// A readable file: a plain file it owns, or an entry of an archive whose
// stream it shares. The stream is positioned before every read, so several
// files of one archive can be read one after the other.
class File : public NamedObject {
public:
    explicit File(const std::wstring& name);
    // A file element: NAME, GOBORDER (an order name; "DEFAULT" when absent or
    // unknown) and FILENAME, which is opened at once when present.
    explicit File(XMLNode& node);
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Looks the name up in the order's sources (null: "DEFAULT"). Names from
    // data that are absolute or climb out with ".." are refused on the plain
    // file system (see isAllowedDataPath).
    bool open(const std::wstring& name, const GOBOrder* order);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    const std::wstring& getFileName() const { return m_fileName; }
    // True when the file starts with the bytes FF FE.
    bool isUnicode() const { return m_isUnicode; }
    int64_t getSize() const { return m_handle ? m_end - m_start : 0; }

    // The whole file in a new array that the caller frees with delete[].
    bool readBytes(uint8_t*& data, uint32_t& size);
    bool readBytes(std::vector<uint8_t>& data);
    // The whole file as text: UTF-16LE when it starts with FF FE (the mark
    // kept as the first character, an odd last byte ignored), else one
    // character per byte.
    std::wstring readAll();

    // Whether a source of the order has the name; on the plain file system a
    // wildcard pattern or a folder counts too. Nothing is opened.
    static bool exists(const std::wstring& name, const GOBOrder* order);

private:
    bool readRange(std::vector<uint8_t>& data);

    std::wstring m_fileName;
    bool m_isUnicode = false;
    bool m_ownsHandle = false;
    FILE* m_handle = nullptr;
    GOBFile* m_archive = nullptr; // holds a reference while the file uses its stream
    int64_t m_start = -1;
    int64_t m_end = -1;
};

// One directory record of an archive. The name is 8-bit text (code page 1252),
// lower-cased in A to Z when the archive is read, with backslashes.
struct GOBEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    std::string name;
};

// A GOB archive: "GOB\0", a 32-bit entry count of at least 1, then per entry a
// 32-bit offset, a 32-bit size and a 260-byte zero-terminated name; numbers
// are little-endian.
class GOBFile : public NamedObject {
public:
    static constexpr uint32_t kEntrySize = 268;
    static constexpr uint32_t kNameSize = 260;
    static constexpr uint32_t kHeaderSize = 8;

    // A failed load leaves an archive without handle and with an empty
    // directory; it still takes part in orders and finds nothing.
    GOBFile(const std::wstring& name, const std::wstring& path, uint32_t priority);
    ~GOBFile() override;
    GOBFile(const GOBFile&) = delete;
    GOBFile& operator=(const GOBFile&) = delete;

    using NamedObject::load;
    // Refuses (with a log line) a missing file, a wrong signature, a count of
    // 0, and a directory or entry that does not fit in the file.
    bool load(const std::wstring& path);
    // On a hit: the archive's stream, and the entry's first byte and one past
    // its last.
    bool find(const std::wstring& name, FILE*& handle, int64_t& start, int64_t& end);
    bool contains(const std::wstring& name) const;
    // Appends every entry name that holds all pieces of the pattern between
    // its asterisks; returns how many were appended.
    uint32_t list(const std::wstring& pattern, std::vector<std::wstring>& out) const;

    const std::wstring& getPath() const { return m_path; }
    uint32_t getPriority() const { return m_priority; }
    FILE* getHandle() const { return m_handle; }
    const std::vector<GOBEntry>& getDirectory() const { return m_directory; }

    // The 8-bit form (the system's code page) in which a name is compared with
    // the directory.
    static std::string archiveName(const std::wstring& name);

private:
    const GOBEntry* lookup(const std::wstring& name) const;
    void clear();

    FILE* m_handle = nullptr;
    std::wstring m_path;
    const uint32_t m_priority;
    std::vector<GOBEntry> m_directory;
    std::unordered_map<std::string, size_t> m_index; // first entry of each name
};

// An ordered list of sources; a null entry stands for the plain file system.
class GOBOrder : public NamedObject {
public:
    // Named "DEFAULT"; plain files only.
    GOBOrder();
    explicit GOBOrder(const std::wstring& name);

    const std::vector<GOBFile*>& getSources() const { return m_sources; }
    void setSources(const std::vector<GOBFile*>& sources) { m_sources = sources; }

private:
    std::vector<GOBFile*> m_sources;
};

class GOBManager {
public:
    static GOBManager* instance();

    GOBManager();
    ~GOBManager();
    GOBManager(const GOBManager&) = delete;
    GOBManager& operator=(const GOBManager&) = delete;

    // Takes over the caller's reference (released at exit); null is ignored.
    void addArchive(GOBFile* archive);
    // Forgets an archive: it leaves every order and the manager gives back
    // its reference. False when the manager does not hold it.
    bool removeArchive(GOBFile* archive);
    // "DEFAULT" becomes the archives by ascending priority (stable), with the
    // plain file system before the first archive of at least diskPriority.
    void buildDefaultOrder(int32_t diskPriority);
    // The order of exactly that name, else "DEFAULT"; never null.
    GOBOrder* findOrder(const std::wstring& name);
    GOBOrder* getDefaultOrder() { return &m_defaultOrder; }
    const std::vector<GOBFile*>& getArchives() const { return m_archives; }
    // Every source of the order appends its matches (plain files as full
    // paths, archive entries by their names); returns how many were appended.
    uint32_t list(const std::wstring& pattern, std::vector<std::wstring>& out, const GOBOrder* order);

private:
    std::vector<GOBFile*> m_archives;
    std::vector<GOBOrder*> m_orders;
    GOBOrder m_defaultOrder;
};

} // namespace Ostrel
