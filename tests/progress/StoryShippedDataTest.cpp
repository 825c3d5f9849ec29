// The shipped story file read through the game's archive, as the game reads
// it: its scenes, and every template, picture, text, sound and effect it names.

#include "cards/particles/PartikelManager.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Texture2DAnimation.h"
#include "progress/story/StoryCurves.h"
#include "progress/story/StoryManager.h"
#include "progress/story/StoryPart.h"
#include "progress/story/StoryPartPart.h"
#include "tests/support/EngineDevice.h"
#include "tests/support/ShippedArchive.h"

#include <fstream>
#include <set>
#include <vector>
#include <sstream>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

// Narrows each wide character to one byte, which keeps plain ASCII names readable and garbles
// anything beyond it. The tests use the result only in traces and failure messages, never in a
// comparison.
std::string storyText(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

class StoryShippedDataTest : public testsupport::EngineDeviceTest {
protected:
    // The particle templates live in one shared instance rather than in the fixture, so without
    // this clear those loaded by one test would still be there for the next.
    void TearDown() override {
        manager.clear();
        PartikelManager::instance().clear();
    }
    StoryManager manager;
};

// Text ids with the languages that have them.
std::set<std::wstring> textsIn(const std::wstring& language) {
    // The game's texts, then those the catalogue adds from its own text files.
    std::vector<std::wstring> files{L"data\\texte.lng"};
    XMLNode catalogue;
    // The function returns a value, so a fatal ASSERT cannot be used here. A catalogue that fails
    // to load is recorded as a failure and the function carries on.
    EXPECT_TRUE(catalogue.load(L"data\\Level\\Level.dat"));
    // The catalogue also holds the level categories, so only TEXT_FILE entries that have a FILE
    // attribute add to the list.
    for (const XMLNode* f : catalogue.getChildren())
        if (const Ostrel::XMLAttribute* file = f->findAttribute(L"FILE"); file && f->getName() == L"TEXT_FILE")
            files.push_back(file->getValue());
    std::set<std::wstring> ids;
    for (const std::wstring& file : files) {
        XMLNode texts;
        EXPECT_TRUE(texts.load(file));
        for (const XMLNode* t : texts.getChildren()) {
            const Ostrel::XMLAttribute* name = t->findAttribute(L"NAME");
            const Ostrel::XMLAttribute* lang = t->findAttribute(L"LANG");
            // An entry without NAME or LANG is skipped, and the language must match exactly. An id
            // found in several files is kept once, so the set says that a text exists but not
            // which file has it.
            if (name && lang && lang->getValue() == language)
                ids.insert(name->getValue());
        }
    }
    return ids;
}

// A missing attribute and an empty one both come back as an empty string; callers that must tell
// them apart use findAttribute directly.
std::wstring attribute(const XMLNode& node, const wchar_t* name) {
    const Ostrel::XMLAttribute* a = node.findAttribute(name);
    return a ? a->getValue() : std::wstring();
}

// Reads the bank from the source tree, not from the archive, as lines of words. A file that cannot
// be opened gives an empty set instead of an error, which is why the callers assert that the set
// is not empty.
std::set<std::wstring> shippedCues(const char* bank = "default.xsb") {
    std::ifstream in(std::string(OSTREL_SOURCE_DIR) + "/data/Sounds/" + bank);
    std::set<std::wstring> cues;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string word, name;
        // A line counts only if it has at least two words and the first is "cue": "cue A B" adds
        // A, while a lone "cue" adds nothing.
        if (words >> word >> name && word == "cue")
            cues.insert(std::wstring(name.begin(), name.end()));
    }
    return cues;
}

