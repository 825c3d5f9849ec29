// The player's records on screen: the evaluation after a finished game, the
// highscore list of the current variant and the lifetime statistics. Each
// label keeps its text id as the template; the game formats that language
// text with the figures and sets the result as the label's own text.

#include "game/SolitaireGame2.h"

#include "cards/rules/Kartenmanager.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/StyleManager.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/OstrelEngine.h"
#include "graphics2d/Texture.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "gui/controls/GUIScrollPanel.h"
#include "progress/Figures.h"
#include "progress/Highscore.h"
#include "progress/SolCatalogue.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Solitaire {

using Ostrel::GUILabel;
using Ostrel::GUIWindow;

namespace {

// The label's language text formatted with the arguments becomes its text;
// without a label or a text the label stays as it is.
template <class... Args> void formatLabel(GUILabel* label, const Args&... args) {
    if (!label)
        return;
    // The template is looked up by text id on each call, not kept, so the same label can be
    // formatted again and again, as onCountUpChanged does while the points run up.
    Ostrel::Text* text = Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(label->getTextId());
    // The text takes the number of arguments first and then the arguments themselves, so each
    // caller must pass them in the order its template expects.
    if (text)
        label->setText(text->format(int32_t(sizeof...(Args)), args...));
}

// A null window is accepted, so callers hand in the result of bindWindow directly and a layout
// without that window simply skips the step.
void jump(GUIWindow* window, const wchar_t* goal) {
    if (window)
        window->setAnimationGoal(goal);
}

// Counters are unsigned; the texts show them as whole numbers.
int32_t whole(uint32_t value) {
    // Values above INT32_MAX are capped before the cast: 3000000000 becomes 2147483647 instead of
    // turning negative.
    return int32_t(std::min<uint32_t>(value, uint32_t(INT32_MAX)));
}

// The undo penalty of the current style times the undo steps, toward zero.
// The plain read: showing the result must not reset the multiplier.
int32_t undoCost(const Statistik& record) {
    // Without a game style the penalty is 0, and so is the cost.
    GameStyle* style = StyleManager::instance().getGameStyle();
    const double penalty = style ? double(style->getUndoPenalty(false)) : 0.0;
    // A penalty of 2.5 and 3 undo steps give 7.5, which becomes 7; a penalty of -2.5 gives -7.
    const double cost = std::trunc(penalty * double(record.m_undos));
    // The negated comparison is also true for NaN, which then yields 0; a cost at or below
    // INT32_MIN yields INT32_MIN. Both must be dealt with before the cast below, because
    // converting a double outside the int32_t range is undefined.
    if (!(cost > double(INT32_MIN)))
        return cost < 0.0 ? INT32_MIN : 0;
    return cost < double(INT32_MAX) ? int32_t(cost) : INT32_MAX;
}

} // namespace

// Writes into the caller's string and returns that same string, so the call can stand directly in
// an argument list of formatLabel. The caller's string has to live until the formatting is done.
std::wstring& SolitaireGame2::formatPoints(std::wstring& out, int32_t value) {
    // Grouped as the shown language groups: 1.234 in German, 1,234 in English.
    out = groupedNumber(value, currentNumberStyle());
    return out;
}

// Runs for each change of the counter once fillEvaluationScreen has connected it, and rewrites the
// label chosen there. The fraction is cut off, so 99.9 shows as 99.
void SolitaireGame2::onCountUpChanged(Ostrel::Interpolation<float, float>& counter) {
    if (!m_countUpLabel)
        return;
    std::wstring points;
    formatLabel(m_countUpLabel, formatPoints(points, int32_t(counter.m_value)));
}

