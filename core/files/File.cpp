/*
 * Opens a file by walking the sources of an order and reads it whole. A successful open fixes a
 * handle and a byte range from m_start up to but not including m_end; a plain file spans all of
 * its handle, an archive entry only a part. The read methods go through readRange, and close gives
 * back what open took.
 */
#include "core/files/File.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"
#include "platform/win32/FileSystem.h"

#include <cerrno>
#include <cstdint>
#include <limits>

namespace Ostrel {

namespace {

// Positioned reads: Files sharing an archive's stream never disturb each
// other, and a file that shrank since it was opened is noticed.
bool readAt(FILE* f, int64_t pos, uint8_t* out, size_t size) {
    return win32::readFileAt(f, pos, out, size);
}

const GOBOrder* orderOrDefault(const GOBOrder* order) {
    return order ? order : GOBManager::instance()->getDefaultOrder();
}

} // namespace

File::File(const std::wstring& name) : NamedObject(name) {}

// The result of open is not reported; isOpen tells whether the file was found.
File::File(XMLNode& node) : NamedObject(node) {
    const XMLAttribute* orderName = node.findAttribute(L"GOBORDER");
    GOBOrder* order = GOBManager::instance()->findOrder(orderName ? orderName->getValue() : L"DEFAULT");
    if (const XMLAttribute* fileName = node.findAttribute(L"FILENAME")) {
        open(fileName->getValue(), order);
    }
}

File::~File() {
    close();
}

void File::close() {
    // An archive's stream belongs to the archive and serves other files too, so only a handle
    // opened here is closed.
    if (m_handle && m_ownsHandle) {
        std::fclose(m_handle);
    }
    m_handle = nullptr;
    m_ownsHandle = false;
    if (m_archive) {
        m_archive->release();
        m_archive = nullptr;
    }
    m_isUnicode = false;
}

bool File::open(const std::wstring& name, const GOBOrder* order) {
    // Lets go of the previous file first; after a failed open the object is closed but already
    // carries the new name.
    close();
    m_fileName = name;
    for (GOBFile* source : orderOrDefault(order)->getSources()) {
        if (!source) {
            // Skips only the plain file system; archives later in the order may still supply the
            // name.
            if (!isAllowedDataPath(name)) {
                continue;
            }
            FILE* f = win32::openFileForReading(name);
            // The bare name is tried first, then each search directory until one opens.
            for (size_t i = 0; !f && i < searchDirectories.size(); ++i) {
                f = win32::openFileForReading(collapseBackslashes(searchDirectories[i] + L"\\" + name));
            }
            uint64_t size = 0;
            if (!f) {
                continue;
            }
            // Without a size there is no range to read, so the search goes on with the next
            // source.
            if (!win32::fileSize(f, size)) {
                std::fclose(f);
                continue;
            }
            m_handle = f;
            m_ownsHandle = true;
            m_start = 0;
            m_end = static_cast<int64_t>(size);
        } else {
            FILE* h = nullptr;
            int64_t start = 0, end = 0;
            if (!source->find(name, h, start, end)) {
                continue;
            }
            m_handle = h;
            m_ownsHandle = false;
            m_archive = source;
            // This reference keeps the archive alive until close, even if the manager removes it
            // meanwhile.
            m_archive->addRef();
            m_start = start;
            m_end = end;
        }
        // A file shorter than two bytes cannot hold the mark and counts as not Unicode.
        uint8_t mark[2] = {0, 0};
        m_isUnicode =
            m_end - m_start >= 2 && readAt(m_handle, m_start, mark, 2) && mark[0] == 0xFF && mark[1] == 0xFE;
        return true;
    }
    return false;
}

bool File::readRange(std::vector<uint8_t>& data) {
    if (!m_handle) {
        return false;
    }
    const int64_t size = m_end - m_start;
    // readBytes reports the size in 32 bits, so anything larger is refused before memory is
    // allocated.
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<uint32_t>::max()) {
        logError(L"file \"" + m_fileName + L"\" is too large to read");
        return false;
    }
    data.resize(static_cast<size_t>(size));
    if (size == 0) {
        return true;
    }
    // An archive that was loaded again since has another stream (or none).
    FILE* stream = m_archive ? m_archive->getHandle() : m_handle;
    if (!stream) {
        logError(L"file \"" + m_fileName + L"\": its archive is no longer open");
        data.clear();
        return false;
    }
    // On a short read the buffer is emptied, so a caller never gets partly filled data.
    if (!readAt(stream, m_start, data.data(), data.size())) {
        logError(L"file \"" + m_fileName + L"\" ends before its recorded size");
        data.clear();
        return false;
    }
    return true;
}

// On failure both outputs stay untouched. An empty file gives an array of one byte with size 0,
// which the caller frees like any other.
bool File::readBytes(uint8_t*& data, uint32_t& size) {
    std::vector<uint8_t> bytes;
    if (!readRange(bytes)) {
        return false;
    }
    data = new uint8_t[bytes.empty() ? 1 : bytes.size()];
    std::copy(bytes.begin(), bytes.end(), data);
    size = static_cast<uint32_t>(bytes.size());
    return true;
}

bool File::readBytes(std::vector<uint8_t>& data) {
    return readRange(data);
}

std::wstring File::readAll() {
    std::vector<uint8_t> bytes;
    // Failure comes back as an empty string; callers that must tell it apart use readBytes.
    if (!readRange(bytes)) {
        return std::wstring();
    }
    return crt::decodeTextFile(bytes.data(), bytes.size());
}

// Follows the same sources, path check and search directories as open, but looks on disk with
// findFiles, so true does not promise that open will succeed.
bool File::exists(const std::wstring& name, const GOBOrder* order) {
    for (GOBFile* source : orderOrDefault(order)->getSources()) {
        if (source) {
            if (source->contains(name)) {
                return true;
            }
            continue;
        }
        if (!isAllowedDataPath(name)) {
            continue;
        }
        if (!win32::findFiles(name).empty()) {
            return true;
        }
        for (const std::wstring& dir : searchDirectories) {
            if (!win32::findFiles(collapseBackslashes(dir + L"\\" + name)).empty()) {
                return true;
            }
        }
    }
    return false;
}

} // namespace Ostrel
