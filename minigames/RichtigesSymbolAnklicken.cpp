/*
 * Builds the symbol areas from XML, lays them out in a cloned window tree and judges the ticks
 * when OK is clicked. A tick travels from the tick box through its area's sigChecked to
 * onGebietChecked, which clears the other boxes of a shared group. OK compares each area's state
 * with its m_richtig flag and either reports the finish or signals a wrong answer and resets.
 * buildGUI must run before anything is shown, since it creates the windows and then calls reset to
 * exchange places and clear the ticks.
 */
#include "minigames/RichtigesSymbolAnklicken.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"
#include "minigames/MinispielZuordnen.h"

namespace Solitaire {

using Ostrel::GUIWindow;

Minispiel* makeRichtigesSymbol(Ostrel::XMLNode& entry) {
    return new RichtigesSymbolAnklicken(entry);
}

namespace {

// Gives null both when the attribute is missing and when no template has that name. A returned
// window is a fresh copy that the caller has to release.
GUIWindow* cloneTemplateOf(const Ostrel::XMLNode& entry, const wchar_t* key) {
    const Ostrel::XMLAttribute* a = entry.findAttribute(key);
    GUIWindow* templ = a ? Ostrel::GUISystem::getInstance()->findTemplate(a->getValue()) : nullptr;
    return templ ? cloneWindowTree(*templ) : nullptr;
}

} // namespace

RichtigesSymbolAnklicken::Gebiet::Gebiet(Ostrel::XMLNode& entry) : NamedObject(entry) {
    // The area works on its own clone, so playing it does not move the frame of the library's
    // animation. An unknown name leaves m_animation null.
    if (const auto* a = entry.findAttribute(L"ANIMATION"))
        if (Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(a->getValue()))
            m_animation = found->clone();
    m_gui = cloneTemplateOf(entry, L"GUI");
    if (m_gui)
        if (const Ostrel::XMLNode* rect = entry.findChild(L"GUIRECT"))
            m_gui->getGUIRect().load(*rect);
    // A template of another window class fails the cast. Its copy is then released at once,
    // because no member would remember it.
    if (GUIWindow* label = cloneTemplateOf(entry, L"GUI_LABEL")) {
        m_guiLabel = dynamic_cast<Ostrel::GUILabel*>(label);
        if (m_guiLabel && m_gui)
            m_gui->addChild(m_guiLabel, false, true);
        if (!m_guiLabel)
            label->release();
    }
    if (GUIWindow* box = cloneTemplateOf(entry, L"GUI_CHECK_BOX")) {
        m_guiCheckBox = dynamic_cast<Ostrel::GUICheckboxButton*>(box);
        if (m_guiCheckBox) {
            // The box is unticked before the handler is connected, so this first change cannot
            // reach the area while it is still being built.
            m_guiCheckBox->setChecked(false);
            m_guiCheckBox->sigCheckedChanged.connect(this, &Gebiet::onCheckboxChanged);
            if (m_gui)
                m_gui->addChild(m_guiCheckBox, false, true);
        } else {
            box->release();
        }
    }
    // Set only when the entry names a style, so that a label without one keeps the style of its
    // template.
    bool styled = false;
    if (const auto* a = entry.findAttribute(L"FONT")) {
        m_fontStyle = a->getValue();
        styled = true;
    }
    if (const auto* a = entry.findAttribute(L"GROUP"))
        m_group = a->asInt();
    // Read after FONT into the same member, so FONT_STYLE wins when an entry has both.
    if (const auto* a = entry.findAttribute(L"FONT_STYLE")) {
        m_fontStyle = a->getValue();
        styled = true;
    }
    if (const auto* a = entry.findAttribute(L"TEXT_ID"))
        m_textId = a->getValue();
    if (const auto* a = entry.findAttribute(L"RICHTIG"))
        m_richtig = a->asBool();
    // This concerns an area whose main window is itself a label, not the separate m_guiLabel.
    // Style slots 0 and 1 both get the same style, while the text id is set with or without a
    // style.
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(m_gui)) {
        if (styled) {
            label->setFontStyle(m_fontStyle, 0);
            label->setFontStyle(m_fontStyle, 1);
        }
        label->setTextId(m_textId);
    }
}

