/*
 * Builds one scene from its XML node and plays it step by step. The constructor reads steps,
 * elements and unlock lists and then links the elements; afterwards rewind() and nextStep() start
 * playback, and update() and handleClick() move it on by timer or click. A step finds elements by
 * name and gives them new targets, which they approach in their own update(). Music requests go
 * out through the manager's signals, and a true result from nextStep(), update() or handleClick()
 * tells the caller that end() has run.
 */
#include "progress/story/StoryPart.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "progress/Profil.h"
#include "progress/story/StoryCurves.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPartPart.h"
#include "progress/story/StoryReading.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

StorySwitchAction::StorySwitchAction(const XMLNode& p) {
    readStoryText(p, L"PART_PART_NAME", elementName);
    // An index left at -1 means no change: the element compares it as unsigned, where it lies past
    // the end of the key list, and returns.
    readStoryInt(p, L"USE_DRAW_RECT", drawRect);
    readStoryInt(p, L"USE_TEX_RECT", texRect);
    readStoryInt(p, L"USE_COLOR", color);
    readStoryFlag(p, L"VISIBLE", visible);
    readStoryFloat(p, L"SPEED", speed);
    readStoryFloat(p, L"UEBERSCHWING_PERC", overshootPercent);
    readStoryFloat(p, L"UEBERSCHWING_TIME", overshootTime);
    readStoryFlag(p, L"START_EMITTER", startEmitter);
    readStoryFlag(p, L"STOP_EMITTER", stopEmitter);
    readStoryFlag(p, L"START_SOUND", startSounds);
    readStoryFlag(p, L"STOP_SOUND", stopSounds);
    readStoryFlag(p, L"START_MUSIK", startMusic);
    readStoryFlag(p, L"STOP_MUSIK", stopMusic);
    readStoryFlag(p, L"START_STD_MUSIK", startStdMusic);
    readStoryFlag(p, L"STOP_STD_MUSIK", stopStdMusic);
}

StorySwitch::StorySwitch(const XMLNode& s) {
    readStoryInt(s, L"SWITCH_AT", mode);
    readStoryFloat(s, L"TIMER", timer);
    readStoryText(s, L"PLAY_SOUND", sound);
    for (const XMLNode* child : s.getChildren())
        if (child->getName() == L"SWITCH_PARM")
            actions.emplace_back(*child);
}

StoryPosition* StoryPart::createPositionCurve(const XMLNode& node) {
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    if (type && type->getValue() == L"CATMULL")
        return new StoryPositionCatmull(node);
    return new StoryPosition(node);
}

StoryColor* StoryPart::createColorCurve(const XMLNode& node) {
    const XMLAttribute* type = node.findAttribute(L"TYPE");
    if (type && type->getValue() == L"CATMULL")
        return new StoryColorCatmull(node);
    return new StoryColor(node);
}

namespace {

// The attribute's single name first, then the first child's text items.
void readUnlockList(const XMLNode& n, const wchar_t* key, std::vector<std::wstring>& out) {
    if (const XMLAttribute* a = n.findAttribute(key))
        out.push_back(a->getValue());
    appendStoryTextItems(n.findChild(key), out);
}

} // namespace

