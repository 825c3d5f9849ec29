/*
 * Runs a sorting puzzle: the player drags items onto areas and an OK button checks the result. The
 * constructor reads areas before items, because items look up their target areas by name; buildGUI
 * then clones the window templates, ties each item to its window and calls reset, which scatters
 * the items. Press and drop update the item's reference to its current area; its window stays a
 * child of its tray. onOk recounts from those references, makes wrong places blink and reports
 * through the manager. With targetDrop, entries carry a second, found look and the check settings
 * go unread.
 */
#include "minigames/MinispielZuordnen.h"


#include "core/Logger.h"
#include "core/Utilities.h"
#include "core/data/XMLNode.h"
#include "engine/OstrelEngine.h"
#include "engine/ScreenChanges.h"
#include "engine/UserGlobals.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUIAnimationsGoal.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "gui/controls/GUILabel.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <algorithm>
#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

namespace {

// The item window's slot for its item.
constexpr uint32_t kItemSlot = 10;

// The caller owns the clone and releases it in its destructor. A missing attribute or an unknown
// animation name gives null, which the users of the animation accept.
Ostrel::Texture2DAnimation* cloneAnimation(const Ostrel::XMLNode& entry, const wchar_t* key = L"ANIMATION") {
    const Ostrel::XMLAttribute* a = entry.findAttribute(key);
    if (!a)
        return nullptr;
    Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(a->getValue());
    return found ? found->clone() : nullptr;
}

// Cloning keeps the shared template untouched, so several areas or items can name the same one and
// still have their own rectangle and handlers.
GUIWindow* cloneNamedTemplate(const Ostrel::XMLNode& entry) {
    const Ostrel::XMLAttribute* a = entry.findAttribute(L"GUI");
    if (!a)
        return nullptr;
    GUIWindow* templ = Ostrel::GUISystem::getInstance()->findTemplate(a->getValue());
    return templ ? cloneWindowTree(*templ) : nullptr;
}

// An animated label shows the animation's frame as its background.
void showAnimationOn(GUIWindow* window, Ostrel::Texture2DAnimation* animation, const double& dt, bool stretch) {
    if (!animation)
        return;
    // The animation advances even when the window is no label; only the copying of its frame into
    // the draw options depends on the label type.
    animation->update(dt);
    if (!dynamic_cast<Ostrel::GUILabel*>(window))
        return;
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    Ostrel::DrawOptions& options = window->getDrawOptions();
    options.setTexBackground(frame.getTexture());
    options.m_backSource = frame.getRect();
    options.m_useBackSource = true;
    if (stretch)
        options.setBackDrawType(Ostrel::SDP_STRETCH, Ostrel::SDP_STRETCH);
}

// Without the child node the result is a default rectangle, not an error.
Ostrel::GUIRect readRect(const Ostrel::XMLNode& entry, const wchar_t* key) {
    Ostrel::GUIRect rect;
    if (const Ostrel::XMLNode* node = entry.findChild(key))
        rect.load(*node);
    return rect;
}

// The target drop's looks: the background animation and the rectangle.
void showLook(GUIWindow* window, Ostrel::Texture2DAnimation* animation, const Ostrel::GUIRect& rect) {
    if (!window)
        return;
    window->getDrawOptions().setAniBackground(animation);
    window->getGUIRect() = rect;
    window->updateLayout();
}

// Takes the pointer by reference so that the member itself becomes null and a second call does
// nothing.
void dropReference(MinispielZuordnen::Gebiet*& gebiet) {
    if (gebiet)
        gebiet->release();
    gebiet = nullptr;
}

} // namespace

Minispiel* makeZuordnen(Ostrel::XMLNode& entry) {
    return new MinispielZuordnen(entry);
}

// Example: 7 areas and no columns given: the root 2.65 plus 0.5 cuts to 3 columns, and (7 + 2) / 3
// gives 3 rows. With no areas both results are held at 1, so callers can divide by them.
void zuordnenGrid(int32_t areas, int32_t givenColumns, int32_t& columns, int32_t& rows) {
    // No columns given (or a nonsense count): as square as the areas allow.
    columns = givenColumns > 0 ? givenColumns : std::max(1, int32_t(std::sqrt(float(areas)) + 0.5f));
    // Enough rows for every area; rounding to the nearest would lay the last
    // areas outside the work window.
    rows = std::max(1, (areas + columns - 1) / columns);
}

