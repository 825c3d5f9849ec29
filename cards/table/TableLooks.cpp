/*
 * Compares two lists of looks, the table last shown and the table now, and hands over the
 * rectangles where they differ. The caller fills the list now, calls addChangedPlaces, and calls
 * shown once that list is on the screen; before the first shown, or after forget, the comparison
 * gives up with false. Objects are paired by address, their fingerprints compared, and then the
 * drawing order of the pairs is checked.
 */
#include "cards/table/TableLooks.h"

#include "engine/ScreenChanges.h"

#include <algorithm>

namespace Solitaire {

void TableLooks::shown() {
    m_shown.assign(m_now.begin(), m_now.end());
    m_known = true;
}

void TableLooks::addPlace(Ostrel::ScreenParts& parts, const RECT& box) const {
    if (m_screen.right <= m_screen.left || m_screen.bottom <= m_screen.top) {
        parts.add(box);
        return;
    }
    parts.add(RECT{std::max(box.left, m_screen.left), std::max(box.top, m_screen.top),
                   std::min(box.right, m_screen.right), std::min(box.bottom, m_screen.bottom)});
}

// False can also come after some places were added, so neither `parts` nor the changed list is
// complete then.
bool TableLooks::addChangedPlaces(Ostrel::ScreenParts& parts) {
    m_changedNow.clear();
    if (!m_known)
        return false;
    // Where each object shown stood in the drawing order.
    m_shownIndex.clear();
    for (uint32_t i = 0; i < m_shown.size(); ++i)
        m_shownIndex.emplace_back(m_shown[i].object, i);
    // Sorting by address puts duplicates side by side and allows the binary search below.
    std::sort(m_shownIndex.begin(), m_shownIndex.end());
    for (size_t i = 1; i < m_shownIndex.size(); ++i)
        // An object drawn twice is not matched by name alone.
        if (m_shownIndex[i].first == m_shownIndex[i - 1].first)
            return false;
    m_matched.assign(m_shown.size(), 0);
    m_common.clear();
    const auto lowerBound = [this](const RenderObjekt* object) {
        return std::lower_bound(m_shownIndex.begin(), m_shownIndex.end(),
                                std::pair<const RenderObjekt*, uint32_t>(object, 0));
    };
    for (uint32_t k = 0; k < m_now.size(); ++k) {
        const Look& look = m_now[k];
        const auto found = lowerBound(look.object);
        if (found == m_shownIndex.end() || found->first != look.object) {
            addPlace(parts, look.box);
            m_changedNow.push_back(k);
            continue;
        }
        const uint32_t i = found->second;
        // A shown entry claimed twice means the object stands twice in the list now.
        if (m_matched[i])
            return false;
        m_matched[i] = 1;
        const Look& before = m_shown[i];
        if (before.fingerprint != look.fingerprint) {
            addPlace(parts, before.box);
            addPlace(parts, look.box);
            m_changedNow.push_back(k);
        }
        m_common.emplace_back(i, k);
    }
    for (uint32_t i = 0; i < m_shown.size(); ++i)
        if (!m_matched[i])
            addPlace(parts, m_shown[i].box);

    // Objects kept in the order they were drawn in stay where they are in
    // the picture; the others are drawn again where they were and are. The
    // most that can stay is the longest run of shown places that rises in
    // the order now.
    bool rising = true;
    for (size_t c = 1; c < m_common.size() && rising; ++c)
        rising = m_common[c - 1].first < m_common[c].first;
    if (rising)
        return true;
    // Longest rising run: m_tails[r] is the pair ending a run of r + 1 pairs with the smallest
    // shown index. Shown A B C D and now A C D B gives 0 2 3 1; A, C and D are kept and only B is
    // redrawn.
    const size_t n = m_common.size();
    m_tails.clear();
    // All bits set marks a pair with none before it, which ends the walk back below.
    m_previous.assign(n, ~uint32_t(0));
    for (uint32_t c = 0; c < n; ++c) {
        const uint32_t value = m_common[c].first;
        const auto at = std::lower_bound(m_tails.begin(), m_tails.end(), value,
                                         [this](uint32_t t, uint32_t v) { return m_common[t].first < v; });
        if (at != m_tails.begin())
            m_previous[c] = *(at - 1);
        if (at == m_tails.end())
            m_tails.push_back(c);
        else
            *at = c;
    }
    m_kept.assign(n, 0);
    for (uint32_t c = m_tails.empty() ? ~uint32_t(0) : m_tails.back(); c != ~uint32_t(0); c = m_previous[c])
        m_kept[c] = 1;
    for (size_t c = 0; c < n; ++c)
        if (!m_kept[c]) {
            addPlace(parts, m_shown[m_common[c].first].box);
            addPlace(parts, m_now[m_common[c].second].box);
            m_changedNow.push_back(m_common[c].second);
        }
    // A pair with a new fingerprint that also left the run was pushed twice.
    std::sort(m_changedNow.begin(), m_changedNow.end());
    m_changedNow.erase(std::unique(m_changedNow.begin(), m_changedNow.end()), m_changedNow.end());
    return true;
}

} // namespace Solitaire