// Fills either the story rows or the free-game rows, depending on m_storyGame, then sets the medal
// picture and the buttons for both. Windows that come in pairs, such as A_ST_Points and
// A_ST_Points_Lose, are switched by the matching "missed" flag so that one is on and the other
// off.
void SolitaireGame2::fillEvaluationScreen(const int32_t& medal, const bool& showMedal, const bool& freePlay,
                                          const bool& pointsMissed, const bool& comboMissed,
                                          const bool& starsMissed) {
    SolitaireManager* catalogue = SolitaireManager::instance();
    Kartenmanager& cards = Kartenmanager::instance();
    // Without the running game's record its rows show zeros rather than
    // their bare templates.
    static Statistik* const noGame = new Statistik(L"NO_GAME");
    Statistik* game = catalogue->getGameStatistik();
    if (!game)
        game = noGame;
    Statistik* lifetime = StatistikSet::instance()->find(L"DEFAULT");

    // The title tells how the game ended: won, lost with no move left, or ended by the player.
    if (GUILabel* title = bindWindow(L"A_Titel", kLabel))
        title->setTextId(cards.getGameState() > 0   ? L"SPIEL_GEWONNEN"
                         : cards.getGameState() < 0 ? L"SPIEL_VERLOREN"
                                                    : L"A_TITEL");
    jump(bindWindow(L"A_STORY"), m_storyGame ? L"AN" : L"AUS");
    jump(bindWindow(L"A_FREIES_SPIEL"), m_storyGame ? L"AUS" : L"AN");
    // With showMedal false, m_finishMedal keeps its earlier value, although the result picture
    // further down still follows medal.
    if (showMedal)
        m_finishMedal = medal;

    // The points count up from 0 on the shown points label (frame update).
    m_countUp.sigChanged.disconnect(this);
    // With no label set, onCountUpChanged returns at once. The branches below must choose the new
    // label before they call startCountUp, which reads m_countUpLabel at the time of the call.
    m_countUpLabel = nullptr;
    // The state is set before the handler is connected, and the starting figure is then written by
    // hand. The label therefore shows its formatted start value without waiting for the first
    // change signal.
    auto startCountUp = [&] {
        m_countUp.setState(0.0f, cards.getScore(), 0.0f, 0.0f, true);
        m_countUp.sigChanged.connect(this, &SolitaireGame2::onCountUpChanged);
        std::wstring points;
        formatLabel(m_countUpLabel, formatPoints(points, int32_t(m_countUp.m_value)));
    };

    if (m_storyGame) {
        formatLabel(bindWindow(L"A_ST_Zeit", kLabel), durationText(cards.getGameTime()));
        jump(bindWindow(L"A_ST_Points"), pointsMissed ? L"AUS" : L"AN");
        jump(bindWindow(L"A_ST_Points_Lose"), pointsMissed ? L"AN" : L"AUS");
        GUILabel* pointsLabel = bindWindow(L"A_ST_Points", kLabel);
        GUILabel* missedLabel = bindWindow(L"A_ST_Points_Lose", kLabel);
        // Only the label that is switched on receives the running points.
        m_countUpLabel = pointsMissed ? missedLabel : pointsLabel;
        startCountUp();
        if (game) {
            std::wstring cost;
            // The cost goes in as grouped text here, while the free-game row below passes it as a
            // plain number; the two templates take different argument types.
            formatLabel(bindWindow(L"A_ST_Undos", kLabel), whole(game->m_undos), formatPoints(cost, undoCost(*game)));
            if (lifetime) {
                // Both combo labels get the figure, whichever is shown. Without a lifetime record
                // the whole combo block is skipped, and its windows keep their previous goals.
                const int32_t combo = whole(game->m_maxCombo);
                jump(bindWindow(L"A_ST_Combo"), comboMissed ? L"AUS" : L"AN");
                formatLabel(bindWindow(L"A_ST_Combo", kLabel), combo);
                jump(bindWindow(L"A_ST_Combo_Lose"), comboMissed ? L"AN" : L"AUS");
                formatLabel(bindWindow(L"A_ST_Combo_Lose", kLabel), combo);
                formatLabel(bindWindow(L"A_ST_Combo2", kLabel), whole(lifetime->m_maxCombo));
            }
            formatLabel(bindWindow(L"A_ST_Multi", kLabel), double(game->m_maxMultiplier));
        }
        // A level without star cards has no star row: "0 of 0" says nothing.
        const SolVariant* current = catalogue->getCurrentVariant();
        // With no current variant the row stays on. A variant with 0 stars and none found switches
        // off both labels and the picture; a single star found is enough to show them.
        const bool starRow = !current || current->m_starCount > 0 || cards.getStarsFound() > 0;
        jump(bindWindow(L"A_ST_Rohstoff"), starRow && !starsMissed ? L"AN" : L"AUS");
        jump(bindWindow(L"A_ST_Rohstoff_Lose"), starRow && starsMissed ? L"AN" : L"AUS");
        jump(bindWindow(L"A_ST_Rohstoffbild"), starRow ? L"AN" : L"AUS");
        const int32_t found = whole(cards.getStarsFound());
        // Without a variant the total is unknown, so the text gets only the number found.
        for (GUILabel* stars : {bindWindow(L"A_ST_Rohstoff", kLabel), bindWindow(L"A_ST_Rohstoff_Lose", kLabel)}) {
            if (SolVariant* variant = catalogue->getCurrentVariant())
                formatLabel(stars, found, whole(variant->m_starCount));
            else
                formatLabel(stars, found);
        }
        if (GUIWindow* picture = bindWindow(L"A_ST_Rohstoffbild")) {
            // Any missing link, be it the card set, the slot or its texture, ends in a null star.
            // That null is still set as background, so the picture of an earlier game does not
            // remain.
            Kartenset* set = StyleManager::instance().getKartenset();
            const Kartenset::Slot* slot = set ? set->starSlot(cards.getStarTexture()) : nullptr;
            Ostrel::Texture2D* star = slot ? slot->texture : nullptr;
            Ostrel::DrawOptions& draw = picture->getDrawOptions();
            draw.setTexBackground(star);
            if (star) {
                star->getRect(draw.m_backSource);
                draw.m_useBackSource = true;
            }
        }
    } else {
        formatLabel(bindWindow(L"A_FG_Zeit", kLabel), durationText(cards.getGameTime()));
        m_countUpLabel = bindWindow(L"A_FG_Points", kLabel);
        startCountUp();
        if (game) {
            formatLabel(bindWindow(L"A_FG_Undos", kLabel), whole(game->m_undos), undoCost(*game));
            formatLabel(bindWindow(L"A_FG_Mix", kLabel), whole(game->m_mix));
        }
    }

    if (GUIWindow* result = bindWindow(L"A_AUSWERTUNG_RESULT")) {
        // A medal outside 0 to 5 leaves the window at its previous goal.
        switch (medal) {
        case 0:
        case 1:
            result->setAnimationGoal(L"NEUTRAL");
            break;
        case 2:
            result->setAnimationGoal(L"BRONZE");
            break;
        case 3:
            result->setAnimationGoal(L"SILBER");
            break;
        case 4:
        case 5:
            result->setAnimationGoal(L"GOLD");
            break;
        default:
            break;
        }
    }

    // These defaults hold for a story game without a stored campaign result: back and restart, but
    // no next. A stored result swaps back for next and keeps restart. Free play is tested first,
    // so it wins over the story flags.
    const wchar_t* back = L"AN";
    const wchar_t* next = L"AUS";
    const wchar_t* restart = L"AN";
    if (freePlay) {
        back = L"AN_C";
        restart = L"AUS";
    } else if (m_storyGame && m_campaignResultStored) {
        back = L"AUS";
        next = L"AN";
    }
    jump(bindWindow(L"A_BACK"), back);
    jump(bindWindow(L"A_NEXT"), next);
    jump(bindWindow(L"A_RESTART"), restart);
    // A free game's score goes to the best list of its game, where an entry
    // deals its game again.
    jump(bindWindow(L"A_HIGHSCORES"), freePlay ? L"AN" : L"AUS");
}