// --- areas -------------------------------------------------------------------

MinispielZuordnen::Gebiet::Gebiet(Ostrel::XMLNode& entry, bool targetDrop) : NamedObject(entry) {
    m_guiRect = readRect(entry, L"GUIRECT");
    m_animation = cloneAnimation(entry);
    if (targetDrop) {
        m_guiRectFound = readRect(entry, L"GUIRECT_FOUND");
        m_animationFound = cloneAnimation(entry, L"ANIMATION_FOUND");
    }
    m_gui = cloneNamedTemplate(entry);
    if (m_gui) {
        // The entry's rectangle replaces the template's own, also when the entry has no GUIRECT
        // and the rectangle is the default one.
        m_gui->getGUIRect() = m_guiRect;
        if (!targetDrop)
            m_gui->sigDrawn.connect(this, &Gebiet::onDrawn);
    }
    buildWarningCurve(m_blinkFarbe);
    if (targetDrop)
        return;
    bool styled = false;
    if (const auto* a = entry.findAttribute(L"FONT")) {
        m_fontStyle = a->getValue();
        styled = true;
    }
    // Read after FONT and into the same member, so FONT_STYLE wins when an area has both. With
    // neither, the label keeps the styles of its template.
    if (const auto* a = entry.findAttribute(L"FONT_STYLE")) {
        m_fontStyle = a->getValue();
        styled = true;
    }
    if (const auto* a = entry.findAttribute(L"TEXT_ID"))
        m_textId = a->getValue();
    // The least number of items onOk accepts in this area; the upper limit is counted there from
    // the items' targets.
    if (const auto* a = entry.findAttribute(L"MIN_GEGENSTAND_ANZ"))
        m_minGegenstandAnz = a->asInt();
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(m_gui)) {
        label->setTextId(m_textId);
        if (styled) {
            label->setFontStyle(m_fontStyle, 0);
            label->setFontStyle(m_fontStyle, 1);
        }
    }
}

// The window may live on if something else still holds a reference, so the draw handler is cut
// before the area gives up its own.
MinispielZuordnen::Gebiet::~Gebiet() {
    if (m_gui) {
        m_gui->sigDrawn.disconnect(this);
        m_gui->release();
    }
    if (m_animation)
        m_animation->release();
    if (m_animationFound)
        m_animationFound->release();
}

// Switches between the two looks read in the targetDrop case; showLook copes with an area that has
// no window.
void MinispielZuordnen::Gebiet::setFound(const bool& found) {
    showLook(m_gui, found ? m_animationFound : m_animation, found ? m_guiRectFound : m_guiRect);
}

void MinispielZuordnen::Gebiet::update(const double& dt) {
    showAnimationOn(m_gui, m_animation, dt, false);
    // The step that ends the time still reports a change, so one more draw follows without the
    // frame. Example: 0.010 s left and a frame of 0.016 s leave -0.006, which counts as finished.
    if (m_blinkZeit > 0.0f) {
        m_blinkZeit -= float(dt);
        // The blinking frame fades and goes: a screen at rest must be drawn again for it.
        Ostrel::noteScreenChange();
    }
}

void MinispielZuordnen::Gebiet::onDrawn(GUIWindow& window, const bool& drawn) {
    if (drawn && m_blinkZeit > 0.0f)
        drawWarningFrame(window, m_blinkFarbe, m_blinkZeit, m_blinkDauer);
}

// --- items -------------------------------------------------------------------

