// Achievements on screen: the achievements screen with one entry per
// achievement (medal picture, progress text, tooltip, overall cups), the
// details and sparkle of the entry under the pointer, and the pop-up that
// slides in for every new medal, one at a time.

#include "game/SolitaireGame2.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISystem.h"
#include "gui/GUITooltipParam.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIProgressBar.h"
#include "progress/Achivement.h"

#include <algorithm>
#include <array>

namespace Solitaire {

using Ostrel::GUILabel;
using Ostrel::GUIWindow;

namespace {

// What each medal shows: picture prefix, texts before and after the
// tooltip, the sparkle, and the goal its progress is measured against.
struct MedalLook {
    const wchar_t* picture;
    const wchar_t* pre;
    const wchar_t* post;
    const wchar_t* particle; // null: none
    // Index into the array from getGoals(), not a value: the goal of the next medal still to be
    // won. With goals 10, 25 and 50, a bronze medal uses index 1, so a value of 12 reads as 48
    // percent. Gold has nothing above it and stays on the last goal.
    size_t goal;
};

// The order of rows is the numeric order of the medal values, because lookOf() indexes the table
// with the medal itself.
constexpr std::array<MedalLook, 4> kMedalLooks{{
    {L"NIX_", L"ACHIVEMENTS_PRE_NIX", L"ACHIVEMENTS_POST_NIX", nullptr, 0},
    {L"BRONZE_", L"ACHIVEMENTS_PRE_BRONZE", L"ACHIVEMENTS_POST_BRONZE", L"SOLITAIRE_ACHIVE_PARTIKEL_BRONZE", 1},
    {L"SILBER_", L"ACHIVEMENTS_PRE_SILBER", L"ACHIVEMENTS_POST_SILBER", L"SOLITAIRE_ACHIVE_PARTIKEL_SILBER", 2},
    {L"GOLD_", L"ACHIVEMENTS_PRE_GOLD", L"ACHIVEMENTS_POST_GOLD", L"SOLITAIRE_ACHIVE_PARTIKEL_GOLD", 2},
}};

// Returns null for a medal outside the table, so callers must check before using the look. A
// non-null result also means that the medal is a valid index from 0 to 3.
const MedalLook* lookOf(const Achivement& achivement) {
    const int32_t medal = int32_t(achivement.getMedal());
    return medal >= 0 && medal < int32_t(kMedalLooks.size()) ? &kMedalLooks[size_t(medal)] : nullptr;
}

Ostrel::LanguageManager* texts() {
    return Ostrel::OstrelEngine::getInstance()->getLanguageManager();
}

// The label of a window that is a label, or the label of a button.
GUILabel* labelOf(GUIWindow* window) {
    if (auto* label = dynamic_cast<GUILabel*>(window))
        return label;
    if (auto* button = dynamic_cast<Ostrel::GUIButton*>(window))
        return button->getLabel();
    return nullptr;
}

// A particle emitter's window: the place of one GUI window, the picture of
// another (the medal shown there), so that sparkles rise from the medal.
class EmitWindow : public EmitWindowSource {
public:
    // Holds a reference on both windows for as long as the emitter may ask for them. The place
    // must not be null, while a missing picture is allowed and just yields no texture.
    EmitWindow(GUIWindow* place, GUIWindow* picture) : m_place(place), m_picture(picture) {
        m_place->addRef();
        if (m_picture)
            m_picture->addRef();
    }
    ~EmitWindow() override {
        if (m_picture)
            m_picture->release();
        m_place->release();
    }
    // A copy would release both windows a second time without having added references.
    EmitWindow(const EmitWindow&) = delete;
    EmitWindow& operator=(const EmitWindow&) = delete;

    FRECT getRect() override { return m_place->getRect(); }
    Ostrel::Texture2D* getTexture() override {
        RECT unused{};
        return picture(unused);
    }
    bool getTextureRect(RECT& out) override { return picture(out) != nullptr; }

private:
    Ostrel::Texture2D* picture(RECT& rect) {
        // The frame is looked up anew on each call, so the emitter gets the frame the animation is
        // showing at that moment. On null the rectangle is left untouched.
        if (!m_picture)
            return nullptr;
        Ostrel::Texture2DAnimation* animation = m_picture->getDrawOptions().getAniBackground();
        if (!animation)
            return nullptr;
        const Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
        rect = frame.getRect();
        return frame.getTexture();
    }

