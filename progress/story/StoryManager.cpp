/*
 * Reads the story file into element templates and scenes, and picks and starts the scene a profile
 * is due. Loading runs in stages, animations, templates, scenes, because constructors in the later
 * stages look up names from the earlier ones. Choosing a scene changes state: the profile gets the
 * played mark and the pre unlocks, and the scene takes its first step.
 */
#include "progress/story/StoryManager.h"

#include "cards/particles/PartikelManager.h"
#include "core/data/XMLNode.h"
#include "graphics2d/AnimationLibrary.h"
#include "progress/Profil.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"

namespace Solitaire {

using Ostrel::XMLNode;

StoryManager& StoryManager::instance() {
    // The elements hold animation clones and emitters of these stores; made
    // first, the stores are destroyed after the manager at exit.
    Ostrel::AnimationLibrary::instance();
    PartikelManager::instance();
    static StoryManager manager;
    return manager;
}

StoryManager::~StoryManager() {
    clear();
}

void StoryManager::clear() {
    std::vector<StoryPart*> parts;
    parts.swap(m_parts);
    for (StoryPart* p : parts)
        p->release();
    std::vector<StoryPartPart*> templates;
    templates.swap(m_templates);
    for (StoryPartPart* t : templates)
        t->release();
}

void StoryManager::load(XMLNode& root) {
    for (const XMLNode* child : root.getChildren()) {
        if (child->getName() != L"ANIMATIONEN_FILE")
            continue;
        const Ostrel::XMLAttribute* file = child->findAttribute(L"FILE");
        if (!file)
            continue;
        XMLNode animations;
        if (animations.load(file->getValue(), 0))
            Ostrel::AnimationLibrary::instance().load(animations);
    }
    // Each template joins the list after its constructor has run, so its own "VORLAGE" can name an
    // earlier template but not a later one.
    if (XMLNode* templates = root.findChild(L"VORLAGEN"))
        for (XMLNode* child : templates->getChildren())
            if (child->getName() == L"PART_PART")
                m_templates.push_back(new StoryPartPart(*child, this));
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"STORY_PART")
            m_parts.push_back(new StoryPart(*child, this));
}

StoryPartPart* StoryManager::findTemplate(const std::wstring& name) const {
    for (StoryPartPart* t : m_templates)
        if (t->getName() == name)
            return t;
    return nullptr;
}

StoryPart* StoryManager::findDuePart(Profil* profile) {
    if (!profile)
        return nullptr;
    for (StoryPart* s : m_parts) {
        // The played mark is an unlock under the scene's own name, so another scene can follow
        // this one by listing that name among its needed unlocks.
        if (profile->hasUnlock(s->getName()))
            continue;
        bool ready = true;
        for (const std::wstring& needed : s->getNeededUnlocks())
            if (!profile->hasUnlock(needed)) {
                ready = false;
                break;
            }
        if (!ready)
            continue;
        s->rewind();
        profile->addUnlock(s->getName(), s->isPlayedMarkTemporary());
        s->applyPreUnlocks(profile);
        // Factor 0 turns each blend speed into 0, so the first step appears finished. A scene
        // without steps keeps its mark and grants, which can make a later scene due in this same
        // pass.
        if (!s->nextStep(0.0f))
            return s;
    }
    return nullptr;
}

StoryPart* StoryManager::findPart(const std::wstring& name) const {
    for (StoryPart* p : m_parts)
        if (p->getName() == name)
            return p;
    return nullptr;
}

} // namespace Solitaire