MinispielZuordnen::Gegenstand::Gegenstand(Ostrel::XMLNode& entry, MinispielZuordnen& spiel, bool targetDrop)
    : NamedObject(entry), m_spiel(&spiel) {
    // The game's area list must already be complete here: the targets below are resolved at once
    // through findGebiet, and a name that is not found then is dropped for good.
    buildWarningCurve(m_blinkFarbe);
    if (targetDrop) {
        m_guiRect = readRect(entry, L"GUIRECT");
        m_guiRectFound = readRect(entry, L"GUIRECT_FOUND");
        m_animation = cloneAnimation(entry);
        m_animationFound = cloneAnimation(entry, L"ANIMATION_FOUND");
        m_gui = cloneNamedTemplate(entry);
        if (const auto* a = entry.findAttribute(L"ZIEL_GEBIET"))
            if (Gebiet* g = m_spiel->findGebiet(a->getValue())) {
                // Each stored target holds one reference, which the destructor gives back.
                g->addRef();
                m_zielGebiete.push_back(g);
            }
        return;
    }
    m_animation = cloneAnimation(entry);
    m_gui = cloneNamedTemplate(entry);
    if (m_gui)
        m_gui->sigDrawn.connect(this, &Gegenstand::onDrawn);
    // Unknown names are passed over silently. An area named twice is stored twice with two
    // references; this does not upset the counts in onOk, since isZielGebiet only asks whether the
    // area is in the list.
    auto addTarget = [this](const std::wstring& name) {
        if (Gebiet* g = m_spiel->findGebiet(name)) {
            g->addRef();
            m_zielGebiete.push_back(g);
        }
    };
    if (const auto* a = entry.findAttribute(L"ZIEL_GEBIET"))
        addTarget(a->getValue());
    bool hasFont = false, hasStyle = false;
    if (const auto* a = entry.findAttribute(L"FONT")) {
        m_font = a->getValue();
        hasFont = true;
    }
    if (const auto* a = entry.findAttribute(L"FONT_STYLE")) {
        m_fontStyle = a->getValue();
        hasStyle = true;
    }
    if (const auto* a = entry.findAttribute(L"TEXT_ID"))
        m_textId = a->getValue();
    // The item's share in the SUMME_VON totals that onOk compares.
    if (const auto* a = entry.findAttribute(L"WERT"))
        m_wert = a->asInt();
    // Further targets beside ZIEL_GEBIET: every property's value is tried as an area name,
    // whatever the property is called. An item with several targets is right in any one of them.
    for (const Ostrel::XMLProperty* item : entry.getProperties())
        addTarget(item->getValue());
    if (auto* label = dynamic_cast<Ostrel::GUILabel*>(m_gui)) {
        label->setTextId(m_textId);
        // Unlike for an area, FONT and FONT_STYLE are separate settings here, and each touches the
        // label only when it was given.
        if (hasStyle) {
            label->setFontStyle(m_fontStyle, 0);
            label->setFontStyle(m_fontStyle, 1);
        }
        if (hasFont)
            label->setFont(m_font);
    }
}

MinispielZuordnen::Gegenstand::~Gegenstand() {
    // Gives back the reference to the area the item lies in; the references in the target list are
    // separate and follow below.
    leaveGebiet();
    for (Gebiet* g : m_zielGebiete)
        g->release();
    if (m_animation)
        m_animation->release();
    if (m_animationFound)
        m_animationFound->release();
    if (m_gui) {
        m_gui->sigDrawn.disconnect(this);
        // The window can outlive the item, and its move and mouse signals lead to the game, not to
        // the item. Emptying the slot makes itemOf give null there instead of a pointer to a
        // deleted item.
        static_cast<Ostrel::NamedObject*>(m_gui)->setUserData(nullptr, kItemSlot);
        m_gui->release();
    }
}

void MinispielZuordnen::Gegenstand::leaveGebiet() {
    dropReference(m_gebiet);
}

// The new reference is taken before the old one is dropped, so setting the same area again cannot
// delete it in between. Null just clears the area.
void MinispielZuordnen::Gegenstand::setGebiet(Gebiet* gebiet) {
    if (gebiet)
        gebiet->addRef();
    dropReference(m_gebiet);
    m_gebiet = gebiet;
}

// A found item is disabled, so it no longer takes input. The change of parent comes before
// sendToBack, because the item has to go behind the children of its new parent.
void MinispielZuordnen::Gegenstand::setFound(const bool& found, GUIWindow* parent) {
    if (!m_gui)
        return;
    m_gui->getDrawOptions().setAniBackground(found ? m_animationFound : m_animation);
    m_gui->getGUIRect() = found ? m_guiRectFound : m_guiRect;
    m_gui->getOptions().m_enabled = !found;
    m_gui->updateLayout();
    if (parent && m_gui->getParent() != parent)
        parent->addChild(m_gui, false, true);
    if (found)
        m_gui->sendToBack();
}