    GUIWindow* m_place;
    GUIWindow* m_picture;
};

// A sparkle at the centre of a window, kept alive until finished by hand;
// null when the template does not exist.
SolPartikelEmitter* startSparkle(const wchar_t* particle, GUIWindow* place, GUIWindow* picture) {
    if (!particle || !place)
        return nullptr;
    const FRECT r = place->getRect();
    // The rectangle's middle is the start position: left 100, right 200, top 40, bottom 80 gives
    // (150, 60).
    SolPartikelEmitter* emitter = PartikelManager::instance().spawn(
        particle, D3DXVECTOR2((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f));
    if (!emitter)
        return nullptr;
    // This reference belongs to the caller's pointer and is given back in finishSparkle(), so each
    // started sparkle needs one matching finish.
    emitter->addRef();
    emitter->setFinishOverride(-1);
    auto* window = new EmitWindow(place, picture);
    emitter->setEmitWindow(window);
    // Gives up the reference held since new. From here the emitter keeps the window alive, which
    // relies on setEmitWindow() having taken its own reference.
    window->release();
    return emitter;
}

// Takes the pointer by reference and clears it, so a second call does nothing. The override is set
// before the release because the emitter may not be touched once our reference is gone.
void finishSparkle(SolPartikelEmitter*& emitter) {
    if (!emitter)
        return;
    emitter->setFinishOverride(1);
    emitter->release();
    emitter = nullptr;
}

} // namespace

// Share of the goal in percent, held between 0 and 100: 30 of 40 gives 75, and 50 of 40 gives 100
// instead of 125. A goal of zero counts as no progress and avoids the division.
float SolitaireGame2::achivementPercent(float value, float goal) {
    if (goal == 0.0f)
        return 0.0f;
    const float percent = value / goal * 100.0f;
    // A broken stored value counts as nothing rather than poisoning the average.
    if (!(percent >= 0.0f))
        return 0.0f;
    return std::min(percent, 100.0f);
}

void SolitaireGame2::fillAchivementsScreen() {
    Ostrel::GUISystem* gui = Ostrel::GUISystem::getInstance();
    const std::vector<Achivement*> all = AchivementList::instance()->getAll();
    float sum = 0.0f;
    int32_t count = 0;
    GUIWindow* textBox = bindWindow(L"ACHIVE_TEXT_BOX");

    for (Achivement* achivement : all) {
        const std::wstring& name = achivement->getName();
        GUIWindow* entry = gui->findWindow(name);
        GUILabel* progress = labelOf(gui->findWindow(L"TEXT_" + name));
        Ostrel::Text* progressTemplate = progress ? texts()->getText(progress->getTextId()) : nullptr;
        if (!entry)
            continue;
        // Disconnecting first keeps one connection per entry when the screen is filled again;
        // otherwise each hover would run the handlers several times.
        entry->sigMouseEnter.disconnect(this);
        entry->sigMouseLeave.disconnect(this);
        entry->sigMouseEnter.connect(this, &SolitaireGame2::onAchivementEntryEnter);
        entry->sigMouseLeave.connect(this, &SolitaireGame2::onAchivementEntryLeave);

        const MedalLook* look = lookOf(*achivement);
        Ostrel::GUITooltipParam* tip = entry->getFirstTooltipParam();
        Ostrel::Text* tipTemplate = nullptr;
        // The look check also guards the index into getPostTexts(). The tooltip's text id plus the
        // medal's suffix names the template to load.
        if (tip && look)
            tipTemplate =
                texts()->getText(tip->getTextId() + achivement->getPostTexts()[size_t(achivement->getMedal())]);

        // The overall average measures against the last goal, whatever the medal, while the
        // entry's own text below uses the goal of its look. Achievements without an entry window
        // were skipped above and do not count.
        const std::array<float, 3>& goals = achivement->getGoals();
        sum += achivementPercent(achivement->getValue(), goals[2]);
        ++count;

        if (look) {
            entry->getDrawOptions().setAniBackground(
                Ostrel::AnimationLibrary::instance().findAnimation(look->picture + name));
            const float goal = goals[look->goal];
            if (progressTemplate && progress)
                progress->setText(progressTemplate->format(1, double(achivementPercent(achivement->getValue(), goal))));
            if (tipTemplate && tip) {
                std::wstring text;
                if (achivement->getAddPre())
                    text += texts()->getString(look->pre);
                text += tipTemplate->format(2, double(achivement->getValue()), double(goal));
                if (achivement->getAddPost())
                    text += texts()->getString(look->post);
                tip->setText(text);
            }
            // Runs after the normal texts are set, so that the locked texts replace them.
            if (achivement->getMedal() == ACHIVEMENT_NONE && !achivement->isUnlocked()) {
                if (progress)
                    progress->setText(texts()->getString(L"ACHIVEMENTS_LOCKED"));
                if (tip)
                    tip->setText(texts()->getString(L"ACHIVEMENTS_LOCKED2"));
            }
        }

        // With a text box the details live in the hidden label and show there
        // on mouse-over, not in a tooltip.
        if (textBox && progress && !progress->getOptions().m_visible && tip) {
            // Must come last, since it moves the finished tooltip text, locked or not, into the
            // label that onAchivementEntryEnter() reads. The tooltip is then emptied.
            std::wstring details;
            tip->getText(details);
            progress->setText(details);
            tip->setText(std::wstring());
        }
    }

    // Two entries at 50 and 100 percent give 75. With no entries the cups show full, and the
    // division by zero is avoided.
    const float average = count > 0 ? sum / float(count) : 100.0f;
    std::vector<GUIWindow*> cups;
    gui->findWindows(cups, Ostrel::WindowNameFilter(L"ACH_CUP_", L""));
    for (GUIWindow* window : cups) {
        auto* cup = dynamic_cast<Ostrel::GUIProgressBar*>(window);
        if (!cup)
            continue;
        if (Ostrel::GUITooltipParam* tip = cup->getFirstTooltipParam()) {
            if (Ostrel::Text* text = texts()->getText(tip->getTextId()))
                tip->setText(text->format(1, double(average)));
        }
        cup->setValue(average);
    }
}

void SolitaireGame2::onAchivementEntryEnter(GUIWindow& entry) {
    // The member is overwritten below, so the old sparkle has to be finished first or its
    // reference would be lost.
    finishSparkle(m_achivementHoverParticle);
    Ostrel::GUISystem* gui = Ostrel::GUISystem::getInstance();
    Achivement* achivement = AchivementList::instance()->find(entry.getName());
    GUILabel* progress = labelOf(gui->findWindow(L"TEXT_" + entry.getName()));
    GUILabel* textBox = labelOf(gui->findWindow(L"ACHIVE_TEXT_BOX"));
    // The entry's label serves as storage: fillAchivementsScreen() has put the details there if
    // the label is hidden.
    if (progress && textBox)
        textBox->setText(progress->getText());
    GUIWindow* mask = entry.findChild(L"PARTIKEL_MASK");
    const MedalLook* look = achivement ? lookOf(*achivement) : nullptr;
    // The mask child decides where the sparkle appears, the entry itself supplies the medal
    // picture.
    if (mask && look && achivement->getMedal() != ACHIVEMENT_NONE)
        m_achivementHoverParticle = startSparkle(look->particle, mask, &entry);
}

void SolitaireGame2::onAchivementEntryLeave(GUIWindow&) {
    finishSparkle(m_achivementHoverParticle);
    // Setting the id again brings back the box's own text, which the hover had replaced through
    // setText().
    if (GUILabel* textBox = labelOf(Ostrel::GUISystem::getInstance()->findWindow(L"ACHIVE_TEXT_BOX")))
        textBox->setTextId(textBox->getTextId());
}

// The answer does not depend on the achievement. It is no while the pop-up is missing or still
// sliding, or while one of the listed menus is active.
bool SolitaireGame2::canShowAchivementPopup(Achivement*) {
    if (!m_achivementPopup || m_achivementPopup->isBlending())
        return false;
    for (const wchar_t* menu :
         {L"ACHIVEMENTS_MENU", L"ACHIVEMENTS_MENU2", L"TUTORIALMENU", L"USE_SETTINGS_MENU", L"MINIGAMEMENU"}) {
        if (isMenuActive(menu))
            return false;
    }
    return true;
}

// Returns false before anything has changed if the medal, its picture or the pop-up is missing, so
// a caller can tell that nothing was shown.
bool SolitaireGame2::showAchivementUnlocked(Achivement* achivement) {
    const MedalLook* look = achivement ? lookOf(*achivement) : nullptr;
    if (!look)
        return false;
    Ostrel::Texture2DAnimation* picture =
        Ostrel::AnimationLibrary::instance().findAnimation(look->picture + achivement->getName());
    if (!picture || !m_achivementPopup)
        return false;
    GUIWindow* pictureWindow = m_achivementPopup->findChild(L"SOLITAIRE_ACHIVEMENT_PIC");
    // A pop-up without a separate picture child carries the medal as its own background.
    if (!pictureWindow)
        pictureWindow = m_achivementPopup;
    pictureWindow->getDrawOptions().setAniBackground(picture);
    // Stored before the blend starts, so that the current state is captured and not one already in
    // motion.
    m_achivementPopup->storeStateAsCurrentGoal();
    m_achivementPopup->blendToAnimationGoal(L"AN", 3.0, false);
    m_popupTimer = 3.0f;
    playCue(L"ACHIVEMENT_UNLOCKED");
    if (m_achivementPopupParticle) {
        finishSparkle(m_popupParticle);
        m_popupParticle = startSparkle(look->particle, m_achivementPopupParticle, pictureWindow);
    }
    return true;
}

void SolitaireGame2::hideAchivementPopup() {
    if (m_achivementPopup)
        m_achivementPopup->blendToAnimationGoal(L"AUS", 3.0, false);
    // Sparkle and timer are reset even without a pop-up window.
    finishSparkle(m_popupParticle);
    m_popupTimer = -1.0f;
}

// Ends both sparkles without waiting for the mouse to leave or the pop-up to hide, giving back
// this object's references. It may be called repeatedly.
void SolitaireGame2::releaseAchivementParticles() {
    finishSparkle(m_popupParticle);
    finishSparkle(m_achivementHoverParticle);
}

} // namespace Solitaire
