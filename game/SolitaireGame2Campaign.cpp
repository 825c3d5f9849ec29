// The campaign map: a building with its flag per chapter and a window per
// level, whose goals show the active profile's campaign results; buildings
// appear once with particles, a sound and a bounce when their unlock is
// held; hovering fills the info line and the tooltips; a click starts the
// level; the first open level without a medal pulses.

#include "game/SolitaireGame2.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/time/PerfTimer.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIAnimationsGoal.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUILabel.h"
#include "platform/crt/Format.h"
#include "progress/CampaignResult.h"
#include "progress/Profil.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

// A map window as the source a particle emitter emits over.
class WindowEmitSource : public EmitWindowSource {
public:
    // The source holds its own reference on the window, so the rectangle and texture can still be
    // asked for while particles are running, even if the window's other holders let go. The
    // destructor gives that reference back.
    explicit WindowEmitSource(GUIWindow& window) : m_window(&window) { m_window->addRef(); }
    ~WindowEmitSource() override { m_window->release(); }
    // Read from the window at the time of the call, not stored at the start, so the emission area
    // follows a window that moves or changes size.
    FRECT getRect() override { return m_window->getRect(); }
    Ostrel::Texture2D* getTexture() override { return m_window->getDrawOptions().m_texNormal; }
    bool getTextureRect(RECT& out) override {
        const Ostrel::DrawOptions& draw = m_window->getDrawOptions();
        // A window drawn without a source rectangle answers false and leaves out untouched; the
        // caller must not read it then.
        if (!draw.m_useNormalSource)
            return false;
        out = draw.m_normalSource;
        return true;
    }

private:
    GUIWindow* m_window;
};