// Rebuilds the list from the current variant on each call. If the button template or the variant
// is missing, the list stays empty, but the scroll panel is still laid out at the end.
void SolitaireGame2::fillHighscoreList() {
    GUIWindow* panel = bindWindow(L"STG_HIGHSCORE_SCROLL");
    if (!panel)
        return;
    // The panel owns the old entries; they go with it.
    panel->removeAllChildren();
    auto* scroll = dynamic_cast<Ostrel::GUIScrollPanel*>(panel);
    // The layout manager belongs on the scroll panel's inner panel; a plain window, or a scroll
    // panel without one, takes it itself.
    GUIWindow* content = scroll && scroll->getPanel() ? scroll->getPanel() : panel;
    content->getOptions().setLayoutManager(L"DEFAULT");

    SolVariant* variant = SolitaireManager::instance()->getCurrentVariant();
    auto* templ = dynamic_cast<Ostrel::GUIButton*>(
        Ostrel::GUISystem::getInstance()->findTemplate(L"STG_HighscoreVorlage"));
    if (templ && variant) {
        GUILabel* templLabel = templ->getLabel();
        Ostrel::Text* text = templLabel ? Ostrel::OstrelEngine::getInstance()->getLanguageManager()->getText(
                                              templLabel->getTextId())
                                        : nullptr;
        const NumberStyle style = currentNumberStyle();
        // Takes at most the first five entries, in the order the variant stores them.
        const size_t count = std::min<size_t>(variant->m_highscores.size(), 5);
        for (size_t i = 0; i < count; ++i) {
            HighscoreEintrag* entry = variant->m_highscores[i];
            auto* button = new Ostrel::GUIButton(*templ);
            if (GUILabel* label = button->getLabel()) {
                const Statistik* record = entry->m_statistik;
                // The literal 11 must match the number of arguments that follow, since nothing
                // counts them here as formatLabel does. An entry without a record shows zero time,
                // combo and undos.
                if (text) {
                    label->setText(text->format(
                        11, int32_t(i + 1), entry->getName(), groupedNumber(int64_t(entry->m_score), style),
                        durationText(record ? double(record->m_time) : 0.0), whole(entry->m_day), whole(entry->m_month),
                        whole(entry->m_year), whole(entry->m_hour), whole(entry->m_minute),
                        record ? whole(record->m_maxCombo) : 0, record ? whole(record->m_undos) : 0));
                } else {
                    label->setText(entry->getName());
                }
                if (record && record->m_won > 0) {
                    label->setFontStyle(L"HighscoreStyleWon", 0);
                    label->setFontStyle(L"HighscoreStyleWon", 1);
                }
            }
            button->getOptions().m_visible = true;
            button->getOptions().m_layoutParam = L"TOP";
            button->getOptions().m_usableForLayoutManager = true;
            button->sigClicked.connect(this, &SolitaireGame2::onHighscoreEntryClicked);
            // The button holds a bare pointer to the entry, valid only as long as the entry lives.
            // After entries are removed the list has to be filled again.
            button->setUserData(entry);
            panel->addChild(button, true, true);
        }
    }

    // These figures do not depend on the button template. A variant without a record gets an empty
    // text, so the previous variant's figures do not stay on screen.
    if (GUILabel* figures = bindWindow(L"STG_GAMESTATISTIKEN", kLabel); figures && variant) {
        if (const Statistik* record = variant->m_statistik)
            formatLabel(figures, whole(record->m_started), whole(record->m_won), whole(record->m_undos),
                        durationText(record->m_time), whole(record->m_maxCombo), whole(record->m_moved));
        else
            figures->setText(std::wstring());
    }

    if (!scroll)
        return;
    // The new buttons are laid out and updated before the scroll position is set; the second
    // update, again with no time passing, lets the panel take up that position.
    scroll->updateScrollbars();
    scroll->updateLayout();
    scroll->update(0.0);
    scroll->setScrollPosition(100000.0f, 100000.0f);
    scroll->update(0.0);
}