TEST_F(StoryShippedDataTest, EveryNameTheStoryUsesIsShipped) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Story\\Story.str"));
    manager.load(root);
    // The particle files in the game's order: the level's shared templates first.
    ASSERT_TRUE(PartikelManager::instance().loadFile(L"data\\Level\\Partikel.par"));
    ASSERT_TRUE(PartikelManager::instance().loadFile(L"data\\Partikel.par"));
    const std::set<std::wstring> german = textsIn(L"DE"), english = textsIn(L"EN");
    const std::set<std::wstring> cues = shippedCues();
    // Sounds and music come from two banks and are checked apart: a music cue found only in the
    // default bank does not satisfy the music check below.
    ASSERT_FALSE(cues.empty());
    const std::set<std::wstring> music = shippedCues("music.xsb");
    ASSERT_FALSE(music.empty());

    // Template names in the file resolve.
    for (const XMLNode* part : root.getChildren()) {
        if (part->getName() != L"STORY_PART")
            continue;
        for (const XMLNode* e : part->getChildren()) {
            // References are taken from the raw XML and looked up in the manager, which has loaded
            // the same root, so an unknown template is reported by its name.
            if (const Ostrel::XMLAttribute* t = e->findAttribute(L"VORLAGE")) {
                EXPECT_NE(manager.findTemplate(t->getValue()), nullptr) << storyText(t->getValue());
            }
        }
    }
    // Fatal, because the code below takes the first and the last scene, and because the loop would
    // pass without checking anything if no scene had loaded.
    ASSERT_GE(manager.getParts().size(), 3u);
    for (const StoryPart* s : manager.getParts()) {
        SCOPED_TRACE(storyText(s->getName()));
        EXPECT_GE(s->getSteps().size(), 3u);
        // The frame's own button leaves a scene; a scene that names a skip
        // element of its own must have it.
        if (!s->getSkipName().empty()) {
            ASSERT_NE(s->findElement(s->getSkipName()), nullptr) << "the skip element";
        }
        for (const StoryPartPart* e : s->getElements()) {
            SCOPED_TRACE(storyText(e->getName()));
            // An element may go without a picture, text, parent or emitter. Each check therefore
            // runs only when a name is given, and then the name must lead to something.
            if (!e->getAnimationName().empty()) {
                EXPECT_NE(e->getAnimation(), nullptr) << "picture " << storyText(e->getAnimationName());
            }
            if (!e->getTextId().empty()) {
                EXPECT_TRUE(german.count(e->getTextId())) << "German text " << storyText(e->getTextId());
                EXPECT_TRUE(english.count(e->getTextId())) << "English text " << storyText(e->getTextId());
            }
            if (!e->getParentName().empty()) {
                EXPECT_NE(e->getParent(), nullptr) << storyText(e->getParentName());
            }
            if (!e->getEmitterName().empty()) {
                EXPECT_NE(PartikelManager::instance().findEmitterTemplate(e->getEmitterName()), nullptr)
                    << storyText(e->getEmitterName());
            }
            for (const std::wstring& cue : e->getSounds())
                EXPECT_TRUE(cues.count(cue)) << storyText(cue);
        }
        for (const StorySwitch& step : s->getSteps()) {
            if (!step.sound.empty()) {
                EXPECT_TRUE(cues.count(step.sound)) << storyText(step.sound);
            }
            for (const StorySwitchAction& a : step.actions) {
                const StoryPartPart* target = s->findElement(a.elementName);
                // Must stop the test here, since the target is dereferenced in the checks that
                // follow.
                ASSERT_NE(target, nullptr) << storyText(a.elementName);
                // The action only says that music starts; the cue itself belongs to the element it
                // targets. An element without music is fine as long as no action starts it.
                if (a.startMusic) {
                    EXPECT_TRUE(music.count(target->getMusic())) << "music " << storyText(target->getMusic());
                }
                // The sizes are cast to a signed type so that a negative index passes as choosing
                // no entry, where an unsigned comparison would turn it into a huge number. With
                // two positions, 0 and 1 pass and 2 fails; an element with no colours accepts only
                // a negative colour index.
                EXPECT_LT(a.drawRect, int32_t(target->getPositions().size()));
                EXPECT_LT(a.color, int32_t(target->getColors().size()));
                EXPECT_LT(a.texRect, int32_t(target->getTexRects().size()));
            }
        }
    }

    // The opening: due at once, a background picture, a text box, a wobbling
    // element, and the first campaign level afterwards.
    const StoryPart* opening = manager.getParts()[0];
    // Scenes are searched in file order, so the first one with no needed unlocks is due for a new
    // player.
    EXPECT_TRUE(opening->getNeededUnlocks().empty());
    bool background = false, text = false, wobble = false;
    for (const StoryPartPart* e : opening->getElements()) {
        // Positions are fractions of the story picture, so (0, 0, 1, 1) fills it. A single
        // position means that the steps have no other place to move the element to.
        background = background || (e->getAnimation() && e->getPositions().size() == 1 &&
                                     e->getPositions()[0]->getRect() == D3DXVECTOR4(0, 0, 1, 1));
        text = text || (!e->getTextId().empty() && e->getParent());
        for (const StoryPosition* p : e->getPositions())
            wobble = wobble || !p->isConstant();
    }
    // The three flags may be set by different elements; the scene only has to contain each kind
    // somewhere.
    EXPECT_TRUE(background && text && wobble);
    // The story's own music replaces the screen music from the first step on.
    bool ownMusic = false;
    // Both flags must sit on the same action. One action that stops the screen music and another
    // that starts the cue would not count.
    for (const StorySwitchAction& a : opening->getSteps()[0].actions)
        ownMusic = ownMusic || (a.startMusic && a.stopStdMusic);
    EXPECT_TRUE(ownMusic);
    const StoryCommand& start = opening->getCommands();
    EXPECT_TRUE(start.startLevel);
    EXPECT_EQ(start.chapter, 0);
    EXPECT_EQ(start.level, 0);

    // After the first chapter: a mini-game.
    const StoryPart* interlude = manager.findPart(L"STORY_KAPITEL_0_ENDE");
    ASSERT_NE(interlude, nullptr);
    EXPECT_EQ(interlude->getNeededUnlocks(), (std::vector<std::wstring>{L"KAPITEL_0_FINISHED"}));
    EXPECT_TRUE(interlude->getCommands().startsMinigame());
    // The name is built from the number in the scene's MINIGAME attribute, so 0 gives MINIGAME_0.
    EXPECT_EQ(interlude->getCommands().minigameName(), L"MINIGAME_0");

    // After the second chapter: the opening of the third, which deals its first level.
    const StoryPart* mountains = manager.findPart(L"STORY_KAPITEL_1_ENDE");
    ASSERT_NE(mountains, nullptr);
    EXPECT_EQ(mountains->getNeededUnlocks(), (std::vector<std::wstring>{L"KAPITEL_1_FINISHED"}));
    EXPECT_TRUE(mountains->getCommands().startLevel);
    // Chapters and levels count from 0, so chapter 2 is the third one and level 0 its first.
    EXPECT_EQ(mountains->getCommands().chapter, 2);
    EXPECT_EQ(mountains->getCommands().level, 0);

    // The close, after the last chapter.
    const StoryPart* closing = manager.getParts().back();
    EXPECT_EQ(closing->getNeededUnlocks(), (std::vector<std::wstring>{L"KAPITEL_2_FINISHED"}));
    EXPECT_FALSE(closing->getCommands().startLevel || closing->getCommands().startNextLevel);
}

