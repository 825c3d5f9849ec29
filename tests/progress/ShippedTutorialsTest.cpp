// The shipped tutorial data read as the game reads it: every free-play
// variant's user tutorial exists with its strip and a long and a short help
// text, every text id the tutorial files use has a German and an English
// text, and the hands-on tutorial of the first variant is played through on
// a dealt table of that variant.

#include "TutorialTestSupport.h"

#include "cards/rules/RuleRandom.h"
#include "progress/SolCatalogue.h"
#include "tests/support/ShippedArchive.h"

#include <algorithm>
#include <set>
#include <vector>

using namespace Solitaire;
using namespace tutorialtest;
using Ostrel::XMLNode;

namespace {

XMLNode shipped(const std::wstring& path) {
    XMLNode root;
    EXPECT_TRUE(root.load(path)) << "cannot read the shipped file";
    return root;
}

// Every TEXT_ID attribute of a tree.
void collectTextIds(const XMLNode& node, std::set<std::wstring>& out) {
    if (const Ostrel::XMLAttribute* a = node.findAttribute(L"TEXT_ID"))
        out.insert(a->getValue());
    for (const XMLNode* child : node.getChildren())
        collectTextIds(*child, out);
}

class ShippedTutorialsTest : public TutorialTest {
protected:
    void SetUp() override {
        TutorialTest::SetUp();
        ASSERT_TRUE(archive.ok());
        // The game's order: the registry's file, the scripted tutorials, the user tutorials.
        registry().clear();
        XMLNode registryFile = shipped(L"data\\tutorial.tut");
        registry().load(registryFile);
        XMLNode scriptedFile = shipped(L"data\\exttutorial.tut");
        ExtendedTutorialList::instance()->load(scriptedFile);
        XMLNode userFile = shipped(L"data\\loctutorials.tut");
        tutorials().load(userFile);
        XMLNode texts = shipped(L"data\\texte.lng");
        Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(texts);
        Solitaire::CatalogueServices::install(&services);
        XMLNode catalogue = shipped(L"data\\Level\\Level.dat");
        SolitaireManager::instance()->load(catalogue);
    }
    void TearDown() override {
        SolitaireManager::instance()->clear();
        Solitaire::CatalogueServices::install(nullptr);
        TutorialTest::TearDown();
        resetRuleRandomStandIn();
    }
    std::vector<SolVariant*> freePlayVariants() const {
        std::vector<SolVariant*> out;
        for (SolCategorie* c : SolitaireManager::instance()->getCategories())
            if (!c->m_isStory)
                for (SolSolitaire* g : c->m_games)
                    out.insert(out.end(), g->m_variants.begin(), g->m_variants.end());
        return out;
    }
    // A start tutorial a game greets with: pages to turn, a long text and a
    // shorter help line, every argument filled in.
    void expectWholeStartTutorial(const std::wstring& name) {
        Ostrel::TutorialStrip* strip = registry().findStrip(name);
        ASSERT_NE(strip, nullptr);
        EXPECT_GE(strip->getPages().size(), 2u);
        const std::wstring longText = tutorials().getTutorialText(name, true);
        const std::wstring shortText = tutorials().getTutorialText(name, false);
        EXPECT_GT(longText.size(), shortText.size());
        EXPECT_FALSE(shortText.empty());
        EXPECT_EQ(longText.find(L'%'), std::wstring::npos) << "every argument is filled in";
        EXPECT_EQ(shortText.find(L'%'), std::wstring::npos);
    }

    testsupport::ShippedArchive archive;
    progresstest::RecordingServices services;
};

} // namespace

TEST_F(ShippedTutorialsTest, EveryFreePlayVariantHasItsUserTutorialAndHelpTexts) {
    const std::vector<SolVariant*> variants = freePlayVariants();
    ASSERT_GE(variants.size(), 9u);
    EXPECT_EQ(tutorials().getTutorialMenuName(), L"TUTORIALMENU");
    EXPECT_FALSE(tutorials().getClickNames().empty());
    for (const SolVariant* v : variants) {
        SCOPED_TRACE(std::string(v->getName().begin(), v->getName().end()));
        ASSERT_FALSE(v->m_startTutorial.empty());
        expectWholeStartTutorial(v->m_startTutorial);
    }
    // The stock page of the three-card Klondike names its count.
    EXPECT_NE(tutorials().getTutorialText(L"SOLITAIRE_KLONDIKE_3", true).find(L"3 Karte"), std::wstring::npos);
}