// Null gives false, so an item lying in no area counts as wrongly placed in onOk.
bool MinispielZuordnen::Gegenstand::isZielGebiet(const Gebiet* gebiet) const {
    return gebiet && std::find(m_zielGebiete.begin(), m_zielGebiete.end(), gebiet) != m_zielGebiete.end();
}

void MinispielZuordnen::Gegenstand::update(const double& dt) {
    // Items stretch the frame over their window, while areas leave the draw type as it is.
    showAnimationOn(m_gui, m_animation, dt, true);
    if (m_blinkZeit > 0.0f) {
        m_blinkZeit -= float(dt);
        // The blinking frame fades and goes: a screen at rest must be drawn again for it.
        Ostrel::noteScreenChange();
    }
}

void MinispielZuordnen::Gegenstand::onDrawn(GUIWindow& window, const bool& drawn) {
    if (drawn && m_blinkZeit > 0.0f)
        drawWarningFrame(window, m_blinkFarbe, m_blinkZeit, m_blinkDauer);
}

// --- the game ----------------------------------------------------------------

MinispielZuordnen::MinispielZuordnen(Ostrel::XMLNode& entry) : MinispielZuordnen(entry, L"ZUORDNEN", false) {}

MinispielZuordnen::MinispielZuordnen(Ostrel::XMLNode& entry, const std::wstring& windowWord, bool targetDrop)
    : Minispiel(entry, windowWord) {
    // Two passes over the children, so the order of GEBIET and GEGENSTAND entries in the
    // definitions does not matter: all areas exist before the first item looks one up.
    for (Ostrel::XMLNode* child : entry.getChildren())
        if (child->getName() == L"GEBIET")
            m_gebiete.push_back(new Gebiet(*child, targetDrop));
    for (Ostrel::XMLNode* child : entry.getChildren())
        if (child->getName() == L"GEGENSTAND")
            m_gegenstaende.push_back(new Gegenstand(*child, *this, targetDrop));
    if (targetDrop)
        return;
    // The attribute's presence switches on the grid placing in buildGUI, and its first value is
    // the column count. Zero or less lets zuordnenGrid choose the columns.
    if (Ostrel::XMLAttribute* a = entry.findAttribute(L"ANORDNUNG")) {
        m_hatAnordnung = true;
        Ostrel::XMLSplitList list = a->split();
        if (list.getCount() > 0)
            m_spalten = list.get(0)->asInt();
    }
    // When false, onOk skips the tests of places and item counts, and the sum groups alone decide.
    if (const auto* a = entry.findAttribute(L"CHECK_PLACES"))
        m_checkPlaces = a->asBool();
    for (Ostrel::XMLNode* child : entry.getChildren()) {
        if (child->getName() != L"SUMME_VON")
            continue;
        // The group holds plain pointers without references; they stay valid because m_gebiete
        // keeps its areas until the game is destroyed.
        std::vector<Gebiet*> group;
        for (const Ostrel::XMLProperty* item : child->getProperties())
            if (Gebiet* g = findGebiet(item->getValue()))
                group.push_back(g);
        // m_summeVon and m_summe run in parallel, so both get an entry per node, even for a group
        // with no known area. A missing SUMME means 0.
        m_summeVon.push_back(group);
        const auto* sum = child->findAttribute(L"SUMME");
        m_summe.push_back(sum ? sum->asInt() : 0);
    }
}

// Drops the lists' references. Items still hold references to their areas, so an area goes when
// its last holder lets go.
MinispielZuordnen::~MinispielZuordnen() {
    for (Gegenstand* item : m_gegenstaende)
        item->release();
    for (Gebiet* area : m_gebiete)
        area->release();
}

// The first match wins, so of two areas sharing a name the later one cannot be reached as a
// target.
MinispielZuordnen::Gebiet* MinispielZuordnen::findGebiet(const std::wstring& name) const {
    for (Gebiet* g : m_gebiete)
        if (g->getName() == name)
            return g;
    return nullptr;
}

// Reads back the item that buildGUI put into the window's slot. The slot is untyped, so nothing
// but a Gegenstand may be stored under this number.
MinispielZuordnen::Gegenstand* MinispielZuordnen::itemOf(GUIWindow& window) {
    return static_cast<Gegenstand*>(static_cast<Ostrel::NamedObject&>(window).getUserData(kItemSlot));
}

