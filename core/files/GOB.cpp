/*
 * Loads archive directories into memory, finds entries by name and manages the orders in which
 * archives and the plain file system are searched. Loading checks the header, the directory and
 * each entry's range before the archive becomes usable. A lookup then needs only the index, and a
 * hit hands out the archive's own stream with a byte range. The manager holds one reference per
 * added archive and drops an archive from the orders before releasing it.
 */
#include "core/files/File.h"

#include "core/Logger.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <cstring>

namespace Ostrel {

namespace {

// Built byte by byte, so neither the host's byte order nor alignment matters: 02 01 00 00 gives
// 258.
uint32_t readLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

// ---------------------------------------------------------------- GOBFile

GOBFile::GOBFile(const std::wstring& name, const std::wstring& path, uint32_t priority)
    : NamedObject(name), m_priority(priority) {
    load(path);
}

GOBFile::~GOBFile() {
    clear();
}

void GOBFile::clear() {
    if (m_handle) {
        std::fclose(m_handle);
    }
    m_handle = nullptr;
    m_directory.clear();
    m_index.clear();
}

bool GOBFile::load(const std::wstring& path) {
    // The old contents go first, so a failed reload leaves the archive empty and not in its former
    // state.
    clear();
    FILE* f = win32::openFileForReading(path);
    if (!f) {
        logError(L"archive \"" + path + L"\" cannot be opened");
        return false;
    }
    // The stream stays in the local `f` until every check has passed; a refusal must therefore
    // close it here and drop the entries gathered so far.
    auto refuse = [&](const std::wstring& why) {
        logError(L"archive \"" + path + L"\" refused: " + why);
        std::fclose(f);
        m_directory.clear();
        m_index.clear();
        return false;
    };
    uint64_t fileSize = 0;
    if (!win32::fileSize(f, fileSize)) {
        return refuse(L"its size is unknown");
    }
    uint8_t header[kHeaderSize];
    if (std::fread(header, 1, kHeaderSize, f) != kHeaderSize) {
        return refuse(L"shorter than its header");
    }
    if (std::memcmp(header, "GOB\0", 4) != 0) {
        return refuse(L"no GOB signature");
    }
    const uint32_t count = readLE32(header + 4);
    if (count == 0) {
        return refuse(L"no entries");
    }
    // Computed in 64 bits, as a large count would wrap in 32, and checked before the table is
    // allocated. Two entries need 8 + 2 * 268 = 544 bytes.
    if (kHeaderSize + uint64_t(count) * kEntrySize > fileSize) {
        return refuse(L"its directory of " + std::to_wstring(count) + L" entries does not fit in the file");
    }
    std::vector<uint8_t> table(size_t(count) * kEntrySize);
    if (std::fread(table.data(), 1, table.size(), f) != table.size()) {
        return refuse(L"its directory cannot be read");
    }
    m_directory.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = table.data() + size_t(i) * kEntrySize;
        GOBEntry entry;
        entry.offset = readLE32(rec);
        entry.size = readLE32(rec + 4);
        const char* name = reinterpret_cast<const char*>(rec + 8);
        // The terminator must lie within the 260-byte field, otherwise the name would run on into
        // the next record.
        const void* zero = std::memchr(name, 0, kNameSize);
        if (!zero) {
            return refuse(L"entry " + std::to_wstring(i) + L" has an unterminated name");
        }
        entry.name.assign(name, static_cast<const char*>(zero));
        // The sum is made in 64 bits so that it cannot wrap; an entry may end exactly at the end
        // of the file.
        if (uint64_t(entry.offset) + entry.size > fileSize) {
            return refuse(L"entry " + std::to_wstring(i) + L" (\"" + win32::codePage1252ToWide(entry.name) +
                          L"\") lies beyond the end of the file");
        }
        for (char& c : entry.name) {
            c = lowerAscii(c);
        }
        // emplace keeps an existing key, so the first of several equal names wins. The size before
        // push_back is the position this entry is about to take.
        m_index.emplace(entry.name, m_directory.size());
        m_directory.push_back(std::move(entry));
    }
    // From here on lookup can find entries, since it requires a handle.
    m_handle = f;
    m_path = path;
    return true;
}

// Brings a requested name into the form of the index: "Data/Cards.xml" becomes "data\cards.xml".
// Cutting at 1024 bytes cannot cause a false match, because a stored name has at most 259.
std::string GOBFile::archiveName(const std::wstring& name) {
    std::wstring n = name;
    std::replace(n.begin(), n.end(), L'/', L'\\');
    n = collapseBackslashes(n);
    std::string bytes = win32::wideToCodePage1252(n, ' ');
    if (bytes.size() > 1024) {
        bytes.resize(1024);
    }
    for (char& c : bytes) {
        c = lowerAscii(c);
    }
    return bytes;
}

const GOBEntry* GOBFile::lookup(const std::wstring& name) const {
    if (!m_handle) {
        return nullptr;
    }
    const auto it = m_index.find(archiveName(name));
    return it == m_index.end() ? nullptr : &m_directory[it->second];
}

bool GOBFile::find(const std::wstring& name, FILE*& handle, int64_t& start, int64_t& end) {
    const GOBEntry* e = lookup(name);
    if (!e) {
        return false;
    }
    // A failed seek counts as a miss, and the outputs are left untouched.
    if (fseeko(m_handle, static_cast<off_t>(e->offset), SEEK_SET) != 0) {
        return false;
    }
    handle = m_handle;
    start = e->offset;
    // One past the last byte: offset 1000 and size 24 give 1024. The sum can exceed 32 bits, hence
    // the wider type.
    end = int64_t(e->offset) + e->size;
    return true;
}

bool GOBFile::contains(const std::wstring& name) const {
    return lookup(name) != nullptr;
}

// Looser than a usual wildcard: "cards\*.xml" asks for "cards\" and ".xml" anywhere in the name
// and in either order. An empty pattern or "*" leaves no pieces and so matches every entry. Pieces
// are case-folded because the stored names are lower-cased.
uint32_t GOBFile::list(const std::wstring& pattern, std::vector<std::wstring>& out) const {
    std::vector<std::wstring> pieces;
    std::wstring piece;
    for (wchar_t c : pattern) {
        if (c == L'*') {
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            piece.clear();
        } else {
            piece.push_back(win32::foldCase(c));
        }
    }
    if (!piece.empty()) {
        pieces.push_back(piece);
    }
    uint32_t added = 0;
    for (const GOBEntry& e : m_directory) {
        const std::wstring name = win32::codePage1252ToWide(e.name);
        const bool all = std::all_of(pieces.begin(), pieces.end(), [&](const std::wstring& p) {
            return name.find(p) != std::wstring::npos;
        });
        if (all) {
            out.push_back(name);
            ++added;
        }
    }
    return added;
}

// ---------------------------------------------------------------- GOBOrder

GOBOrder::GOBOrder() : GOBOrder(L"DEFAULT") {}

// A new order starts with the plain file system as its only source.
GOBOrder::GOBOrder(const std::wstring& name) : NamedObject(name), m_sources{nullptr} {}

// ---------------------------------------------------------------- GOBManager

GOBManager* GOBManager::instance() {
    static GOBManager manager;
    return &manager;
}

GOBManager::GOBManager() = default;

GOBManager::~GOBManager() {
    for (GOBFile* archive : m_archives) {
        // Gives back only the manager's reference; an archive that is still referenced elsewhere
        // is not the manager's to delete.
        archive->release();
    }
    m_archives.clear();
}

// The archive joins no order here; it is searched by default only after buildDefaultOrder runs.
// Adding it twice would release it twice, so each call needs its own reference.
void GOBManager::addArchive(GOBFile* archive) {
    if (archive) {
        m_archives.push_back(archive);
    }
}

bool GOBManager::removeArchive(GOBFile* archive) {
    const auto it = std::find(m_archives.begin(), m_archives.end(), archive);
    if (!archive || it == m_archives.end()) {
        return false;
    }
    m_archives.erase(it);
    // The orders hold plain pointers without references, so the archive must leave all of them
    // before the release below, which may destroy it.
    for (GOBOrder* order : m_orders) {
        std::vector<GOBFile*> sources = order->getSources();
        std::erase(sources, archive);
        order->setSources(sources);
    }
    std::vector<GOBFile*> sources = m_defaultOrder.getSources();
    std::erase(sources, archive);
    m_defaultOrder.setSources(sources);
    archive->release();
    return true;
}

// Replaces the whole default order. Priorities 10, 20 and 30 with a disk priority of 20 give 10,
// disk, 20, 30.
void GOBManager::buildDefaultOrder(int32_t diskPriority) {
    std::vector<GOBFile*> sources = m_archives;
    std::stable_sort(sources.begin(), sources.end(),
                     [](const GOBFile* a, const GOBFile* b) { return a->getPriority() < b->getPriority(); });
    // Compared as unsigned, so -1 becomes the largest value and puts the disk after every archive
    // of lower priority.
    const uint32_t disk = static_cast<uint32_t>(diskPriority);
    const auto at = std::find_if(sources.begin(), sources.end(),
                                 [disk](const GOBFile* a) { return a->getPriority() >= disk; });
    // With no archive of that priority the position is the end, and the disk is searched last.
    sources.insert(at, nullptr);
    m_defaultOrder.setSources(sources);
}

// The comparison is exact, including case; an unknown name falls back to the default order.
GOBOrder* GOBManager::findOrder(const std::wstring& name) {
    for (GOBOrder* order : m_orders) {
        if (order->getName() == name) {
            return order;
        }
    }
    return &m_defaultOrder;
}

// Unlike File::open this does not stop at the first source that matches, so a name found in
// several sources is listed once for each.
uint32_t GOBManager::list(const std::wstring& pattern, std::vector<std::wstring>& out,
                          const GOBOrder* order) {
    if (!order) {
        order = &m_defaultOrder;
    }
    uint32_t added = 0;
    for (const GOBFile* source : order->getSources()) {
        if (source) {
            added += source->list(pattern, out);
            continue;
        }
        const std::wstring folder = directoryOfPattern(pattern);
        const std::wstring name = fileNameOf(pattern, false);
        if (name.empty()) {
            continue; // a pattern without a point finds nothing on disk
        }
        // The path check applies to the combined pattern, just before the disk is searched; a
        // refused pattern still gets its matches from the archives.
        const std::wstring search = makeStartRelative(combinePath(folder, name));
        if (!isAllowedDataPath(search)) {
            continue;
        }
        const std::wstring base = makeStartRelative(folder);
        for (const win32::FindData& hit : win32::findFiles(search)) {
            // A hit carries only its own name, so the folder of the pattern is put in front again.
            out.push_back(combinePath(base, hit.name));
            ++added;
        }
    }
    return added;
}

} // namespace Ostrel