TEST_F(ShippedTutorialsTest, EveryTextIdOfTheTutorialFilesHasBothLanguages) {
    std::set<std::wstring> ids;
    std::vector<std::wstring> tutorialFiles{L"data\\exttutorial.tut", L"data\\loctutorials.tut", L"data\\tutorial.tut"};
    // And the tutorial files the catalogue's levels name for themselves.
    for (const SolVariant* v : SolitaireManager::instance()->getAllVariants())
        if (v->m_tutorialFileNamed &&
            std::find(tutorialFiles.begin(), tutorialFiles.end(), v->m_tutorialFile) == tutorialFiles.end())
            tutorialFiles.push_back(v->m_tutorialFile);
    ASSERT_GT(tutorialFiles.size(), 3u);
    for (const std::wstring& file : tutorialFiles) {
        XMLNode root = shipped(file);
        collectTextIds(root, ids);
    }
    ASSERT_GT(ids.size(), 20u);
    std::set<std::pair<std::wstring, std::wstring>> texts;
    // The game's texts, then those the catalogue adds from its own text files.
    std::vector<std::wstring> files{L"data\\texte.lng"};
    XMLNode catalogue = shipped(L"data\\Level\\Level.dat");
    for (const XMLNode* f : catalogue.getChildren())
        if (const Ostrel::XMLAttribute* file = f->findAttribute(L"FILE"); file && f->getName() == L"TEXT_FILE")
            files.push_back(file->getValue());
    for (const std::wstring& file : files) {
        XMLNode language = shipped(file);
        for (const XMLNode* t : language.getChildren()) {
            const Ostrel::XMLAttribute* name = t->findAttribute(L"NAME");
            const Ostrel::XMLAttribute* lang = t->findAttribute(L"LANG");
            if (name && lang)
                texts.emplace(name->getValue(), lang->getValue());
        }
    }
    for (const std::wstring& id : ids)
        for (const wchar_t* lang : {L"DE", L"EN"})
            EXPECT_TRUE(texts.count({id, lang})) << std::string(id.begin(), id.end()) << " lacks "
                                                 << (lang[0] == L'D' ? "German" : "English");
}

// Every campaign level names a user tutorial with its help texts; the
// star-card levels read theirs from the campaign's own file as they start,
// so it is not among the tutorials read at start-up.
TEST_F(ShippedTutorialsTest, EveryCampaignLevelFindsItsUserTutorialOnceItsOwnFileIsRead) {
    std::vector<SolVariant*> levels;
    std::set<std::wstring> files;
    for (SolCategorie* c : SolitaireManager::instance()->getCategories())
        if (c->m_isStory)
            for (SolSolitaire* g : c->m_games)
                for (SolVariant* v : g->m_variants) {
                    levels.push_back(v);
                    if (v->m_tutorialFileNamed)
                        files.insert(v->m_tutorialFile);
                }
    ASSERT_GE(levels.size(), 12u);
    ASSERT_EQ(files, std::set<std::wstring>{L"data\\Level\\Kampagne.tut"});
    EXPECT_EQ(registry().findStrip(L"SOLITAIRE_KAMPAGNE"), nullptr);
    for (const std::wstring& file : files) {
        XMLNode root = shipped(file);
        tutorials().load(root);
    }
    XMLNode campaignTexts = shipped(L"data\\Level\\Kampagne.lng");
    Ostrel::OstrelEngine::getInstance()->getLanguageManager()->load(campaignTexts);
    size_t ownTutorials = 0;
    for (const SolVariant* v : levels) {
        SCOPED_TRACE(std::string(v->m_textId.begin(), v->m_textId.end()));
        ownTutorials += v->m_startTutorial == L"SOLITAIRE_KAMPAGNE" ? 1u : 0u;
        expectWholeStartTutorial(v->m_startTutorial);
    }
    EXPECT_EQ(ownTutorials, 5u) << "every Klondike level with star cards";
}