// Repeats the layout and scrolling of fillHighscoreList without rebuilding the entries. It looks
// the panel up by name and ignores both arguments.
void SolitaireGame2::layoutHighscoreScroll(GUIWindow&, Ostrel::GUIAnimationsGoal&) {
    auto* scroll =
        dynamic_cast<Ostrel::GUIScrollPanel*>(Ostrel::GUISystem::getInstance()->findWindow(L"STG_HIGHSCORE_SCROLL"));
    if (!scroll)
        return;
    scroll->updateLayout();
    scroll->update(0.0);
    scroll->setScrollPosition(100000.0f, 100000.0f);
    scroll->update(0.0);
    scroll->updateScrollbars();
}

void SolitaireGame2::fillStatisticsScreen() {
    GUILabel* label = bindWindow(L"ST_STATISTIKEN", kLabel);
    if (!label)
        return;
    const Statistik* record = StatistikSet::instance()->find(L"DEFAULT");
    if (!record) {
        label->setText(std::wstring());
        return;
    }
    // Whole seconds; hours are not limited to a day.
    const float time = record->m_time;
    // Negative or NaN times become 0, and large ones are capped at the greatest float below 2^32,
    // because casting anything beyond the uint32_t range is undefined. For example, 90061 seconds
    // show as 25 hours, 1 minute and 1 second.
    const uint32_t t = time > 0.0f ? (time < 4294967040.0f ? uint32_t(time) : 4294967040u) : 0u;
    // The twelve arguments are matched to the template by position, with hours, minutes and
    // seconds as three separate ones.
    formatLabel(label, travelText(double(record->m_mouseKm), currentNumberStyle()), whole(record->m_clicks),
                whole(record->m_doubleClicks), whole(record->m_failedDoubleClicks), whole(record->m_started),
                whole(record->m_won), whole(record->m_undos), whole(t / 3600u), whole((t / 60u) % 60u),
                whole(t % 60u), whole(record->m_maxCombo), whole(record->m_moved));
}

} // namespace Solitaire
