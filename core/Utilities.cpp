/*
 * Implements rectangle overlap, code page conversion, path display, a line walk and two
 * process-wide singletons. The helpers are independent of each other and keep no shared state.
 * LineWalker::run() reports its points through the signal it derives from, so connected slots run
 * in the middle of the walk and can stop it.
 */
#include "core/Utilities.h"

#include "core/FRect.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/FileSystem.h"

#include <algorithm>

namespace Ostrel {

bool intersectRects(FRECT& out, const FRECT& a, const FRECT& b) {
    // Plain copies: the output may be one of the inputs.
    const float aLeft = std::min(a.left, a.right), aRight = std::max(a.left, a.right);
    const float aTop = std::min(a.top, a.bottom), aBottom = std::max(a.top, a.bottom);
    const float bLeft = std::min(b.left, b.right), bRight = std::max(b.left, b.right);
    const float bTop = std::min(b.top, b.bottom), bBottom = std::max(b.top, b.bottom);
    // Strict comparisons, so a shared edge counts as overlap: x ranges 0..2 and 2..5 pass and give
    // left = right = 2. Nothing has been written to the output yet at this point.
    if (bLeft > aRight || aLeft > bRight || bTop > aBottom || aTop > bBottom)
        return false;
    out.left = std::max(aLeft, bLeft);
    out.right = std::min(aRight, bRight);
    out.top = std::max(aTop, bTop);
    out.bottom = std::min(aBottom, bBottom);
    return true;
}

std::string wideToAnsi(const std::wstring& text) {
    // Without a null character find() returns npos, and substr() then takes the whole text.
    return win32::wideToCodePage1252(text.substr(0, text.find(L'\0')), ' ');
}

std::wstring ansiToWide(const std::string& text) {
    return win32::codePage1252ToWide(text.substr(0, text.find('\0')));
}

LineWalker::LineWalker(const D3DXVECTOR2& from, const D3DXVECTOR2& to)
    : m_startX(static_cast<int32_t>(from.x)), m_startY(static_cast<int32_t>(from.y)),
      m_endX(static_cast<int32_t>(to.x)), m_endY(static_cast<int32_t>(to.y)) {}

void LineWalker::run() {
    // 64-bit differences: the ends may lie anywhere in the 32-bit range.
    const int64_t dx = int64_t(m_endX) - m_startX;
    const int64_t dy = int64_t(m_endY) - m_startY;
    const int32_t sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
    const int32_t sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const bool xMajor = adx > ady;
    const int64_t major = xMajor ? adx : ady;
    const int64_t minor = xMajor ? ady : adx;

    m_running = true;
    m_currentX = m_startX;
    m_currentY = m_startY;
    // Starting at half the major length centres the minor steps along the line. From (0,0) to
    // (5,2) the error starts at 2 and the walk emits (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
    int64_t error = major / 2;
    emit(m_currentX, m_currentY);
    // Equal ends give major = 0, so just the start point is emitted. The flag is tested before
    // each step, so a slot that clears it on the start point prevents any further one.
    for (int64_t step = 0; step < major && m_running; ++step) {
        error -= minor;
        if (error < 0) {
            error += major;
            m_currentX += sx;
            m_currentY += sy;
        } else if (xMajor) {
            m_currentX += sx;
        } else {
            m_currentY += sy;
        }
        emit(m_currentX, m_currentY);
    }
}

NetLibraryGuard& NetLibraryGuard::getInstance() {
    // Built on the first call and destroyed at program exit.
    static NetLibraryGuard guard;
    return guard;
}

NetLibraryGuard::~NetLibraryGuard() {
    // Iterates by reference to the pointer so that releaseNamedObject() nulls the list entry
    // itself.
    for (NamedObject*& object : m_objects)
        releaseNamedObject(object);
    m_objects.clear();
    // The network library is never started here (no sockets), so there is nothing to clean up.
    m_started = false;
}

InstanceRegistry& InstanceRegistry::getInstance() {
    static InstanceRegistry registry;
    return registry;
}

InstanceRegistry::~InstanceRegistry() {
    // Raised while the table is emptied, so isShuttingDown() reports true during that time.
    m_shuttingDown = true;
    m_values.clear();
    m_shuttingDown = false;
}

std::wstring shownPath(const std::wstring& path) {
    std::string host;
    if (!path.empty() && win32::resolvePath(path, host, true))
        return win32::hostToWide(host);
    // Reached for an empty path or one that does not resolve; just the separators change, so
    // "data\\x" becomes "data/x".
    std::wstring shown = path;
    std::replace(shown.begin(), shown.end(), L'\\', L'/');
    return shown;
}

} // namespace Ostrel