void MinispielZuordnen::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* work = findOwnTemplate(L"_FENSTER_ARBEITS_FLAECHE");
    GUIWindow* foreground = findOwnTemplate(L"_VG");
    GUIWindow* panel = findOwnTemplate(L"_FENSTER_ARBEIT");
    std::vector<GUIWindow*> trays;
    if (GUIWindow* first = findOwnTemplate(L"_FENSTER_ABLAGE"))
        trays.push_back(first);
    // Trays are numbered from 2 without gaps: with _2 and _4 but no _3, the search ends at 3 and
    // _4 is not used.
    for (int n = 2;; ++n) {
        GUIWindow* tray = findOwnTemplate(L"_FENSTER_ABLAGE_" + std::to_wstring(n));
        if (!tray)
            break;
        trays.push_back(tray);
    }
    // The foreground is optional, the others are not. The test for m_window keeps a second call
    // from building everything twice; reset and the base class's part below run in either case.
    if (main && work && panel && !trays.empty() && !m_window) {
        m_window = cloneWindowTree(*main);
        m_foregroundWindow = foreground ? cloneWindowTree(*foreground) : nullptr;
        m_arbeitsFlaeche = cloneWindowTree(*work);
        m_arbeitsFlaeche->sigLayoutUpdated.connect(this, &MinispielZuordnen::onArbeitsFlaecheLayout);
        m_window->sigGoalStarted.connect(this, &MinispielZuordnen::onFensterGoalStarted);
        m_arbeit = cloneWindowTree(*panel);
        m_window->addChild(m_arbeitsFlaeche, true, true);
        m_arbeitsFlaeche->addChild(m_arbeit, true, true);
        for (GUIWindow* tray : trays) {
            GUIWindow* copy = cloneWindowTree(*tray);
            m_arbeitsFlaeche->addChild(copy, true, true);
            m_ablagen.push_back(copy);
        }

        int32_t columns = 1;
        zuordnenGrid(int32_t(m_gebiete.size()), m_spalten, columns, m_zeilen);
        // From here on m_spalten holds the count really used, at least 1, which the divisions
        // below rely on.
        m_spalten = columns;
        int32_t column = 0, row = 0;
        for (Gebiet* area : m_gebiete) {
            if (GUIWindow* w = area->m_gui) {
                if (m_hatAnordnung && placesOnGrid()) {
                    Ostrel::GUIRect& r = w->getGUIRect();
                    // A position offset becomes a margin on both sides of the cell.
                    r.getSizeParams().m_off = r.getPosParams().m_off * -2.0f;
                    // Example: 5 areas in 3 columns give 2 rows; the fifth is in column 1, row 1,
                    // so it starts at (1/3, 1/2) and is 1/3 by 1/2 of the panel in size.
                    r.getSizeParams().m_rel = D3DXVECTOR2(1.0f / float(m_spalten), 1.0f / float(m_zeilen));
                    r.getPosParams().m_rel = D3DXVECTOR2(float(column) / float(m_spalten),
                                                         float(row) / float(m_zeilen));
                }
                m_arbeit->addChild(w, false, true);
            }
            // Cells are filled row by row, and an area without a window still uses up its cell, so
            // the others keep their places.
            if (++column >= m_spalten) {
                column = 0;
                ++row;
            }
        }

        for (Gegenstand* item : m_gegenstaende) {
            GUIWindow* w = item->m_gui;
            if (!w)
                continue;
            Ostrel::GUIRect& r = w->getGUIRect();
            r.getPosParams().m_off = D3DXVECTOR2(0.0f, 0.0f);
            r.getPosParams().m_rel = D3DXVECTOR2(0.0f, 0.0f);
            // Must be set before the player can touch the window, since the three handlers below
            // find their item through this slot.
            static_cast<Ostrel::NamedObject*>(w)->setUserData(item, kItemSlot);
            w->sigMoved.connect(this, &MinispielZuordnen::onGegenstandMoved);
            w->sigLeftDown.connect(this, &MinispielZuordnen::onGegenstandPressed);
            w->sigLeftUp.connect(this, &MinispielZuordnen::onGegenstandDropped);
            // The list has at least one tray, as tested above, so the remainder is a valid index.
            // Example: a draw of 32767 with 3 trays gives index 1.
            m_ablagen[size_t(minispielRandom()) % m_ablagen.size()]->addChild(w, false, true);
        }

        // A null ending means a game without an OK button.
        if (okEnding()) {
            if (Ostrel::GUIButton* ok = findButtonTemplate(okEnding())) {
                GUIWindow* copy = cloneWindowTree(*ok);
                copy->sigClicked.connect(this, &MinispielZuordnen::onOk);
                buttonParent()->addChild(copy, true, true);
            }
        }
        addCancelAndHelpButtons();
        if (m_foregroundWindow)
            m_window->addChild(m_foregroundWindow, true, true);
    }
    // Comes after the items have joined their trays, because reset places them relative to their
    // parent.
    reset();
    Minispiel::buildGUI();
}

