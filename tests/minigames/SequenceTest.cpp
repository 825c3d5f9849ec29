// The sequence game: the order shown on the test clock, repeated with
// clicks through the GUI system, stages growing until the game is solved.

#include "MinigameHarness.h"

#include "cards/particles/PartikelManager.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "graphics2d/VisualRandom.h"
#include "minigames/Sequenz.h"
#include "tests/support/ShippedArchive.h"

using namespace minitest;
using Solitaire::Sequenz;

namespace {

// The items are numbered from 1 and stand 150 pixels apart at a width of 100, so they never
// overlap. With 0 items the game finds no window to show.
std::wstring sequenceTemplates(int items) {
    std::wstring t = window(L"SEQUENZ_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    for (int i = 1; i <= items; ++i)
        t += window(L"SEQUENZ_WINDOW_" + std::to_wstring(i), L"WINDOW", 150.0f * float(i), 300, 100, 100);
    t += window(L"SEQUENZ_PLAY", L"WINDOW", 400, 100, 200, 50);
    t += window(L"SEQUENZ_CANCEL", L"BUTTON", 900, 700, 100, 40);
    t += window(L"SEQUENZ_HILFE", L"BUTTON", 780, 700, 100, 40);
    t += timerBar(L"TIMER_BAR", 300, 20);
    return t;
}

std::wstring sequenceGame(const std::wstring& attributes) {
    return L"<MINIGAMES><MINISPIEL TYPE=\"SEQUENZ\" NAME=\"MINIGAME_1\" LSG_TIME=\"300\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\" " +
           attributes + L"/></MINIGAMES>";
}

class Sequence : public MinigameTest {
protected:
    Sequenz* play(const std::wstring& attributes, int items = 4) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        loadGames(sequenceTemplates(items), sequenceGame(attributes));
        auto* g = dynamic_cast<Sequenz*>(manager().findByName(L"MINIGAME_1"));
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and null goes back for the caller to assert on.
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        // Starting opens the help; the game is not played until its OK button has closed it.
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        return g;
    }
    // Frames until the player's turn (at most a minute of game time).
    void waitForTurn(Sequenz& g) {
        for (int i = 0; i < 600 && !g.isInputEnabled(); ++i)
            frame(0.1);
        // A fatal failure leaves only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(g.isInputEnabled());
    }
    void repeat(Sequenz& g, size_t count) {
        // A copy, because the last right click of a stage moves the game on to its next stage
        // while this loop is still running.
        const std::vector<uint32_t> order = g.getSequence();
        for (size_t i = 0; i < count && i < order.size(); ++i)
            click(*g.getWindows()[order[i]]);
    }
};

} // namespace