// The signal is disconnected first, so a box that something else still holds cannot call into a
// deleted area. The children are released before m_gui, and each pointer may be null.
RichtigesSymbolAnklicken::Gebiet::~Gebiet() {
    if (m_guiCheckBox) {
        m_guiCheckBox->sigCheckedChanged.disconnect(this);
        m_guiCheckBox->release();
    }
    if (m_guiLabel)
        m_guiLabel->release();
    if (m_gui)
        m_gui->release();
    if (m_animation)
        m_animation->release();
}

// Passes the area itself along with the tick, because the game needs its group mask to find the
// rivals.
void RichtigesSymbolAnklicken::Gebiet::onCheckboxChanged(Ostrel::GUICheckboxButton& box) {
    const bool ticked = box.isChecked();
    sigChecked.emit(*this, ticked);
}

// Returning m_richtig for an area without a box makes the comparison in onOk come out equal, so
// such an area can never spoil an answer.
bool RichtigesSymbolAnklicken::Gebiet::state() const {
    return m_guiCheckBox ? m_guiCheckBox->isChecked() : m_richtig;
}

// Areas are owned by raw pointer and released in the destructor. The first value of ANORDNUNG is
// the wanted column count; the attribute's mere presence switches on the grid, and with an empty
// list m_spalten stays -1.
RichtigesSymbolAnklicken::RichtigesSymbolAnklicken(Ostrel::XMLNode& entry) : Minispiel(entry, L"RICHTIGES_SYMBOL") {
    const uint32_t count = entry.countChildren(L"GEBIET");
    for (uint32_t i = 0; i < count; ++i) {
        Ostrel::XMLNode* child = entry.findChild(L"GEBIET", int32_t(i));
        if (!child)
            continue;
        auto* area = new Gebiet(*child);
        area->sigChecked.connect(this, &RichtigesSymbolAnklicken::onGebietChecked);
        m_gebiete.push_back(area);
    }
    if (Ostrel::XMLAttribute* a = entry.findAttribute(L"ANORDNUNG")) {
        Ostrel::XMLSplitList list = a->split();
        if (list.getCount() > 0)
            m_spalten = list.get(0)->asInt();
        m_hatAnordnung = true;
    }
}

RichtigesSymbolAnklicken::~RichtigesSymbolAnklicken() {
    for (Gebiet* area : m_gebiete)
        area->release();
}

// Builds the windows only if all four required templates exist and no window was made before, so a
// second call just resets the game. The foreground template is optional.
void RichtigesSymbolAnklicken::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* work = findOwnTemplate(L"_FENSTER_ARBEITS_FLAECHE");
    GUIWindow* tray = findOwnTemplate(L"_FENSTER_ABLAGE");
    GUIWindow* panel = findOwnTemplate(L"_FENSTER_ARBEIT");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    if (main && work && tray && panel && !m_window) {
        m_window = cloneWindowTree(*main);
        m_arbeitsFlaeche = cloneWindowTree(*work);
        m_ablage = cloneWindowTree(*tray);
        m_arbeit = cloneWindowTree(*panel);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        m_window->addChild(m_arbeitsFlaeche, true, true);
        m_arbeitsFlaeche->addChild(m_arbeit, true, true);
        m_arbeitsFlaeche->addChild(m_ablage, true, true);

        int32_t columns = 1, rows = 1;
        // m_spalten goes in as the wanted column count and afterwards holds the one really used,
        // which getSpalten then reports.
        zuordnenGrid(int32_t(m_gebiete.size()), m_spalten, columns, rows);
        m_spalten = columns;
        int32_t column = 0, row = 0;
        for (Gebiet* area : m_gebiete) {
            if (GUIWindow* w = area->m_gui) {
                if (m_hatAnordnung) {
                    Ostrel::GUIRect& r = w->getGUIRect();
                    // The size offset is minus twice the position offset, which leaves an equal
                    // margin on both sides: an offset of 4 makes the window 8 smaller than its
                    // cell. With 3 columns and 2 rows, the area at column 1, row 1 starts at (1/3,
                    // 1/2) and measures (1/3, 1/2) of the panel.
                    r.getSizeParams().m_off = r.getPosParams().m_off * -2.0f;
                    r.getSizeParams().m_rel = D3DXVECTOR2(1.0f / float(columns), 1.0f / float(rows));
                    r.getPosParams().m_rel = D3DXVECTOR2(float(column) / float(columns), float(row) / float(rows));
                }
                m_arbeit->addChild(w, false, true);
            }
            // The cell advances even for an area without a window, which leaves a hole in the
            // grid.
            if (++column >= columns) {
                column = 0;
                ++row;
            }
        }
        if (Ostrel::GUIButton* ok = findButtonTemplate(L"_OK")) {
            GUIWindow* copy = cloneWindowTree(*ok);
            copy->sigClicked.connect(this, &RichtigesSymbolAnklicken::onOk);
            buttonParent()->addChild(copy, true, true);
        }
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    reset();
    Minispiel::buildGUI();
}

