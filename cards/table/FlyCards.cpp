#include "cards/table/FlyCards.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/table/FlySpline.h"
#include "cards/table/SolitaireCamera.h"
#include "core/Logger.h"
#include "core/Spline.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace Solitaire {

namespace {

// The reader keeps speeds positive; an entry made otherwise would never arrive.
float alongSpeedOf(const FlySpline::Entry& entry) {
    return entry.alongSpeed > 0.0f ? entry.alongSpeed : 1.0f;
}

} // namespace

float flyCards(Kartenmanager& cards, const std::wstring& pathName, const SolitaireCamera& camera) {
    FlySpline* path = FlySplineList::instance().find(pathName);
    if (!path)
        return 0.0f;
    const std::vector<FlySpline::Entry>& entries = path->getEntries();
    const size_t n = entries.size();
    if (n == 0) {
        Ostrel::logWarning(L"Flight path \"" + pathName + L"\" has no entries; the cards stay where they are");
        return 0.0f;
    }

    std::vector<Ostrel::Spline*> splines;
    splines.reserve(n);
    for (const FlySpline::Entry& e : entries)
        splines.push_back(makeFlightPath(e, camera));

    size_t total = 0;
    for (Kartenstapel* pile : cards.m_piles) {
        std::vector<Karte*> onPile;
        pile->getCards(onPile, true, true);
        total += onPile.size();
    }

    // Each entry takes an even share of the cards; its own duration is its
    // travel time plus its longest start delay.
    std::vector<float> capacity(n), offset(n);
    std::vector<uint32_t> given(n, 0);
    float duration = 0.0f;
    for (size_t i = 0; i < n; ++i) {
        const FlySpline::Entry& e = entries[i];
        capacity[i] = float(total) / float(n) + 0.5f;
        const float own = (1.0f / alongSpeedOf(e) + (e.constantEndTime ? 0.0f : e.waitTimerMax)) * path->m_startAtParamLast;
        offset[i] = duration;
        duration = path->m_useModulo ? std::max(duration, own) : duration + own;
    }
    if (path->m_useModulo)
        duration /= float(n);

    // Round robin over the piles: each turn a pile gives up the cards that
    // lie free now, one layer, and goes to the back while it had any.
    std::deque<Kartenstapel*> queue(cards.m_piles.begin(), cards.m_piles.end());
    size_t k = 0;
    while (!queue.empty()) {
        Kartenstapel* pile = queue.front();
        queue.pop_front();
        std::vector<Karte*> onPile, free;
        pile->getCards(onPile, true, true);
        for (Karte* card : onPile)
            if (card->isFree())
                free.push_back(card);
        bool gaveUp = false;
        for (Karte* card : free) {
            // A card the pile cannot let go of stays (and cannot hold the loop).
            if (!pile->removeCard(card, true))
                continue;
            gaveUp = true;
            const size_t index = path->m_useModulo ? k % n : std::min(n - 1, k * n / std::max<size_t>(total, 1));
            const FlySpline::Entry& e = entries[index];
            float delay = float(given[index]) / capacity[index] * e.waitTimerMax;
            float along = alongSpeedOf(e);
            if (e.constantEndTime) {
                // Later starters fly faster, so the entry's cards arrive together.
                const float left = 1.0f / along - delay;
                if (left > 1e-4f)
                    along = 1.0f / left;
            }
            if (!path->m_useModulo)
                delay += offset[index];
            ++given[index];
            splines[index]->addRef();
            card->setFlight(std::make_unique<KartenFlight>(*card, splines[index], delay, along, e.toSpeed, e.flags));
            ++k;
        }
        if (gaveUp)
            queue.push_back(pile);
    }
    for (Ostrel::Spline* s : splines)
        s->release();

    const size_t cues = total / 14;
    const std::wstring& cue = cards.gameStyle().getCue(ScoreStyle::CUE_KARTEN_FLY_START);
    for (size_t i = 0; i < cues; ++i)
        cards.m_timedCues.emplace_back(float(i) / float(cues) * duration, cue);
    return duration;
}

} // namespace Solitaire