// Every mini-game the data ship is met in the campaign: a scene starts its
// name, and that scene becomes due through an unlock the campaign grants (a
// won level's or a finished chapter's). Every scene's mini-game exists.
TEST_F(StoryShippedDataTest, EveryShippedMinigameIsReachedFromTheCampaign) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Story\\Story.str"));
    manager.load(root);

    // Collects the unlock names that playing can grant: the UNLOCKS value of each variant in the
    // level file, and one finished name for each chapter of a story category.
    std::set<std::wstring> granted;
    XMLNode levels;
    ASSERT_TRUE(levels.load(L"data\\Level\\Level.dat"));
    for (const XMLNode* category : levels.getChildren())
        for (const XMLNode* game : category->getChildren()) {
            for (const XMLNode* variant : game->getChildren())
                if (const Ostrel::XMLAttribute* u = variant->findAttribute(L"UNLOCKS"))
                    granted.insert(u->getValue());
            // Cuts the first eight characters off the chapter's name and keeps the rest: KAPITEL_0
            // leaves 0 and gives KAPITEL_0_FINISHED. A name shorter than eight characters makes
            // substr throw.
            if (attribute(*category, L"IS_STORY") == L"1")
                granted.insert(L"KAPITEL_" + attribute(*game, L"NAME").substr(8) + L"_FINISHED");
        }

    std::set<std::wstring> started;
    for (const StoryPart* s : manager.getParts()) {
        SCOPED_TRACE(storyText(s->getName()));
        // A scene with no needed unlocks passes, as it is due without any.
        for (const std::wstring& needed : s->getNeededUnlocks())
            EXPECT_TRUE(granted.count(needed)) << "nothing in the campaign grants " << storyText(needed);
        if (s->getCommands().startsMinigame())
            started.insert(s->getCommands().minigameName());
    }
    ASSERT_FALSE(started.empty());

    XMLNode minigames;
    ASSERT_TRUE(minigames.load(L"data\\Games\\minigames.min"));
    std::set<std::wstring> shippedNames;
    for (const XMLNode* entry : minigames.getChildren())
        if (entry->getName() == L"MINISPIEL") {
            const std::wstring name = attribute(*entry, L"NAME");
            shippedNames.insert(name);
            // Together with the loop after this one, this makes the two sets equal: here each
            // shipped mini-game needs a scene, there each started one must be shipped.
            EXPECT_TRUE(started.count(name)) << "no scene starts " << storyText(name) << " ("
                                             << storyText(attribute(*entry, L"TYPE")) << ")";
        }
    for (const std::wstring& name : started)
        EXPECT_TRUE(shippedNames.count(name)) << "a scene starts " << storyText(name) << ", which is not shipped";
}

} // namespace