StoryPart::StoryPart(XMLNode& n, StoryManager* manager) : Ostrel::NamedObject(n), m_manager(manager) {
    const StoryManager* templates = manager;
    for (const XMLNode* child : n.getChildren())
        if (child->getName() == L"SWITCH")
            m_steps.emplace_back(*child);
    for (XMLNode* child : n.getChildren())
        if (child->getName() == L"PART_PART")
            m_elements.push_back(new StoryPartPart(*child, templates));
    appendStoryTextItems(n.findChild(L"NEEDED_UNLOCKS"), m_neededUnlocks);
    if (const XMLNode* c = n.findChild(L"START_END_PARAM"))
        m_commands.load(*c);
    readUnlockList(n, L"UNLOCK_POST", m_postUnlocks);
    readUnlockList(n, L"UNLOCK_PRE", m_preUnlocks);
    readUnlockList(n, L"UNLOCK_TMP_POST", m_tmpPostUnlocks);
    readUnlockList(n, L"UNLOCK_TMP_PRE", m_tmpPreUnlocks);
    readUnlockList(n, L"UNLOCK_POST_POST", m_postPostUnlocks);
    readUnlockList(n, L"UNLOCK_TMP_POST_POST", m_tmpPostPostUnlocks);
    readStoryFlag(n, L"UNLOCK_TMP", m_playedMarkTemporary);
    readStoryFloat(n, L"SPEEDMULT", m_speedFactor);
    readStoryText(n, L"SKIP_PART", m_skipName);
    // Linking waits until the last element exists, since "RELATIV_TO" may name one that stands
    // later in the file. It also replaces a parent copied from a template.
    linkParents();
}

StoryPart::~StoryPart() {
    for (StoryPartPart* e : m_elements)
        e->release();
}

StoryPartPart* StoryPart::findElement(const std::wstring& name) const {
    for (StoryPartPart* e : m_elements)
        if (e->getName() == name)
            return e;
    return nullptr;
}

void StoryPart::linkParents() {
    for (StoryPartPart* e : m_elements)
        e->setParent(e->getParentName().empty() ? nullptr : findElement(e->getParentName()));
    // Walking up from an element either ends or comes back to a link already
    // walked; a walk longer than the element count has gone round a loop.
    for (StoryPartPart* e : m_elements) {
        const StoryPartPart* p = e;
        size_t steps = 0;
        // With A relative to B and B to A, the walk from A meets A again at its second step and A
        // loses its link; B then hangs on A and its walk ends. An element C that only leads into
        // such a loop never meets itself, so the step bound ends its walk and its link stays.
        while (p && steps <= m_elements.size()) {
            p = p->getParent();
            ++steps;
            if (p == e) {
                Ostrel::logError(L"story: in the scene \"" + getName() + L"\" the element \"" + e->getName() +
                                 L"\" is placed relative to itself through \"RELATIV_TO\" \"" +
                                 e->getParentName() + L"\"; it is placed in the picture window instead");
                e->setParent(nullptr);
                break;
            }
        }
    }
}

// ---- playback ---------------------------------------------------------------

void StoryPart::rewind() {
    m_currentStep = -1;
    m_stepTimer = 0.0f;
}

bool StoryPart::nextStep(const float& speedFactor) {
    // rewind() leaves -1, so the first call lands on step 0. With 3 steps the fourth call reaches
    // 3, runs end() and leaves the index there, where the range tests in update() and
    // handleClick() ignore it.
    ++m_currentStep;
    if (m_currentStep < 0 || size_t(m_currentStep) >= m_steps.size()) {
        end();
        return true;
    }
    const StorySwitch& step = m_steps[size_t(m_currentStep)];
    for (const StorySwitchAction& a : step.actions) {
        // The search goes on after a match, so elements sharing a name react together. Actions run
        // in file order, and a later one for the same element overrides the targets of an earlier
        // one.
        for (StoryPartPart* e : m_elements) {
            if (e->getName() != a.elementName)
                continue;
            e->setVisible(a.visible);
            e->useColor(a.color, a.speed * speedFactor);
            e->useDrawRect(a.drawRect, a.speed * speedFactor, a.overshootPercent, a.overshootTime);
            e->useTexRect(a.texRect, a.speed * speedFactor);
            // Start comes before stop, so an action with both flags leaves the emitter stopped;
            // the sounds below follow the same order.
            if (a.startEmitter)
                e->startEmitter();
            if (a.stopEmitter)
                e->stopEmitter();
            if (a.startSounds)
                e->playSounds();
            if (a.stopSounds)
                e->stopSounds();
            // The game hears the music requests in exactly this order.
            if (m_manager) {
                if (a.stopMusic)
                    m_manager->sigStopMusic.emit();
                if (a.stopStdMusic)
                    m_manager->sigStdMusicOff.emit();
                // The cue name comes from the matched element, and the signals sit inside the
                // element loop: an action that matches no element sends no music request, and one
                // that matches two sends its requests twice.
                if (a.startMusic)
                    m_manager->sigStartMusic.emit(e->getMusic());
                if (a.startStdMusic)
                    m_manager->sigStdMusicOn.emit();
            }
        }
    }
    if (!step.sound.empty()) {
        Ostrel::SoundInterface* sound = Ostrel::SoundInterface::getInstance();
        if (Ostrel::Soundbank* bank = sound ? sound->getDefaultSoundbank() : nullptr)
            if (Ostrel::PlayingSoundCue* cue = bank->playCue(step.sound, true))
                cue->release(); // plays on by itself
    }
    m_stepTimer = 0.0f;
    return false;
}