void MinispielZuordnen::reset() {
    Minispiel::reset();
    for (Gegenstand* item : m_gegenstaende) {
        item->leaveGebiet();
        if (GUIWindow* w = item->m_gui) {
            Ostrel::GUIRect& r = w->getGUIRect();
            const double width = r.getSizeParams().m_rel.x;
            const double height = r.getSizeParams().m_rel.y;
            // Drawn into two variables because the order in which call arguments are evaluated is
            // not fixed; this way a given seed yields the same layout.
            const double r1 = minispielRandomUnit();
            const double r2 = minispielRandomUnit();
            r.getPosParams().m_off = D3DXVECTOR2(0.0f, 0.0f);
            // Runs from the far edge at draw 0 to the near edge at draw 1, so an item with a
            // relative size up to 1 starts within its tray. Example: width 0.2 and r1 = 0.25 give
            // 0.8 - 0.2 = 0.6.
            r.getPosParams().m_rel = D3DXVECTOR2(float((1.0 - width) + r1 * (0.0 - (1.0 - width))),
                                                 float((1.0 - height) + r2 * (0.0 - (1.0 - height))));
            w->updateLayout();
        }
        item->m_blinkZeit = 0.0f;
    }
    for (Gebiet* area : m_gebiete)
        area->m_blinkZeit = 0.0f;
}

void MinispielZuordnen::update(const double& dt) {
    for (Gebiet* area : m_gebiete)
        area->update(dt);
    for (Gegenstand* item : m_gegenstaende)
        item->update(dt);
}

// Picks the area that the item covers most. The list is walked from its end and only a larger
// overlap replaces the choice, so on a tie the later area wins. Example: a 40 by 40 item with 30
// units of its width on one area and 10 on another gives 1200 against 400. Null means it touches
// none.
MinispielZuordnen::Gebiet* MinispielZuordnen::chooseGebiet(const GUIWindow& item) const {
    Gebiet* chosen = nullptr;
    float best = -1.0f;
    const FRECT a = item.getRect();
    for (auto it = m_gebiete.rbegin(); it != m_gebiete.rend(); ++it) {
        if (!(*it)->m_gui)
            continue;
        FRECT overlap;
        if (!Ostrel::intersectRects(overlap, a, (*it)->m_gui->getRect()))
            continue;
        const float size = (overlap.bottom - overlap.top) * (overlap.right - overlap.left);
        if (size > best) {
            best = size;
            chosen = *it;
        }
    }
    return chosen;
}

// Shifts the item's offset by what sticks out over the work area. Example: the area begins at 100
// and the item at 90, so dx is 10. An item already inside is neither changed nor laid out again.
void MinispielZuordnen::keepInside(GUIWindow& item) const {
    if (!m_arbeitsFlaeche)
        return;
    const FRECT a = m_arbeitsFlaeche->getRect();
    const FRECT w = item.getRect();
    float dx = 0.0f, dy = 0.0f;
    if (a.left > w.left)
        dx = a.left - w.left;
    if (a.top > w.top)
        dy = a.top - w.top;
    if (w.right > a.right)
        dx += a.right - w.right;
    if (w.bottom > a.bottom)
        dy += a.bottom - w.bottom;
    if (dx != 0.0f || dy != 0.0f) {
        item.getGUIRect().getPosParams().m_off += D3DXVECTOR2(dx, dy);
        item.updateLayout();
    }
}