TEST_F(ShippedTutorialsTest, TheHandsOnTutorialPlaysThroughOnItsVariant) {
    SolVariant* first = freePlayVariants().front();
    ASSERT_EQ(first->m_extendedTutorial, L"EXT_KLONDIKE_1");
    ExtendedTutorialList& list = *ExtendedTutorialList::instance();
    ASSERT_EQ(list.getTutorials().size(), 1u);
    ExtendedTutorial* tutorial = list.getTutorials()[0];
    ASSERT_NE(tutorial->findPage(tutorial->getStartPage()), nullptr);
    for (const wchar_t* page : {L"EXT_K1_VORRAT", L"EXT_K1_ASS", L"EXT_K1_FALSCH", L"EXT_K1_FREI"}) {
        ExtendedTutorialPage* p = tutorial->findPage(page);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p->getStrip(), nullptr);
        for (const auto& next : p->m_next)
            EXPECT_NE(tutorial->findPage(next.second), nullptr);
        for (const auto& next : p->m_nextFail)
            EXPECT_NE(tutorial->findPage(next.second), nullptr);
        for (const auto& next : p->m_nextGui)
            EXPECT_NE(tutorial->findPage(next.second), nullptr);
    }

    XMLNode definition = shipped(first->m_file);
    Kartenmanager& rules = Kartenmanager::instance();
    rules.loadGameDefinition(definition);
    resetRuleRandomStandIn();
    rules.startGame(L"1", true, {}, {}, 0.0f);
    ASSERT_TRUE(list.start(L"EXT_KLONDIKE_1"));
    EXPECT_FALSE(profil->shouldShowTutorial(L"EXT_KLONDIKE_1"));
    EXPECT_TRUE(profil->shouldShowTutorial(L"SOLITAIRE_KLONDIKE_1"))
        << "the variant's own help stays for the player to read later";

    // Only the stock reacts: a face-up tableau card may not move anywhere.
    Kartenstapel* tableau = rules.findPile(L"STAPEL_TABLEAU_1");
    ASSERT_NE(tableau, nullptr);
    Karte* open = tableau->getCards().back();
    for (Kartenstapel* target : rules.getPiles())
        EXPECT_FALSE(rules.moveCards(open, target, nullptr));
    EXPECT_FALSE(list.isButtonAllowed(L"I_Undo_Step"));
    Kartenstapel* stock = rules.findPile(L"STAPEL_VORRAT");
    Karte* top = stock->getCards().back();
    ASSERT_TRUE(rules.clickCoveredCard(*top));
    EXPECT_TRUE(list.onCardEvent(top->getTutorialName(), true));
    EXPECT_TRUE(list.onCardEvent(L"STAPEL_VORRAT", true));
    EXPECT_EQ(tutorial->getCurrentPage()->getName(), L"EXT_K1_ASS");
    EXPECT_EQ(rules.getEnabledCards().size(), 4u);

    // The help button (the "?" that takes clicks, not the rules label it
    // shows) moves on; the last page frees the table and the next click ends it.
    EXPECT_TRUE(list.onButtonClicked(L"I_Help"));
    EXPECT_EQ(tutorial->getCurrentPage()->getName(), L"EXT_K1_ASS");
    EXPECT_TRUE(list.onButtonClicked(L"I_Help_TZ"));
    EXPECT_EQ(tutorial->getCurrentPage()->getName(), L"EXT_K1_FREI");
    EXPECT_TRUE(rules.getEnabledCards().empty());
    EXPECT_TRUE(rules.getEnabledPiles().empty());
    EXPECT_FALSE(list.onCardEvent(open->getTutorialName(), true));
    EXPECT_EQ(tutorial->getCurrentPage(), nullptr);
}

// The notices of a new joker or wildcard point from the box at the card: the
// point the game gives with the request becomes the arrow's end.
TEST_F(ShippedTutorialsTest, CardNoticesPointAtTheGivenCard) {
    const struct {
        const wchar_t* strip;
        const wchar_t* page;
        D3DXVECTOR2 card;
    } notices[] = {{L"JOKER_FOUND", L"JOKER", D3DXVECTOR2(123.0f, 456.0f)},
                   {L"WILDCARD_FOUND", L"WILDCARD", D3DXVECTOR2(700.0f, 80.0f)}};
    for (const auto& n : notices) {
        SCOPED_TRACE(std::string(n.strip, n.strip + wcslen(n.strip)));
        ASSERT_TRUE(tutorials().showTutorial(n.strip, false, true, n.card));
        Ostrel::TutorialStrip* strip = tutorials().getCurrentStrip();
        ASSERT_NE(strip, nullptr);
        ASSERT_EQ(strip->getPages().size(), 1u);
        Ostrel::TutorialPage* page = strip->getPages()[0];
        EXPECT_EQ(page->getName(), n.page);
        Ostrel::TutPoint* end = page->findArrowPoint(L"KARTE");
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(end->m_offset.x, n.card.x);
        EXPECT_EQ(end->m_offset.y, n.card.y);
        EXPECT_TRUE(end->m_window.empty()) << "the point is on the screen, not on a window";
        tutorials().closeTutorial();
        // Shown once per player.
        EXPECT_FALSE(tutorials().showTutorial(n.strip, false, true, n.card));
    }
}
