// The four special powers of the campaign and the hint recharge. A power's
// bar fills with cards of its suit brought to the goal piles; once full (and
// unlocked in the profile) a click on it arms or fires a click mode of the
// rule engine, and the rule engine reports back when the power took effect.
// The hint button refills over ten seconds of game time after each use.

#include "game/SolitaireGame2.h"

#include "cards/particles/PartikelManager.h"
#include "cards/rules/Karte.h"
#include "core/Logger.h"
#include "graphics2d/VisualRandom.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIProgressBar.h"
#include "progress/Profil.h"
#include "progress/SolTutorialManager.h"

namespace Solitaire {

using Ostrel::GUIProgressBar;
using Ostrel::GUIWindow;

namespace {

struct PowerRow {
    int32_t suit;          // cards of this suit charge the power
    ClickMode mode;        // what firing it asks of the rule engine
    const wchar_t* unlock; // the profile's unlock that enables it
    const wchar_t* ready;  // strip and cue when its bar fills
    const wchar_t* used;   // achievement counted when it took effect
};

const PowerRow kPowers[] = {
    {3, CLICK_MAKE_VISIBLE, L"GOD0", L"GOD_0_READY", L"GOD0_USED"},
    {0, CLICK_UNDO, L"GOD1", L"GOD_1_READY", L"GOD1_USED"},
    {2, CLICK_SHUFFLE, L"GOD2", L"GOD_2_READY", L"GOD2_USED"},
    {1, CLICK_REMOVE, L"GOD3", L"GOD_3_READY", L"GOD3_USED"},
};
constexpr size_t kPowerCount = sizeof(kPowers) / sizeof(kPowers[0]);

D3DXVECTOR2 powerCentreOf(const GUIWindow& window) {
    const FRECT r = window.getRect();
    return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
}

} // namespace

int32_t SolitaireGame2::powerOfSuit(int32_t suit) {
    for (size_t n = 0; n < kPowerCount; ++n)
        if (kPowers[n].suit == suit)
            return int32_t(n);
    return -1;
}

int32_t SolitaireGame2::powerOfClickMode(ClickMode mode) {
    if (mode == CLICK_NONE)
        return -1;
    for (size_t n = 0; n < kPowerCount; ++n)
        if (kPowers[n].mode == mode)
            return int32_t(n);
    return -1;
}

bool SolitaireGame2::isPowerUnlocked(size_t n) const {
    Profil* profil = m_profiles ? m_profiles->getActiveProfil() : nullptr;
    return n < kPowerCount && profil && profil->hasUnlock(kPowers[n].unlock);
}

Ostrel::GUIProgressBar* SolitaireGame2::powerBar(size_t n) const {
    return n < m_godBars.size() ? m_godBars[n] : nullptr;
}

void SolitaireGame2::onGodCharge(Karte& card) {
    const int32_t n = powerOfSuit(card.getColour());
    // Extra cards have no suit of a power; free games charge nothing.
    if (n < 0 || !m_storyGame)
        return;
    GUIProgressBar* bar = powerBar(size_t(n));
    if (!bar || !isPowerUnlocked(size_t(n)))
        return;
    bar->addValue(1.0f);
    m_profiles->getActiveProfil()->setGodPercent(uint32_t(n), bar->getFraction());
}

void SolitaireGame2::onGodCharged(GUIProgressBar& bar) {
    const D3DXVECTOR2 centre = powerCentreOf(bar);
    if (m_particles)
        m_particles->spawnAlongPath(L"GOD_READY_EMITTER", centre, centre, 0.25f, 2);
    for (size_t n = 0; n < kPowerCount; ++n) {
        if (powerBar(n) != &bar)
            continue;
        if (!isPowerUnlocked(n))
            return;
        if (n < m_godReminderTimers.size())
            m_godReminderTimers[n] = Ostrel::randomFloat(5.0f, 10.0f);
        SolTutorialManager::instance()->showTutorial(kPowers[n].ready, false);
        playCue(kPowers[n].ready);
        return;
    }
}

void SolitaireGame2::onGodClicked(GUIWindow& window) {
    for (size_t n = 0; n < kPowerCount; ++n) {
        GUIProgressBar* bar = powerBar(n);
        if (!bar || bar != &window)
            continue;
        if (bar->getFraction() < 1.0f || !isPowerUnlocked(n))
            return;
        // A second click on an armed power takes it back.
        if (m_cards->getClickMode() == kPowers[n].mode)
            m_cards->setClickMode(CLICK_NONE);
        else
            m_cards->setClickMode(kPowers[n].mode);
        return;
    }
}

void SolitaireGame2::onGodUsed(const ClickMode mode) {
    const int32_t n = powerOfClickMode(mode);
    if (n < 0)
        return;
    if (size_t(n) < m_godReminderTimers.size())
        m_godReminderTimers[size_t(n)] = -1.0f;
    if (GUIProgressBar* bar = powerBar(size_t(n)))
        bar->setFraction(0.0f);
    if (Profil* profil = m_profiles ? m_profiles->getActiveProfil() : nullptr)
        profil->setGodPercent(uint32_t(n), 0.0f);
    countAchivement(kPowers[n].used);
}

// --- the hint recharge -------------------------------------------------------------

void SolitaireGame2::bindHintRecharge() {
    m_hintRecharge.sigChanged.disconnect(this);
    m_hintRecharge.sigFinished.disconnect(this);
    m_hintRecharge.m_start = 0.0f;
    m_hintRecharge.m_end = 10.0f;
    m_hintRecharge.m_speed = 0.1f;
    m_hintRecharge.m_active = true;
    m_hintRecharge.sigFinished.connect(this, &SolitaireGame2::onTipTimerFinished);
    m_hintRecharge.sigChanged.connect(this, &SolitaireGame2::onTipTimerChanged);
    m_hintRecharge.m_progress = 0.0f;
    onTipTimerChanged(m_hintRecharge);
}

void SolitaireGame2::onTipTimerChanged(Ostrel::Interpolation<float, float>& recharge) {
    if (!m_hintBar)
        return;
    m_hintBar->setFraction(recharge.m_progress);
    if (recharge.m_progress >= 1.0f) {
        const D3DXVECTOR2 centre = powerCentreOf(*m_hintBar);
        if (m_particles)
            m_particles->spawnAlongPath(L"TIPP_READY_EMITTER", centre, centre, 0.25f, 2);
        m_hintReminderTimer = Ostrel::randomFloat(5.0f, 10.0f);
    }
}

void SolitaireGame2::onTipTimerFinished(Ostrel::Interpolation<float, float>&) {
    if (m_hintBar)
        m_hintBar->getOptions().m_enabled = true;
}

void SolitaireGame2::resetTipTimer() {
    if (m_hintBar)
        m_hintBar->getOptions().m_enabled = false;
    m_hintRecharge.setProgress(0.0f);
}

} // namespace Solitaire