// Moves a dropped item aside when it would hide another in the same area. Example: a 60 by 30 item
// measures 1800, so an overlap above 600 is too much. A neighbour 10 further right overlaps 50 *
// 30 = 1500; the first place tried, 30 left and 15 up, leaves 20 * 15 = 300 and is free.
void MinispielZuordnen::makeRoom(Gegenstand& item, Gebiet& area) {
    GUIWindow* w = item.m_gui;
    if (!w || !area.m_gui)
        return;
    auto overlap = [](const FRECT& a, const FRECT& b) {
        const float x = std::min(a.right, b.right) - std::max(a.left, b.left);
        const float y = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
        return x > 0.0f && y > 0.0f ? x * y : 0.0f;
    };
    const FRECT dropped = w->getRect();
    const float size = (dropped.right - dropped.left) * (dropped.bottom - dropped.top);
    // Written as a negation so that a size that is not a number also ends here.
    if (!(size > 0.0f))
        return;
    auto free = [&](const FRECT& r) {
        for (Gegenstand* other : m_gegenstaende)
            if (other != &item && other->m_gebiet == &area && other->m_gui &&
                overlap(r, other->m_gui->getRect()) > size / 3.0f)
                return false;
        return true;
    };
    if (free(dropped))
        return;
    // Places round the drop in rings of half the item's size, nearest first;
    // one that keeps the item on the same area and inside the work area.
    const float stepX = (dropped.right - dropped.left) * 0.5f, stepY = (dropped.bottom - dropped.top) * 0.5f;
    const FRECT work = m_arbeitsFlaeche ? m_arbeitsFlaeche->getRect() : area.m_gui->getRect();
    // Four rings reach two item sizes away, 80 places in all. If none fits, the item stays where
    // it was dropped.
    for (int ring = 1; ring <= 4; ++ring)
        for (int j = -ring; j <= ring; ++j)
            for (int i = -ring; i <= ring; ++i) {
                // Skips the inner places, which the smaller rings have already tried.
                if (std::max(std::abs(i), std::abs(j)) != ring)
                    continue;
                const D3DXVECTOR2 d(float(i) * stepX, float(j) * stepY);
                const FRECT r(dropped.left + d.x, dropped.top + d.y, dropped.right + d.x, dropped.bottom + d.y);
                if (r.left < work.left || r.top < work.top || r.right > work.right || r.bottom > work.bottom ||
                    !free(r))
                    continue;
                w->getGUIRect().getPosParams().m_off += d;
                w->updateLayout();
                // chooseGebiet reads the window's real rectangle, so the window has to be moved
                // first; if another area would now win, the move is taken back.
                if (chooseGebiet(*w) == &area)
                    return;
                w->getGUIRect().getPosParams().m_off -= d;
                w->updateLayout();
            }
}

void MinispielZuordnen::onGegenstandMoved(GUIWindow& window) {
    if (itemOf(window))
        keepInside(window);
}

void MinispielZuordnen::onArbeitsFlaecheLayout(GUIWindow& window) {
    const FRECT r = window.getRect();
    // At zero size every item would count as outside and be pushed to an edge, losing its place,
    // so such a layout is passed over.
    if (r.right - r.left == 0.0f || r.bottom - r.top == 0.0f)
        return;
    for (Gegenstand* item : m_gegenstaende)
        if (item->m_gui)
            keepInside(*item->m_gui);
}

void MinispielZuordnen::onFensterGoalStarted(GUIWindow& window, Ostrel::GUIAnimationsGoal& goal) {
    GUIWindow* parent = window.getParent();
    if (!parent)
        return;
    FRECT r;
    // The goal's rectangle serves only to recognise a move to zero size; the items are then held
    // inside the work area's present rectangle, not the goal's.
    goal.m_rect.resolveRect(r, parent->getRect());
    if (r.right - r.left == 0.0f || r.bottom - r.top == 0.0f)
        return;
    for (Gegenstand* item : m_gegenstaende)
        if (item->m_gui)
            keepInside(*item->m_gui);
}