bool StoryPart::handleClick(float x, float y) {
    // Goes from the topmost element down, but an element lying over the skip element does not
    // block it: one with another name is passed over and the search continues below. Hidden
    // elements cannot be hit, and the edges of the rectangle count as inside.
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it) {
        const StoryPartPart* e = *it;
        if (!e->isVisible())
            continue;
        const D3DXVECTOR4& r = e->getRect();
        if (r.x <= x && x <= r.z && r.y <= y && y <= r.w && e->getName() == m_skipName) {
            end();
            return true;
        }
    }
    if (m_currentStep >= 0 && size_t(m_currentStep) < m_steps.size() &&
        (m_steps[size_t(m_currentStep)].mode & STORY_SWITCH_CLICK))
        return nextStep(1.0f);
    return false;
}

bool StoryPart::update(const float& dt) {
    // The scene's factor speeds up elements and step timer alike. With a factor of 2, a step whose
    // timer is 1.0 passes after a little over 0.5 seconds of real time.
    const float scaled = m_speedFactor * dt;
    for (StoryPartPart* e : m_elements)
        e->update(scaled);
    if (m_currentStep >= 0 && size_t(m_currentStep) < m_steps.size()) {
        const StorySwitch& step = m_steps[size_t(m_currentStep)];
        if (step.mode & STORY_SWITCH_TIMER) {
            m_stepTimer += scaled;
            // The timer must exceed the limit, and nextStep() then drops the excess: at a limit of
            // 1.0, going from 0.9 to 1.2 starts the next step at 0, not at 0.2. One call therefore
            // moves on by one step at most, however long the frame was.
            if (m_stepTimer > step.timer)
                return nextStep(1.0f);
        }
    }
    return false;
}

// Leaves the step index as it is. After a skip it can still point at a timed step, so the caller
// has to stop updating the scene once it is told of the end.
void StoryPart::end() {
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
        (*it)->stopSounds();
    if (m_manager) {
        m_manager->sigStopMusic.emit();
        m_manager->sigStdMusicOn.emit();
    }
}

void StoryPart::draw(Ostrel::GUIWindow& window) {
    for (StoryPartPart* e : m_elements)
        e->draw(window);
}

namespace {

void grant(Profil* profile, const std::vector<std::wstring>& permanent, const std::vector<std::wstring>& temporary) {
    if (!profile)
        return;
    for (const std::wstring& name : permanent)
        profile->addUnlock(name, false);
    for (const std::wstring& name : temporary)
        profile->addUnlock(name, true);
}

} // namespace

// findDuePart() calls this after setting the played mark and before the first step, so these names
// are held while the scene plays.
void StoryPart::applyPreUnlocks(Profil* profile) const {
    grant(profile, m_preUnlocks, m_tmpPreUnlocks);
}

void StoryPart::applyPostUnlocks(Profil* profile) const {
    grant(profile, m_postUnlocks, m_tmpPostUnlocks);
}

void StoryPart::applyPostPostUnlocks(Profil* profile) const {
    grant(profile, m_postPostUnlocks, m_tmpPostPostUnlocks);
}

} // namespace Solitaire