// Exchanges the places of random pairs, 20 times per area, so 6 areas get 120 exchanges. Whole
// rectangles are swapped, so the set of places stays the same and only their occupants change.
// Without ANORDNUNG the places are left alone.
void RichtigesSymbolAnklicken::reset() {
    Minispiel::reset();
    const size_t n = m_gebiete.size();
    if (m_hatAnordnung && n >= 2) {
        for (size_t k = 0; k < 20 * n; ++k) {
            const size_t a = size_t(minispielRandom()) % n;
            size_t b = size_t(minispielRandom()) % n;
            // Draws again until the two differ. This would never end with a single area, hence the
            // test for n >= 2 above.
            while (b == a)
                b = size_t(minispielRandom()) % n;
            GUIWindow* wa = m_gebiete[a]->m_gui;
            GUIWindow* wb = m_gebiete[b]->m_gui;
            if (wa && wb)
                std::swap(wa->getGUIRect(), wb->getGUIRect());
        }
    }
    for (Gebiet* area : m_gebiete)
        if (area->m_guiCheckBox)
            area->m_guiCheckBox->setChecked(false);
    // The rectangles were changed directly, so the layout has to be worked out again from them.
    if (m_arbeitsFlaeche)
        m_arbeitsFlaeche->updateLayout();
}

// Copies the current animation frame into the label's background on each update. An area without a
// label still has its animation advanced, but nothing here displays it.
void RichtigesSymbolAnklicken::update(const double& dt) {
    for (Gebiet* area : m_gebiete) {
        if (!area->m_animation)
            continue;
        area->m_animation->update(dt);
        if (!area->m_guiLabel)
            continue;
        Ostrel::AnimationFrame& frame = area->m_animation->getCurrentFrame();
        Ostrel::DrawOptions& options = area->m_guiLabel->getDrawOptions();
        options.setTexBackground(frame.getTexture());
        options.m_backSource = frame.getRect();
        options.m_useBackSource = true;
    }
}

// Two areas exclude each other when their masks share a bit: groups 1 and 2 may both be ticked,
// while 3 clashes with either. The default of -1 has all bits set and clashes with every nonzero
// mask, and 0 clashes with none. Boxes cleared here may signal in turn; the early return on an
// untick stops that from going further.
void RichtigesSymbolAnklicken::onGebietChecked(Gebiet& area, const bool& ticked) {
    if (!ticked)
        return;
    for (Gebiet* other : m_gebiete)
        if (other != &area && (other->m_group & area.m_group) != 0 && other->m_guiCheckBox)
            other->m_guiCheckBox->setChecked(false);
}

void RichtigesSymbolAnklicken::onOk(GUIWindow&) {
    if (m_solved)
        return;
    MinispielManager* manager = MinispielManager::getInstance();
    // The first mismatch decides, whether a right area is unticked or a wrong one ticked. The
    // return is needed because reset has just changed the ticks being compared.
    for (Gebiet* area : m_gebiete)
        if (area->state() != area->m_richtig) {
            manager->wrongAnswer.emit(*this);
            reset();
            return;
        }
    // The share of the time that is left, for example 30 of 120 seconds gives 0.25. Without a time
    // limit it is 0, which also avoids dividing by zero.
    const float fraction = m_solutionTime > 0.0 ? float(m_timeLeft / m_solutionTime) : 0.0f;
    const bool skipped = false;
    manager->sigFinished.emit(*this, fraction, skipped);
    // Set after the signal, so handlers of sigFinished still see m_solved as false.
    m_solved = true;
    m_reported = true;
}

} // namespace Solitaire