// The item leaves its area as soon as it is picked up, so it no longer counts there while being
// dragged.
void MinispielZuordnen::onGegenstandPressed(GUIWindow& window, const bool&) {
    if (Gegenstand* item = itemOf(window))
        item->leaveGebiet();
}

void MinispielZuordnen::onGegenstandDropped(GUIWindow& window, const bool&) {
    Gegenstand* item = itemOf(window);
    if (!item)
        return;
    // Repeated here so that an item dropped on no area ends without one, even if no press came
    // before.
    item->leaveGebiet();
    Gebiet* area = chooseGebiet(window);
    if (!area)
        return;
    // May shift the window, but only to a place where this same area is still the choice, so area
    // stays right for the next line.
    makeRoom(*item, *area);
    item->setGebiet(area);
    MinispielManager* manager = MinispielManager::getInstance();
    // Sent for a drop on any area; moveMade follows only when the area is one of the item's
    // targets.
    manager->correctStep.emit(*this);
    if (item->isZielGebiet(area))
        manager->moveMade.emit(*this);
}

void MinispielZuordnen::onOk(GUIWindow&) {
    // Once solved, further clicks must not report the end a second time.
    if (m_solved)
        return;
    bool right = true;
    int32_t used = 0;
    for (Gebiet* area : m_gebiete) {
        area->m_anzahl = 0;
        area->m_gegenstaende.clear();
        // Counts how many items accept this area; an item with two targets counts in both, so this
        // is an upper limit and not an exact number.
        area->m_sollAnzahl = 0;
        for (Gegenstand* item : m_gegenstaende)
            if (item->isZielGebiet(area))
                ++area->m_sollAnzahl;
        if (area->m_sollAnzahl > 0)
            ++used;
    }
    for (Gegenstand* item : m_gegenstaende) {
        const bool placed = item->isZielGebiet(item->m_gebiet);
        if (m_checkPlaces) {
            item->m_blinkZeit = placed ? 0.0f : item->m_blinkDauer;
            right = right && placed;
        }
    }
    int32_t covered = 0;
    // Needs the lists emptied in the first loop, and must be finished before the sums below, which
    // read the lists it fills.
    for (Gebiet* area : m_gebiete) {
        for (Gegenstand* item : m_gegenstaende)
            if (item->m_gebiet == area) {
                area->m_gegenstaende.push_back(item);
                ++area->m_anzahl;
            }
        if (area->m_anzahl > 0)
            ++covered;
        const bool fits = area->m_anzahl >= area->m_minGegenstandAnz && area->m_anzahl <= area->m_sollAnzahl;
        if (m_checkPlaces) {
            right = right && fits;
            area->m_blinkZeit = fits ? 0.0f : area->m_blinkDauer;
        }
    }
    bool sums = true;
    for (size_t j = 0; j < m_summeVon.size(); ++j) {
        int32_t sum = 0;
        for (Gebiet* area : m_summeVon[j])
            for (Gegenstand* item : area->m_gegenstaende)
                sum += item->m_wert;
        if (sum != m_summe[j]) {
            sums = false;
            // Set after the loop above, which would otherwise clear it for areas whose item count
            // is right. Example: SUMME 10 with values 3 and 4 in one area and 2 in the other makes
            // 9, so both blink.
            for (Gebiet* area : m_summeVon[j])
                area->m_blinkZeit = area->m_blinkDauer;
        }
    }
    // Every area that is a target must hold something. Example: one item accepts only X, another X
    // or Y; with both in X the counts fit if Y has a minimum of 0, but 1 area is covered out of 2
    // used.
    if (m_checkPlaces)
        right = right && covered == used;
    right = right && sums;
    // Set before the signals go out, so their handlers already see the result. After a wrong
    // answer m_solved stays false and the player can try again.
    m_solved = right;
    m_reported = right;
    MinispielManager* manager = MinispielManager::getInstance();
    if (!right) {
        manager->wrongAnswer.emit(*this);
        return;
    }
    // Example: 30 s left of 120 gives 0.25. A game without a time limit reports 0, which also
    // avoids dividing by zero.
    const float fraction = m_solutionTime > 0.0 ? float(m_timeLeft / m_solutionTime) : 0.0f;
    const bool skipped = false;
    manager->sigFinished.emit(*this, fraction, skipped);
}

} // namespace Solitaire