TEST_F(Sequence, RepeatingEveryStageSolvesTheGame) {
    struct Case {
        const char* what;
        std::wstring attributes;
        // The stages run from MIN_LENGTH, at least 1, up to one more than MAX_LENGTH: 3 and 4 give
        // 3, 4 and 5. There is a first stage even when MAX_LENGTH lies below it.
        std::vector<uint32_t> stages;
    } cases[] = {
        {"defaults: 5, then 6", L"", {5, 6}},
        {"3 to 4: stages of 3, 4 and 5", L"MIN_LENGTH=\"3\" MAX_LENGTH=\"4\"", {3, 4, 5}},
        {"a first stage of 0 is one", L"MIN_LENGTH=\"0\" MAX_LENGTH=\"1\"", {1, 2}},
        {"a longest stage below the first", L"MIN_LENGTH=\"3\" MAX_LENGTH=\"-4\"", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sequenz* g = play(c.attributes);
        ASSERT_NE(g, nullptr);
        for (uint32_t length : c.stages) {
            // Checked before waiting: the length has already grown with the click that ended the
            // stage before.
            EXPECT_EQ(g->getLength(), length);
            ASSERT_NO_FATAL_FAILURE(waitForTurn(*g));
            repeat(*g, length);
        }
        EXPECT_TRUE(g->isFinished(false));
        // The game counts as finished at the last click, but the event is looked for only after
        // three more seconds.
        frames(30, 0.1);
        ASSERT_EQ(m_events.finishes.size(), 1u);
        EXPECT_FALSE(m_events.finishes[0].skipped);
    }
}

TEST_F(Sequence, AWrongClickShowsTheSameOrderAgainAndClicksDuringTheShowAreIgnored) {
    Sequenz* g = play(L"MIN_LENGTH=\"3\" MAX_LENGTH=\"3\"");
    ASSERT_NE(g, nullptr);
    const std::vector<uint32_t> order = g->getSequence();
    // If this click counted, the same item clicked again after the show would be taken as the
    // second of the order.
    click(*g->getWindows()[order[0]]); // still showing
    ASSERT_NO_FATAL_FAILURE(waitForTurn(*g));
    EXPECT_EQ(g->getSequence(), order);
    click(*g->getWindows()[order[0]]);
    // With four items, the next index modulo 4 always differs from the right one: 3 becomes 0.
    click(*g->getWindows()[(order[1] + 1) % 4]); // wrong
    // Input closes within the wrong click itself, before another frame has run.
    EXPECT_FALSE(g->isInputEnabled());
    EXPECT_EQ(g->getSequence(), order) << "the same order";
    EXPECT_EQ(g->getLength(), 3u);
    ASSERT_NO_FATAL_FAILURE(waitForTurn(*g));
    repeat(*g, 3);
    // The mistake cost no stage: repeating the three items still leads on to a stage of 4.
    EXPECT_EQ(g->getLength(), 4u);
}

TEST_F(Sequence, TimeRunningOutEndsNothingAndWithoutItemsNothingIsShown) {
    // These lengths make a single stage of one item, so one right click is enough to win once the
    // time is over.
    Sequenz* g = play(L"MIN_LENGTH=\"1\" MAX_LENGTH=\"0\"");
    ASSERT_NE(g, nullptr);
    // 310 seconds against the 300 of LSG_TIME; the show has long ended, so the player's turn is
    // still open.
    frames(310, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    ASSERT_TRUE(g->isInputEnabled());
    repeat(*g, 1);
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    // The win still counts after the time has run out, but no share of the time is left to report.
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);

    g = play(L"", 0);
    ASSERT_NE(g, nullptr);
    frames(50, 0.1);
    EXPECT_TRUE(g->getSequence().empty());
    EXPECT_FALSE(g->isInputEnabled());
}

// The shipped game's stones reach their particles: each stone has its
// effect in the shipped particle file, a stone shown starts it on the
// mini-games' layer, the game steps it, and nothing of it stays once the
// game has left.
TEST_F(Sequence, ShippedStonesStartTheirParticlesAndTakeThemAlong) {
    testsupport::ShippedArchive shipped;
    ASSERT_TRUE(shipped.ok());
    Solitaire::PartikelManager& particles = Solitaire::PartikelManager::instance();
    // The particle manager is shared by the whole process, so it is emptied here and again at the
    // end to keep other tests apart.
    particles.clear();
    ASSERT_TRUE(particles.loadFile(L"data\\Level\\Partikel.par"));
    ASSERT_TRUE(particles.loadFile(L"data\\Partikel.par"));
    for (const wchar_t* file : {L"data\\GUI\\look.gui", L"data\\GUI\\minigame.gui"}) {
        Ostrel::XMLNode node;
        ASSERT_TRUE(node.load(file));
        gui().loadGui(node);
    }
    Ostrel::XMLNode root;
    ASSERT_TRUE(root.load(L"data\\Games\\minigames.min"));
    manager().load(root);
    manager().initGUI();
    Sequenz* g = nullptr;
    for (Solitaire::Minispiel* game : manager().getGames())
        if (auto* found = dynamic_cast<Sequenz*>(game))
            g = found;
    ASSERT_NE(g, nullptr);
    // With no windows at all, the size comparison and the loop over the effects would pass without
    // checking anything.
    ASSERT_FALSE(g->getWindows().empty());
    ASSERT_EQ(g->getParticleTemplates().size(), g->getWindows().size());
    for (Solitaire::SolPartikel* effect : g->getParticleTemplates())
        ASSERT_NE(effect, nullptr) << "every stone has its effect";

    // Counts emitters and particles together, reading the live lists anew at each call, so one
    // function serves both before and after the game leaves.
    auto onLayer = [&] {
        size_t n = 0;
        for (const auto* e : particles.getLiveEmitters())
            n += e->getLayer() == Sequenz::kParticleLayer;
        for (const auto* p : particles.getLiveParticles())
            n += p->getLayer() == Sequenz::kParticleLayer;
        return n;
    };
    manager().setActiveGame(g);
    manager().showHelp(false, 0.0f);
    settle();
    // Small steps for up to five seconds, stopping as soon as a stone is shown, so that the second
    // stone has not yet added an emitter of its own.
    for (int i = 0; i < 100 && g->getShowPos() == Sequenz::kNone; ++i)
        frame(0.05);
    ASSERT_EQ(g->getShowPos(), 0u) << "the first stone is shown";
    ASSERT_EQ(particles.getLiveEmitters().size(), 1u);
    const Solitaire::SolPartikelEmitter* effect = particles.getLiveEmitters()[0];
    EXPECT_EQ(effect->getLayer(), Sequenz::kParticleLayer);
    frames(3, 0.05);
    // The emitter itself counts as one, so only a sum above one proves that it has given off
    // particles.
    EXPECT_GT(onLayer(), 1u) << "the game steps its effect: it emits";
    // Leaving in the middle of the show is the case that matters: the emitter and its particles
    // are still alive at this moment.
    manager().setActiveGame(nullptr);
    EXPECT_EQ(onLayer(), 0u) << "nothing of it stays behind the game";
    manager().clear();
    gui().clear();
    particles.clear();
}
