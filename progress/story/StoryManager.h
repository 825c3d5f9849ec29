#pragma once
// The story scenes of "data\Story\Story.str" and their element templates,
// read once at start-up, and the signals through which a playing scene asks
// the game for music.

#include "core/Sigslot.h"

#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Profil;
class StoryPart;
class StoryPartPart;

class StoryManager {
public:
    // Created on first use, destroyed at process exit.
    static StoryManager& instance();

    StoryManager() = default;
    ~StoryManager();
    StoryManager(const StoryManager&) = delete;
    StoryManager& operator=(const StoryManager&) = delete;

    // The root of the story file: every "ANIMATIONEN_FILE" first, then the
    // first "VORLAGEN", then every "STORY_PART", whatever their order.
    // Appends to the lists.
    void load(Ostrel::XMLNode& root);
    // Releases every scene, then every template.
    void clear();

    // The first template of exactly that name, or null.
    StoryPartPart* findTemplate(const std::wstring& name) const;
    // The first scene of exactly that name, or null.
    StoryPart* findPart(const std::wstring& name) const;

    // The first scene in file order that the profile has not played and
    // whose needed unlocks it holds: marked played, its pre unlocks granted,
    // standing on its first step (which took effect at once). A scene
    // without steps ends at once and the search goes on. Null when none is
    // due or there is no profile.
    StoryPart* findDuePart(Profil* profile);

    const std::vector<StoryPart*>& getParts() const { return m_parts; }
    const std::vector<StoryPartPart*>& getTemplates() const { return m_templates; }

    sigslot::signal1<const std::wstring&> sigStartMusic; // the story music cue of this name
    sigslot::signal0 sigStopMusic;
    sigslot::signal0 sigStdMusicOn;
    sigslot::signal0 sigStdMusicOff;

private:
    std::vector<StoryPart*> m_parts;
    std::vector<StoryPartPart*> m_templates;
};

} // namespace Solitaire