// The midpoint of opposite edges: left 100 and right 300 give x = 200.
D3DXVECTOR2 centreOf(const GUIWindow& window) {
    const FRECT r = window.getRect();
    return D3DXVECTOR2((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
}

// A copy of the particle template of that name starts at the window's
// centre and, when it is an emitter, emits over the window.
void startParticlesOver(PartikelManager* particles, const std::wstring& name, GUIWindow& window) {
    // Both a null manager and an unknown name end in a quiet return, so a window without a
    // template of its name simply gets no particles.
    SolPartikel* vorlage = particles ? particles->findTemplate(name) : nullptr;
    if (!vorlage)
        return;
    // The template itself is not started; a clone is, which keeps the template reusable for the
    // next call.
    SolPartikel* copy = vorlage->clone();
    copy->start(centreOf(window));
    if (copy->isEmitter()) {
        auto* emitter = static_cast<SolPartikelEmitter*>(copy);
        // The window reference taken by the source lasts as long as the source does. The release
        // after the handover gives up this function's own hold on it, so the source must not be
        // used here afterwards.
        auto* source = new WindowEmitSource(window);
        emitter->setEmitWindow(source);
        source->release();
        particles->addParticle(emitter);
    } else {
        particles->addLiveParticle(copy);
    }
}

Ostrel::LanguageManager* language() {
    return Ostrel::OstrelEngine::getInstance()->getLanguageManager();
}

// A missing language manager or an empty id yields an empty string, so callers can pass the result
// straight into a text without checking.
std::wstring languageString(const std::wstring& id) {
    Ostrel::LanguageManager* texts = language();
    return texts && !id.empty() ? texts->getString(id) : std::wstring();
}

// Unlike languageString this hands out the text object for formatting and may be null, which the
// callers test before they format.
Ostrel::Text* languageText(const wchar_t* id) {
    Ostrel::LanguageManager* texts = language();
    return texts ? texts->getText(id) : nullptr;
}

// The text id of a chapter's or a level's medal.
const wchar_t* medalTextId(int32_t result) {
    // Results 4 and 5 share the gold text. A value outside 0 to 5 has no id, and medalText turns
    // that into an empty string.
    switch (result) {
    case 0: return L"LA_LOCKED";
    case 1: return L"LA_UNLOCKED";
    case 2: return L"LA_BRONZE";
    case 3: return L"LA_SILBER";
    case 4:
    case 5: return L"LA_GOLD";
    default: return nullptr;
    }
}

std::wstring medalText(int32_t result) {
    const wchar_t* id = medalTextId(result);
    return id ? languageString(id) : std::wstring();
}

// The goal a level window shows for its level result (null: none).
const wchar_t* levelGoal(int32_t result) {
    // The same scale as medalTextId, but these are names of animation goals on the level window.
    // With null the caller leaves the window's present goal alone.
    switch (result) {
    case 0: return L"LOCKED";
    case 1: return L"UNLOCKED";
    case 2: return L"BRONZE";
    case 3: return L"SILBER";
    case 4:
    case 5: return L"GOLD";
    default: return nullptr;
    }
}

// The goal a chapter flag shows for its chapter state (null: none).
const wchar_t* flagGoal(int32_t state) {
    // The scale stops at 4 because updateChapterStates caps chapter medals there. A locked chapter
    // switches its flag to AUS, whereas a locked level has a LOCKED goal.
    switch (state) {
    case 0: return L"AUS";
    case 1: return L"UNLOCKED";
    case 2: return L"BRONZE";
    case 3: return L"SILBER";
    case 4: return L"GOLD";
    default: return nullptr;
    }
}

} // namespace

Profil* SolitaireGame2::activeProfil() const {
    return m_profiles ? m_profiles->getActiveProfil() : nullptr;
}

// Chapters count from 0, so chapter 3 is the game KAPITEL_3. The negative value that stands for no
// chapter is turned away before a name is built from it.
SolSolitaire* SolitaireGame2::findChapterGame(int32_t chapter) const {
    if (chapter < 0 || !m_catalogue)
        return nullptr;
    SolCategorie* campaign = m_catalogue->findCategory(L"KAMPAGNE");
    return campaign ? campaign->findGame(L"KAPITEL_" + std::to_wstring(chapter)) : nullptr;
}

// Without a catalogue or campaign category the count is 0, so loops over the chapters do not run
// at all.
size_t SolitaireGame2::campaignChapterCount() const {
    SolCategorie* campaign = m_catalogue ? m_catalogue->findCategory(L"KAMPAGNE") : nullptr;
    return campaign ? campaign->m_games.size() : 0;
}

int32_t SolitaireGame2::shownChapter() const {
    if (m_runningChapter >= 0)
        return m_runningChapter;
    // Before a level is played: the last chapter the player has opened.
    int32_t shown = 0;
    // The search does not stop at the first hit, so the highest open index wins: results 3, 1, 0
    // give chapter 1. With no profile or no open chapter the answer stays 0.
    if (Profil* profil = activeProfil())
        for (size_t c = 0; c < campaignChapterCount(); ++c)
            if (const KapitelResult* chapter = profil->findChapterResult(uint32_t(c)); chapter && chapter->m_result >= 1)
                shown = int32_t(c);
    return shown;
}

// Compares window addresses, so the position in m_levelLabels is what defines the chapter and
// level numbers. On failure both outputs become -1, which showLevelInfo accepts as nothing chosen.
bool SolitaireGame2::findLevelWindow(const GUIWindow& window, int32_t& chapter, int32_t& level) const {
    for (size_t c = 0; c < m_levelLabels.size(); ++c)
        for (size_t l = 0; l < m_levelLabels[c].size(); ++l)
            if (m_levelLabels[c][l] == &window) {
                chapter = int32_t(c);
                level = int32_t(l);
                return true;
            }
    chapter = -1;
    level = -1;
    return false;
}

void SolitaireGame2::copyChapterStatesToFlags(Profil& profil) {
    // The catalogue and the flag windows are separate lists that may differ in length; the shorter
    // one sets the limit. A chapter without a stored result leaves its flag's earlier state in
    // place.
    const size_t chapters = std::min(campaignChapterCount(), m_chapterFlags.size());
    for (size_t c = 0; c < chapters; ++c)
        if (const KapitelResult* chapter = profil.findChapterResult(uint32_t(c)))
            m_chapterFlags[c].second = chapter->m_result;
}

// Works in a fixed order: stars, chapter medals, level windows, flag states. The level windows
// depend on the medals just computed. The flag states are merely copied here; the flags change on
// screen when applyChapterFlagGoals runs.
void SolitaireGame2::updateChapterStates() {
    Profil* profil = activeProfil();
    if (!profil)
        return;
    profil->syncStarsFound();
    // There is no count to stop at: the loop ends at the first index without a result, so the
    // profile's chapters must be numbered without gaps.
    for (uint32_t c = 0;; ++c) {
        KapitelResult* chapter = profil->findChapterResult(c);
        if (!chapter)
            break;
        // The cap turns a computed 5 into 4, the highest state flagGoal knows. A chapter whose
        // game is not in the catalogue keeps the result it had.
        if (SolSolitaire* game = findChapterGame(int32_t(c)))
            chapter->m_result = std::min(game->computeChapterMedal(*chapter), 4);
    }
    for (size_t c = 0; c < m_levelLabels.size(); ++c) {
        KapitelResult* chapter = profil->findChapterResult(uint32_t(c));
        if (!chapter)
            continue;
        const std::vector<GUIWindow*>& levels = m_levelLabels[c];
        for (size_t l = 0; l < levels.size(); ++l) {
            // Null entries are skipped but keep their place in the list, because the index l is
            // also the level number looked up below.
            GUIWindow* window = levels[l];
            if (!window)
                continue;
            // A locked chapter hides its levels whatever they hold.
            if (chapter->m_result == 0) {
                window->setAnimationGoal(L"AUS");
                continue;
            }
            const LevelResult* level = chapter->findLevelResult(uint32_t(l));
            if (const wchar_t* goal = level ? levelGoal(level->m_result) : nullptr)
                window->setAnimationGoal(goal);
        }
    }
    copyChapterStatesToFlags(*profil);
}

// A null flag or a state outside 0 to 4 is passed over, and that flag keeps the goal it has.
void SolitaireGame2::applyChapterFlagGoals() {
    for (const auto& [flag, state] : m_chapterFlags)
        if (flag)
            if (const wchar_t* goal = flagGoal(state))
                flag->setAnimationGoal(goal);
}

// Picks at most one window, the first in chapter and then level order whose result is exactly 1,
// meaning open but without a medal. The old choice is dropped first, so nothing pulses once no
// such level is left.
void SolitaireGame2::highlightNewLevel() {
    m_pulseLevelWindow = nullptr;
    m_levelTooltipText.clear();
    Profil* profil = activeProfil();
    if (!profil)
        return;
    for (size_t c = 0; c < m_levelLabels.size(); ++c) {
        KapitelResult* chapter = profil->findChapterResult(uint32_t(c));
        if (!chapter || chapter->m_result < 1)
            continue;
        const std::vector<GUIWindow*>& levels = m_levelLabels[c];
        for (size_t l = 0; l < chapter->m_levels.size() && l < levels.size(); ++l) {
            const LevelResult* level = chapter->findLevelResult(uint32_t(l));
            if (level && level->m_result == 1 && levels[l]) {
                m_pulseLevelWindow = levels[l];
                // Restarts the plain phase; beforeDrawLevelLabel lets the alpha vary only after
                // this value has fallen below zero.
                m_levelPulse = 2.0;
                return;
            }
        }
    }
}

// The fade is a V over one period: a pulse just under 0 gives alpha 1, -0.2 gives 0.5, -0.4 gives
// 0, -0.6 gives 0.5 and -0.8 gives 1 again. The formula stays between 0 and 1 only while the value
// is no lower than -0.8.
void SolitaireGame2::beforeDrawLevelLabel(GUIWindow& window, bool&, bool&) {
    double alpha = 1.0;
    // Shown plainly for two seconds, then fading out and in every 0.8 s.
    if (&window == m_pulseLevelWindow && m_levelPulse < 0.0)
        alpha = std::fabs(0.5 - std::fabs(m_levelPulse) / 0.8) * 2.0;
    // Written for ordinary windows too, so a window that has just stopped pulsing returns to full
    // alpha at its next draw.
    window.getDrawOptions().m_alpha = alpha;
}

// Brings buildings, flags and animated objects in line with the active profile's unlocks. It may
// be called again at any time: the _SHOWN unlocks keep the first-time effects from repeating.
void SolitaireGame2::updateCampaignMap() {
    Profil* profil = activeProfil();
    if (!profil)
        return;
    for (size_t b = 0; b < m_buildingWindows.size(); ++b) {
        GUIWindow* building = m_buildingWindows[b];
        if (!building)
            continue;
        // Dropped before anything else, so a repeated call neither connects the handler twice nor
        // leaves a watch on a building that is locked or already standing.
        building->sigGoalReached.disconnect(this);
        const std::wstring& name = building->getName();
        // A building is matched to its unlock by window name. While locked it is switched off, and
        // its remembered goal and bounce are cleared so that no earlier animation carries on.
        if (!profil->hasUnlock(name)) {
            building->setAnimationGoal(L"AUS");
            if (b < m_buildingGoals.size())
                m_buildingGoals[b].clear();
            if (b < m_buildingPops.size())
                m_buildingPops[b] = BuildingPop();
            continue;
        }
        // The unlock name plus _SHOWN records that the appearance has been played: for a building
        // X the pair is X and X_SHOWN. It is read here, before it is added below.
        const bool shown = profil->hasUnlock(name + L"_SHOWN");
        if (!shown) {
            // The first appearance: watched until it stands, then it bounces.
            building->sigGoalReached.connect(this, &SolitaireGame2::onCampaignAnimationEnd);
            if (b < m_buildingGoals.size())
                m_buildingGoals[b] = building->findAnimationGoal(L"AN").getName();
            // The window name also selects the particle template and the sound cue, so renaming a
            // building window changes its unlock, its effect and its sound together.
            startParticlesOver(m_particles, name, *building);
            playCue(name.c_str());
        }
        // A known building goes to its goal with a blend time of 0.0, a new one with 1.0. The
        // handler was connected before this call, so the end of the blend cannot slip past it.
        building->blendToAnimationGoal(L"AN", shown ? 0.0 : 1.0, false);
        profil->addUnlock(name + L"_SHOWN", false);
    }
    // The states must be copied before applyChapterFlagGoals below turns them into goals, or the
    // flags would show the previous states.
    copyChapterStatesToFlags(*profil);
    // The reverse of the buildings: these objects are on until the unlock of their name is held,
    // then they go off.
    for (GUIWindow* object : m_animatedObjects)
        if (object)
            object->setAnimationGoal(profil->hasUnlock(object->getName()) ? L"AUS" : L"AN");
    applyChapterFlagGoals();

    // Marked as shown before the template is looked up, so the show counts as done for this
    // profile even when no particle template exists.
    if (profil->hasUnlock(L"FIREWORKS") && !profil->hasUnlock(L"FIREWORKS_SHOWN")) {
        profil->addUnlock(L"FIREWORKS_SHOWN", false);
        SolPartikel* vorlage = m_particles ? m_particles->findTemplate(L"FIREWORKS") : nullptr;
        if (vorlage) {
            // These are relative table coordinates, whose x may exceed 1 as the last two do;
            // relativeToScreen turns them into screen positions.
            static const D3DXVECTOR2 points[] = {{0.4619140625f, 0.8450520634651184f},
                                                 {0.5517578125f, 0.37890625f},
                                                 {1.1484375f, 0.578125f},
                                                 {1.6455078125f, 0.5598958134651184f}};
            const SolPartikel* from = vorlage;
            for (const D3DXVECTOR2& point : points) {
                // Only the first copy comes from the template; the later ones are cloned from the
                // copy before, which has already been started. The start call that follows gives
                // the new copy its own point.
                SolPartikel* copy = from->clone();
                copy->start(m_tableRenderer.relativeToScreen(point));
                from = copy;
                if (copy->isEmitter())
                    m_particles->addParticle(static_cast<SolPartikelEmitter*>(copy));
                else
                    m_particles->addLiveParticle(copy);
            }
        }
    }

    // The work done here does not reach the next frame's time step.
    if (Ostrel::PerfTimer* timer = m_engine ? m_engine->getTimer() : nullptr) {
        // The first update ends the time span that contains this work; the second leaves an almost
        // empty span as the latest step.
        timer->update();
        timer->update();
    }
}

// One-shot handler for the first appearance. It disconnects itself before starting the bounce, so
// a later goal reached by the same window does not set it off again.
void SolitaireGame2::onCampaignAnimationEnd(GUIWindow& window, Ostrel::GUIAnimationsGoal&) {
    window.sigGoalReached.disconnect(this);
    for (size_t b = 0; b < m_buildingWindows.size(); ++b) {
        if (m_buildingWindows[b] != &window)
            continue;
        if (b < m_buildingPops.size())
            m_buildingPops[b] = BuildingPop{6.0f, 6.0f, 0.25f, 6.0f};
        // A second, optional effect when the building stands: window X uses the template X_END,
        // and nothing happens if there is none.
        startParticlesOver(m_particles, window.getName() + L"_END", window);
        return;
    }
}

// Fills the info line from a chapter and a level number. Level -1 shows the chapter name alone,
// and chapter -1 leaves both names empty, so the same method also clears the line.
void SolitaireGame2::showLevelInfo(const int32_t& chapter, const int32_t& level) {
    auto* label = dynamic_cast<Ostrel::GUILabel*>(m_levelInfoLabel);
    if (!label)
        return;
    std::wstring chapterName, levelName;
    if (SolSolitaire* game = findChapterGame(chapter)) {
        chapterName = languageString(game->m_textId);
        if (level >= 0)
            if (SolVariant* variant = game->findVariant(L"LEVEL_" + std::to_wstring(level)))
                levelName = languageString(variant->m_textId);
    }
    // The pattern comes from the label's text id, not from its present text, so a line already
    // filled in is not formatted a second time.
    if (Ostrel::Text* text = languageText(label->getTextId().c_str()))
        label->setText(text->format(2, chapterName, levelName));
}

void SolitaireGame2::onChapterBuildingEnter(GUIWindow& window) {
    // Cleared first, so an early return below leaves an empty tooltip instead of that of the
    // window hovered before.
    m_chapterTooltipText.clear();
    int32_t c = -1;
    // The position in the building or flag list is the chapter number; both loops stop as soon as
    // c is set. The level score window has no such position and stands for shownChapter.
    for (size_t b = 0; b < m_buildingWindows.size() && c < 0; ++b)
        if (m_buildingWindows[b] == &window)
            c = int32_t(b);
    for (size_t f = 0; f < m_chapterFlags.size() && c < 0; ++f)
        if (m_chapterFlags[f].first == &window)
            c = int32_t(f);
    Profil* profil = activeProfil();
    if (c < 0 && &window == m_levelScoreWindow)
        c = shownChapter();
    if (c < 0 || !profil)
        return;
    KapitelResult* chapter = profil->findChapterResult(uint32_t(c));
    SolSolitaire* game = findChapterGame(c);
    if (!chapter || !game)
        return;
    ChapterProgress progress;
    // Progress is measured towards the next medal: a silver chapter (3) aims at 4, and a gold one
    // stays at 4 because there is nothing higher.
    progress.m_target = std::min(chapter->m_result + 1, 4);
    // The return value picks the text: 0 for counts with what is still missing, 1 for a locked
    // chapter, 2 for gold, where the missing counts are left out. Other values leave the tooltip
    // empty.
    const int32_t reached = game->computeChapterProgress(*chapter, progress, true);
    const std::wstring medal = medalText(chapter->m_result);
    const std::wstring name = languageString(game->m_textId);
    auto count = [](uint32_t n) { return int32_t(n); };
    switch (reached) {
    case 0:
        // The first argument of format is the number of values after it, here 11. Adding or
        // removing a value means changing that number and the language text with it.
        if (Ostrel::Text* text = languageText(L"LA_KAPITEL_INFO"))
            m_chapterTooltipText =
                text->format(11, name, medal, count(progress.m_starsTotal), count(progress.m_starsFound),
                             count(progress.m_starsMissing), count(progress.m_gold), count(progress.m_goldMissing),
                             count(progress.m_silver), count(progress.m_silverMissing), count(progress.m_bronze),
                             count(progress.m_bronzeMissing));
        break;
    case 1:
        if (Ostrel::Text* text = languageText(L"LA_KAPITEL_INFO_LOCKED"))
            m_chapterTooltipText = text->format(2, name, medal);
        break;
    case 2:
        if (Ostrel::Text* text = languageText(L"LA_KAPITEL_INFO_GOLD"))
            m_chapterTooltipText =
                text->format(7, name, medal, count(progress.m_starsTotal), count(progress.m_starsFound),
                             count(progress.m_gold), count(progress.m_silver), count(progress.m_bronze));
        break;
    default:
        break;
    }
}

// Hands over the text prepared when the mouse entered the window, so the progress is not computed
// anew for this request.
void SolitaireGame2::onChapterTooltipText(GUIWindow&, Ostrel::GUITooltipParam&, std::wstring& text) {
    text = m_chapterTooltipText;
}

// Each lookup below runs only if the one before succeeded, so a non-null variant proves that
// level, game and chapter are valid too. That is why they are used afterwards without further
// checks.
void SolitaireGame2::onLevelLabelEnter(GUIWindow& window) {
    int32_t c = -1, l = -1;
    const bool found = findLevelWindow(window, c, l);
    m_levelTooltipText.clear();
    Profil* profil = found ? activeProfil() : nullptr;
    KapitelResult* chapter = profil ? profil->findChapterResult(uint32_t(c)) : nullptr;
    SolSolitaire* game = chapter ? findChapterGame(c) : nullptr;
    const LevelResult* level = game ? chapter->findLevelResult(uint32_t(l)) : nullptr;
    SolVariant* variant = level ? game->findVariant(L"LEVEL_" + std::to_wstring(l)) : nullptr;
    if (variant) {
        const std::wstring medal = medalText(level->m_result);
        const std::wstring chapterName = languageString(game->m_textId);
        const std::wstring levelName = languageString(variant->m_textId);
        if (level->m_result < 1) {
            if (Ostrel::Text* text = languageText(L"LA_LEVEL_INFO_LOCKED"))
                m_levelTooltipText = text->format(3, chapterName, levelName, medal);
        } else {
            bool points = false, time = false, stars = false, cardsLeft = false, combo = false;
            variant->getGoalKinds(points, time, stars, cardsLeft, combo);
            // Combo adds _C and stars add _I to the id: both give LA_LEVEL_INFO_P_C_I, neither
            // gives LA_LEVEL_INFO_P. A variant without a points goal gets no tooltip.
            const wchar_t* id = stars ? (combo ? L"LA_LEVEL_INFO_P_C_I" : L"LA_LEVEL_INFO_P_I")
                                      : (combo ? L"LA_LEVEL_INFO_P_C" : L"LA_LEVEL_INFO_P");
            Ostrel::Text* text = points ? languageText(id) : nullptr;
            if (text) {
                // Five fixed values come first, then one group for each of three medals. With
                // combo and stars a group has three values, 14 in all; with points alone the total
                // is 8. The order has to match the chosen text.
                std::vector<crt::FormatArg> args{chapterName, levelName, medal, int32_t(level->m_bestStars),
                                                 int32_t(variant->m_starCount)};
                for (size_t m = 0; m < 3; ++m) {
                    args.emplace_back(double(variant->m_points[m]));
                    if (combo)
                        args.emplace_back(int32_t(variant->m_combo[m]));
                    if (stars)
                        args.emplace_back(int32_t(variant->m_extraCards[m]));
                }
                m_levelTooltipText = text->formatArgs(args);
            }
        }
    }
    // Runs after a failed search as well; c and l are then -1 and the line is emptied.
    showLevelInfo(c, l);
}

// Falls back to the running chapter without a level, or to empty names when none is running.
void SolitaireGame2::onLevelLabelLeave(GUIWindow&) {
    showLevelInfo(m_runningChapter, -1);
}

void SolitaireGame2::onLevelTooltipText(GUIWindow&, Ostrel::GUITooltipParam&, std::wstring& text) {
    text = m_levelTooltipText;
}

// The running and next level are cleared before the search, so a window that is not a level leaves
// no old choice behind.
void SolitaireGame2::onLevelLabelClicked(GUIWindow& window) {
    m_runningChapter = m_runningLevel = m_nextChapter = m_nextLevel = -1;
    int32_t c = -1, l = -1;
    if (!findLevelWindow(window, c, l))
        return;
    // Recorded before the lock check, so a click on a locked level still selects it and shows its
    // names in the info line.
    m_runningChapter = m_nextChapter = c;
    m_runningLevel = m_nextLevel = l;
    showLevelInfo(c, l);
    // A level the profile has not opened yet is not played from the map.
    if (Profil* profil = activeProfil()) {
        KapitelResult* chapter = profil->findChapterResult(uint32_t(c));
        const LevelResult* level = chapter ? chapter->findLevelResult(uint32_t(l)) : nullptr;
        if (!chapter || chapter->m_result < 1 || !level || level->m_result < 1)
            return;
    }
    // A return of 0 means no start, and the selection panel then stays open for another choice.
    const int32_t started = startCampaignLevel(uint32_t(c), uint32_t(l), true);
    if (started != 0 && m_levelSelectionPanel)
        m_levelSelectionPanel->blendToAnimationGoal(L"AUS", 1.0, false);
}

// Copies the current frame of each animation onto the object with the same index, as texture and
// source rectangle. The two lists are parallel; a null on either side skips the pair.
void SolitaireGame2::afterDrawLevelSelection(GUIWindow&, const bool& drawn) {
    if (!drawn)
        return;
    for (size_t i = 0; i < m_animatedObjects.size() && i < m_animatedObjectAnimations.size(); ++i) {
        GUIWindow* object = m_animatedObjects[i];
        Ostrel::Texture2DAnimation* animation = m_animatedObjectAnimations[i];
        if (!object || !animation)
            continue;
        Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
        Ostrel::DrawOptions& draw = object->getDrawOptions();
        draw.setTexNormal(frame.getTexture());
        draw.m_normalSource = frame.getRect();
        draw.m_useNormalSource = true;
        // Later blends start from this frame rather than from the still picture.
        object->storeStateAsCurrentGoal();
    }
}

// Shifts the particle layer by the distance between this window and the border centre: lefts of
// 150 and 100 give an x offset of 50. Without a centre window the offset stays zero.
void SolitaireGame2::afterDrawLevelParticles(GUIWindow& window, const bool& drawn) {
    if (!drawn)
        return;
    D3DXVECTOR2 offset(0.0f, 0.0f);
    if (m_borderCenterWindow) {
        const FRECT r = window.getRect();
        const FRECT centre = m_borderCenterWindow->getRect();
        offset = D3DXVECTOR2(r.left - centre.left, r.top - centre.top);
    }
    m_tableRenderer.drawParticleLayer(2, offset);
}

} // namespace Solitaire
