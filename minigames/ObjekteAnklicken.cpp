/*
 * Runs a search game in passes: each pass clears the field, picks a random target kind and
 * scatters it among forms of other kinds. m_formArten holds one template per FORM entry, while
 * m_formen holds the placed forms with their own animation clones. Clicks and drawing both go
 * through getFormTransform(), so a form is hit where it is seen. A click on the target starts the
 * next pass, until the set number is reached and the game is marked solved.
 */
#include "minigames/ObjekteAnklicken.h"

#include "core/data/XMLNode.h"
#include "graphics2d/AnimationFrame.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Shapes.h"
#include "graphics2d/Texture2DAnimation.h"
#include "gui/GUISprite.h"
#include "gui/GUIWindow.h"
#include "gui/controls/GUIButton.h"
#include "minigames/MausMinispiel.h"
#include "minigames/MinispielField.h"
#include "minigames/MinispielKinds.h"
#include "minigames/MinispielManager.h"
#include "minigames/MinispielRandom.h"

#include <cmath>

namespace Solitaire {

using Ostrel::GUIWindow;

Minispiel* makeObjekteAnklicken(Ostrel::XMLNode& entry) {
    return new ObjekteAnklicken(entry);
}

namespace {

// A pair value: the first item sets both bounds, a second the greatest.
template <class T, class Read> void readPair(Ostrel::XMLNode& entry, const wchar_t* key, T& low, T& high, Read read) {
    // A missing attribute leaves the member defaults in place. One item 0.2 gives the range 0.2 to
    // 0.2; two items 0.1 and 0.3 give 0.1 to 0.3.
    Ostrel::XMLAttribute* a = entry.findAttribute(key);
    if (!a)
        return;
    Ostrel::XMLSplitList list = a->split();
    if (list.getCount() > 0)
        low = high = read(*list.get(0));
    if (list.getCount() > 1)
        high = read(*list.get(1));
}

void drawFrame(Ostrel::Texture2DAnimation* animation, const Ostrel::SpriteTransform& placement, uint32_t colour) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!animation || !sprite)
        return;
    Ostrel::AnimationFrame& frame = animation->getCurrentFrame();
    if (!frame.getTexture())
        return;
    const RECT source = frame.getRect();
    sprite->DrawTiled(frame.getTexture(), &source, &placement, Ostrel::SDP_STRETCH, Ostrel::SDP_STRETCH, colour);
}

} // namespace

ObjekteAnklicken::Form::~Form() {
    if (m_animation)
        m_animation->release();
}

bool ObjekteAnklicken::Form::contains(const D3DXVECTOR2& point) const {
    // Tests the turned rectangle of the form, not the pixels of its picture. A form without an
    // animation is never hit.
    return m_owner && m_animation && m_owner->getFormTransform(*this).toQuad().contains(point);
}

void ObjekteAnklicken::Form::draw(uint32_t colour) const {
    if (m_owner)
        drawFrame(m_animation, m_owner->getFormTransform(*this), colour);
}

ObjekteAnklicken::ObjekteAnklicken(Ostrel::XMLNode& entry) : Minispiel(entry, L"OBJEKT_ANKLICKEN") {
    const uint32_t count = entry.countChildren(L"FORM");
    for (uint32_t i = 0; i < count; ++i) {
        const Ostrel::XMLNode* child = entry.findChild(L"FORM", int32_t(i));
        // The kind is kept even when its animation is not found, so indexes into m_formArten keep
        // matching the order of the FORM entries.
        auto* kind = new Form();
        kind->m_owner = this;
        if (const Ostrel::XMLAttribute* a = child ? child->findAttribute(L"ANIMATION") : nullptr)
            if (Ostrel::Texture2DAnimation* found = Ostrel::AnimationLibrary::instance().findAnimation(a->getValue()))
                kind->m_animation = found->clone();
        m_formArten.push_back(kind);
    }
    auto asFloat = [](const Ostrel::XMLProperty& p) { return p.asFloat(); };
    auto asInt = [](const Ostrel::XMLProperty& p) { return p.asInt(); };
    readPair(entry, L"SIZE", m_sizeMin, m_sizeMax, asFloat);
    readPair(entry, L"ANZAHL", m_anzahlMin, m_anzahlMax, asInt);
    readPair(entry, L"ROT_SPEED", m_rotSpeedMin, m_rotSpeedMax, asFloat);
    if (const auto* a = entry.findAttribute(L"RUNDEN"))
        m_runde = m_runden = a->asInt();
    if (const auto* a = entry.findAttribute(L"COLORKEY")) {
        // The key is read as alpha, red, green, blue from the highest byte down: 80FF0000 gives
        // red 1.0, green and blue 0.0 and alpha 128 / 255, about 0.5.
        const auto key = uint32_t(a->asHex());
        m_colorKey = D3DXCOLOR(float((key >> 16) & 0xFF) / 255.0f, float((key >> 8) & 0xFF) / 255.0f,
                               float(key & 0xFF) / 255.0f, float(key >> 24) / 255.0f);
    }
}

ObjekteAnklicken::~ObjekteAnklicken() {
    // Placed forms and kinds each release their own clone in ~Form(), so the two lists can be
    // deleted independently.
    clearForms();
    for (Form* kind : m_formArten)
        delete kind;
}

void ObjekteAnklicken::buildGUI() {
    GUIWindow* main = findOwnTemplate(L"_FENSTER");
    GUIWindow* preview = findOwnTemplate(L"_VORSCHAU");
    GUIWindow* field = findOwnTemplate(L"_SPIEL");
    // The window tree is cloned and its signals connected only once; a later call just starts the
    // game afresh through reset().
    if (main && preview && field && !m_window) {
        m_window = cloneWindowTree(*main);
        m_vorschau = cloneWindowTree(*preview);
        m_spiel = cloneWindowTree(*field);
        m_spiel->sigClicked.connect(this, &ObjekteAnklicken::onSpielClicked);
        m_spiel->sigDrawn.connect(this, &ObjekteAnklicken::onDrawn);
        m_vorschau->sigDrawn.connect(this, &ObjekteAnklicken::onDrawn);
        m_window->addChild(m_vorschau, true, true);
        m_window->addChild(m_spiel, true, true);
        addCancelAndHelpButtons();
    }
    reset();
    Minispiel::buildGUI();
}

void ObjekteAnklicken::reset() {
    Minispiel::reset();
    // nextRound() counts up before it does anything else, so -1 makes the first pass number 0.
    // With m_runden = 5 the passes are 0 to 4, and the fifth right click ends the game.
    m_runde = -1;
    nextRound();
}

void ObjekteAnklicken::clearForms() {
    for (Form* form : m_formen)
        delete form;
    m_formen.clear();
    m_kinds.clear();
}

ObjekteAnklicken::Form* ObjekteAnklicken::makeForm(size_t kind) {
    auto* form = new Form();
    form->m_owner = this;
    // Each form gets its own clone, so update() advances it without touching the template or the
    // other forms of that kind.
    if (Ostrel::Texture2DAnimation* a = m_formArten[kind]->m_animation)
        form->m_animation = a->clone();
    placeForm(*form);
    // m_kinds runs parallel to m_formen: the caller must append the returned form at once, and
    // clearForms() empties both lists together.
    m_kinds.push_back(kind);
    return form;
}

void ObjekteAnklicken::nextRound() {
    ++m_runde;
    if (m_runde >= m_runden) {
        // Leaves before clearForms(), so the forms of the last pass stay in place for the fade-out
        // in onDrawn().
        markSolved();
        return;
    }
    clearForms();
    const size_t kinds = m_formArten.size();
    // Without kinds there is nothing to find: the pass stays empty.
    if (kinds == 0)
        return;
    // Until the end of this method m_ziel is an index into the kinds, not into the placed forms.
    m_ziel = uint32_t(size_t(minispielRandom()) % kinds);
    m_formen.push_back(makeForm(m_ziel));
    // Gives the number of other forms, cut down to a whole number: with bounds 5 and 10 and a
    // random value of 0.5 it is 10 - 2.5 = 7.5, so 7. The target comes on top of that.
    const auto count =
        int32_t(double(m_anzahlMax) + double(m_anzahlMin - m_anzahlMax) * minispielRandomUnit());
    // A single kind has nothing else to show: the target stays alone.
    if (kinds >= 2)
        for (int32_t i = 0; i < count; ++i) {
            size_t k = size_t(minispielRandom()) % kinds;
            // Draws again until the kind differs from the target. This can only end with two or
            // more kinds, hence the check above.
            while (k == m_ziel)
                k = size_t(minispielRandom()) % kinds;
            m_formen.push_back(makeForm(k));
        }
    // From here on m_ziel is an index into m_formen. The target was placed first, so it is 0,
    // which is how the click and preview code read it.
    m_ziel = 0;
}

void ObjekteAnklicken::placeForm(Form& form) {
    const float size = float(m_sizeMax + (m_sizeMin - m_sizeMax) * minispielRandomUnit());
    form.m_width = form.m_height = size;
    // The left edge lies between 0.1 and 0.9 - size of the field's width, which leaves a margin on
    // both sides: with size 0.2 the edge runs from 0.1 to 0.7 and the right side ends at 0.9 at
    // most.
    const float rest = 0.9f - size;
    form.m_x = float(rest + (0.1f - rest) * minispielRandomUnit());
    form.m_y = float(rest + (0.1f - rest) * minispielRandomUnit());
    form.m_rotation = float(360.0 - 360.0 * minispielRandomUnit());
    form.m_rotSpeed = float(m_rotSpeedMax + (m_rotSpeedMin - m_rotSpeedMax) * minispielRandomUnit());
}

Ostrel::SpriteTransform ObjekteAnklicken::getFormTransform(const Form& form) const {
    const FRECT r = m_spiel ? m_spiel->getRect() : FRECT();
    const float w = r.right - r.left, h = r.bottom - r.top;
    // Both sides are scaled by the field's width, so equal m_width and m_height give a square on
    // screen even when the field is not square. The form turns about its own centre.
    return Ostrel::SpriteTransform(D3DXVECTOR2(r.left + form.m_x * w, r.top + form.m_y * h),
                                   D3DXVECTOR2(form.m_width * w, form.m_height * w), form.m_rotation,
                                   D3DXVECTOR2(0.5f, 0.5f), 1);
}

void ObjekteAnklicken::onSpielClicked(GUIWindow& window) {
    if (m_solved || &window != m_spiel)
        return;
    const D3DXVECTOR2 pointer = pointerPixels(MausMinispiel::mouse());
    bool inTarget = false, inOther = false;
    // Looks at every form without stopping at the first hit, so the target counts even where
    // another form overlaps it. The outcome is handled after the loop because nextRound() deletes
    // the forms being walked.
    for (size_t i = m_formen.size(); i-- > 0;) {
        if (!m_formen[i]->contains(pointer))
            continue;
        if (i == m_ziel)
            inTarget = true;
        else
            inOther = true;
    }
    MinispielManager* manager = MinispielManager::getInstance();
    if (inTarget) {
        manager->correctStep.emit(*this);
        nextRound();
    } else if (inOther) {
        manager->moveMade.emit(*this);
        manager->wrongAnswer.emit(*this);
    }
}

void ObjekteAnklicken::onDrawn(GUIWindow& window, const bool& drawn) {
    if (!drawn)
        return;
    // After solving, the pictures fade with the remaining share of the finish delay: 0.5 left of
    // 2.0 gives 0.25. A delay time of zero would divide by zero, so it keeps full strength.
    const float fade = m_solved && m_finishDelayTime > 0.0f ? std::max(0.0f, m_finishDelay / m_finishDelayTime) : 1.0f;
    const float alpha = float(window.getEffectiveAlpha()) * fade;
    if (&window == m_vorschau) {
        if (m_formen.empty() || !m_formen[m_ziel]->m_animation)
            return;
        const FRECT r = wholePixelRect(window.getRect());
        // The preview is drawn with a white tint, while the field below uses the colour key, black
        // by default, so that its forms appear as silhouettes.
        drawFrame(m_formen[m_ziel]->m_animation, Ostrel::SpriteTransform(r), colourArgb(alpha, 1.0f, 1.0f, 1.0f));
    } else if (&window == m_spiel) {
        const uint32_t colour = colourArgb(alpha, m_colorKey.r, m_colorKey.g, m_colorKey.b);
        for (const Form* form : m_formen)
            form->draw(colour);
    }
}

void ObjekteAnklicken::update(const double& dt) {
    for (Form* form : m_formen) {
        if (form->m_animation)
            form->m_animation->update(dt);
        // The turn is scaled by the elapsed time, so it does not depend on the frame rate: speed
        // 90 and dt 0.1 add 9. A negative speed turns the other way.
        form->m_rotation += float(dt) * form->m_rotSpeed;
    }
    finishDelayStep(dt);
}

} // namespace Solitaire
