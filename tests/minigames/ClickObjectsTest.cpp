// The click-the-objects game: passes of a target among turning silhouettes,
// clicked through the GUI system at the forms' places on the field.

#include "MinigameHarness.h"

#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Shapes.h"
#include "graphics2d/Texture.h"
#include "minigames/MinispielRandom.h"
#include "minigames/ObjekteAnklicken.h"

using namespace minitest;
using Solitaire::ObjekteAnklicken;

namespace {

// Three form animations, "MG_FORM_A" .. "MG_FORM_C", on plain textures.
void formAnimations() {
    // The library is one shared instance that outlives a single test, while SetUp calls this
    // before each one. Finding the first animation is taken as proof that the three are loaded, so
    // they must be added together.
    Ostrel::AnimationLibrary& library = Ostrel::AnimationLibrary::instance();
    if (library.findAnimation(L"MG_FORM_A"))
        return;
    std::wstring text = L"<ANI>";
    for (const wchar_t* k : {L"A", L"B", L"C"}) {
        auto* t = new Ostrel::Texture2D();
        // A failed ASSERT leaves this function but not the SetUp that called it; the test would go
        // on without the animations.
        ASSERT_TRUE(t->create(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        // The name has to match the TEXTUR attribute written into the XML below, which is how the
        // frames refer to the texture.
        t->setName(std::wstring(L"mg_form_") + k);
        library.getTextures().addTexture(t, true);
        text += std::wstring(L"<ANIMATION_2D NAME=\"MG_FORM_") + k + L"\"><FRAMES TEXTUR=\"mg_form_" + k +
                L"\"/></ANIMATION_2D>";
    }
    Ostrel::XMLNode root = testsupport::parse(text + L"</ANI>");
    library.load(root);
}

std::wstring objectTemplates() {
    std::wstring t = window(L"OBJEKT_ANKLICKEN_FENSTER", L"WINDOW", 0, 0, 1024, 768, L"", false);
    t += window(L"OBJEKT_ANKLICKEN_VORSCHAU", L"WINDOW", 20, 100, 160, 160);
    // The forms are placed on this field of 800 x 560 pixels. Their positions and sizes are kept
    // as fractions, so a form's place on the screen has to be asked from the game.
    t += window(L"OBJEKT_ANKLICKEN_SPIEL", L"WINDOW", 200, 100, 800, 560);
    t += window(L"OBJEKT_ANKLICKEN_CANCEL", L"BUTTON", 900, 700, 100, 40);
    t += window(L"OBJEKT_ANKLICKEN_HILFE", L"BUTTON", 780, 700, 100, 40);
    t += timerBar(L"TIMER_BAR", 300, 20);
    return t;
}

// kinds takes the first so many of the three animations and must not exceed 3, the length of
// names. Keys missing from attributes are left to the game's own defaults.
std::wstring objectGame(const std::wstring& attributes, int kinds = 3) {
    std::wstring forms;
    const wchar_t* names[] = {L"A", L"B", L"C"};
    for (int i = 0; i < kinds; ++i)
        forms += std::wstring(L"<FORM ANIMATION=\"MG_FORM_") + names[i] + L"\"/>";
    return L"<MINIGAMES><MINISPIEL TYPE=\"OBJEKT_KLICKEN\" NAME=\"MINIGAME_1\" LSG_TIME=\"120\" TIMER=\"2\" "
           L"HILFE_ID=\"MG_HELP\" " +
           attributes + L">" + forms + L"</MINISPIEL></MINIGAMES>";
}

// Writes one letter for each signal into a single list, so a test can check which signals came,
// how many, and in what order.
struct ObjectSignals : sigslot::has_slots {
    std::vector<char> order; // 'c' correct step, 'm' move, 'w' wrong
    void step(Solitaire::Minispiel&) { order.push_back('c'); }
    void move(Solitaire::Minispiel&) { order.push_back('m'); }
    void wrongOne(Solitaire::Minispiel&) { order.push_back('w'); }
};

// Fixture that adds the form animations and the signal log to the common setup. By the game's
// convention element 0 of getFormen() is the target and the rest are distractors.
class ClickObjects : public MinigameTest {
protected:
    void SetUp() override {
        MinigameTest::SetUp();
        formAnimations();
        manager().correctStep.connect(&m_signals, &ObjectSignals::step);
        manager().moveMade.connect(&m_signals, &ObjectSignals::move);
        manager().wrongAnswer.connect(&m_signals, &ObjectSignals::wrongOne);
    }
    // The slots are disconnected before the base class tears down its part, the reverse of the
    // order in SetUp.
    void TearDown() override {
        manager().correctStep.disconnect(&m_signals);
        manager().moveMade.disconnect(&m_signals);
        manager().wrongAnswer.disconnect(&m_signals);
        MinigameTest::TearDown();
    }
    // May be called several times within a test: it clears games, windows, finishes and signals
    // first, so counts start from 0. Pointers from an earlier call must not be used afterwards. It
    // returns null after a recorded failure, which callers have to check.
    ObjekteAnklicken* play(const std::wstring& definitions, uint32_t seed = 3) {
        manager().clear();
        gui().clear();
        m_events.finishes.clear();
        m_signals.order.clear();
        // The seed is set before the game is loaded and started, so that a run with the same seed
        // draws the same forms and places.
        Solitaire::seedMinispielRandom(seed);
        loadGames(objectTemplates(), definitions);
        auto* g = dynamic_cast<ObjekteAnklicken*>(manager().findByName(L"MINIGAME_1"));
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_TRUE(start(L"MINIGAME_1"));
        clickWindow(L"MINISPIEL_H_OKButton");
        settle();
        return g;
    }
    // The transform holds the top left corner and the size, so half the size is added to reach the
    // middle: a form at 300 that is 80 wide gives 340.
    static D3DXVECTOR2 centre(const ObjekteAnklicken& g, const ObjekteAnklicken::Form& f) {
        const Ostrel::SpriteTransform t = g.getFormTransform(f);
        return D3DXVECTOR2(t.position.x + t.size.x * 0.5f, t.position.y + t.size.y * 0.5f);
    }
    void clickPoint(const D3DXVECTOR2& p) {
        mouseMove(p.x, p.y);
        clickAt(p.x, p.y);
    }
    ObjectSignals m_signals;
};

} // namespace

TEST_F(ClickObjects, ClickingTheTargetEveryPassWinsAfterTheFade) {
    // ANZAHL counts the distractors without the target, so 4 gives the five forms checked in each
    // pass.
    ObjekteAnklicken* g = play(objectGame(L"RUNDEN=\"3\" ANZAHL=\"4\" SIZE=\"0.12\""));
    ASSERT_NE(g, nullptr);
    // Thirty of the 120 seconds go by before the first click, which makes the share left at the
    // end 90 / 120 = 0.75.
    frames(30, 1.0);
    for (int pass = 0; pass < 3; ++pass) {
        // The passes count from 0, and the next one is laid out within the click itself: no frame
        // is run between the clicks.
        ASSERT_EQ(g->getRunde(), pass);
        ASSERT_EQ(g->getFormen().size(), 5u);
        // The target is clicked even where a distractor lies over it.
        clickPoint(centre(*g, *g->getFormen()[0]));
    }
    // A correct click signals a step and no separate move.
    EXPECT_EQ(m_signals.order, (std::vector<char>{'c', 'c', 'c'}));
    EXPECT_TRUE(g->isFinished(false));
    EXPECT_EQ(g->getFormen().size(), 5u) << "the last pass stays on screen";
    clickPoint(centre(*g, *g->getFormen()[0]));
    EXPECT_EQ(m_signals.order.size(), 3u) << "clicks after solving are ignored";
    EXPECT_TRUE(m_events.finishes.empty());
    // One second more than the finish delay of 2, during which the clock stands.
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_NEAR(m_events.finishes[0].fraction, 0.75f, 0.02f);
}

TEST_F(ClickObjects, AClickOnAnotherFormOnlyIsWrongAndChangesNothing) {
    ObjekteAnklicken* g = play(objectGame(L"RUNDEN=\"3\" ANZAHL=\"6\" SIZE=\"0.1\""));
    ASSERT_NE(g, nullptr);
    const ObjekteAnklicken::Form& target = *g->getFormen()[0];
    const auto targetQuad = g->getFormTransform(target).toQuad();
    // A click that also hits the target counts as correct, even under a distractor. The search
    // therefore takes the first distractor whose centre lies outside the target's turned outline;
    // without this the click below could win the pass.
    const ObjekteAnklicken::Form* other = nullptr;
    for (size_t i = 1; i < g->getFormen().size() && !other; ++i)
        if (!targetQuad.contains(centre(*g, *g->getFormen()[i])))
            other = g->getFormen()[i];
    ASSERT_NE(other, nullptr);
    const float rotation = other->m_rotation;
    clickPoint(centre(*g, *other));
    // A wrong click is reported twice, first as a move made and then as a wrong answer. The pass
    // goes on with the same forms.
    EXPECT_EQ(m_signals.order, (std::vector<char>{'m', 'w'}));
    EXPECT_EQ(g->getRunde(), 0);
    EXPECT_EQ(other->m_rotation, rotation);
    // A click on no form does nothing.
    const FRECT field = g->getSpiel()->getRect();
    // Two pixels in from the corner is on the field but clear of the forms, which keep a margin to
    // its edge. Such a click is not even counted as a move.
    clickPoint(D3DXVECTOR2(field.left + 2, field.top + 2));
    EXPECT_EQ(m_signals.order.size(), 2u);
}

TEST_F(ClickObjects, TimeRunningOutEndsNothing) {
    // With one pass and no distractors a single click on the target solves the game.
    ObjekteAnklicken* g = play(objectGame(L"RUNDEN=\"1\" ANZAHL=\"0\""));
    ASSERT_NE(g, nullptr);
    // Five seconds past the limit: the clock stays at exactly 0, no end is reported, and the
    // target can still be clicked.
    frames(125, 1.0);
    EXPECT_EQ(g->getTimeLeft(), 0.0);
    EXPECT_TRUE(m_events.finishes.empty());
    clickPoint(centre(*g, *g->getFormen()[0]));
    frames(3, 1.0);
    ASSERT_EQ(m_events.finishes.size(), 1u);
    EXPECT_EQ(m_events.finishes[0].fraction, 0.0f);
}

// What a pass holds: sizes and places, distractor counts, kinds.
TEST_F(ClickObjects, PassesFollowTheirKeys) {
    // minForms and maxForms include the target, so three to six distractors mean four to seven
    // forms. Distractors must differ in kind from the target: with a single kind there is none
    // left for them, and the five asked for are dropped. A negative ANZAHL acts like 0. For RUNDEN
    // 0 the wide range leaves the number of forms open, as being solved is what counts there.
    struct Case {
        const char* what;
        std::wstring attributes;
        int kinds;
        size_t minForms, maxForms;
        bool solvedAtOnce;
    } cases[] = {
        {"size 0.2, three to six distractors", L"SIZE=\"0.2\" ANZAHL=\"3 6\"", 3, 4, 7, false},
        {"one kind: the target alone", L"ANZAHL=\"5\"", 1, 1, 1, false},
        {"no kinds: nothing to place", L"ANZAHL=\"5\"", 0, 0, 0, false},
        {"no distractors asked", L"ANZAHL=\"-2\"", 3, 1, 1, false},
        {"no passes: solved at once", L"RUNDEN=\"0\"", 3, 0, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counts and places are drawn at random, so several seeds are tried; with one seed a wrong
        // range could pass by luck.
        for (uint32_t seed : {1u, 2u, 3u, 4u}) {
            ObjekteAnklicken* g = play(objectGame(c.attributes, c.kinds), seed);
            ASSERT_NE(g, nullptr);
            // No click has been made yet, so a game that is finished here was solved by its start.
            EXPECT_EQ(g->isFinished(false), c.solvedAtOnce);
            EXPECT_GE(g->getFormen().size(), c.minForms);
            EXPECT_LE(g->getFormen().size(), c.maxForms);
            // Element 0 is the target's kind. When there are no kinds at all the loop does not
            // run, so the element is not read.
            for (size_t i = 1; i < g->getKinds().size(); ++i)
                EXPECT_NE(g->getKinds()[i], g->getKinds()[0]) << "a distractor of the target's kind";
            // Places are checked just for the case that sets SIZE, because the limits below are
            // worked out for a size of 0.2.
            if (c.attributes.find(L"SIZE") != std::wstring::npos)
                for (const ObjekteAnklicken::Form* f : g->getFormen()) {
                    EXPECT_FLOAT_EQ(f->m_width, 0.2f);
                    // The limits leave half a form's size free at either edge: from 0.2 / 2 = 0.1
                    // up to 1 - 0.2 - 0.1 = 0.7. The small tolerance takes up float rounding.
                    EXPECT_GE(f->m_x, 0.1f - 1e-6f);
                    EXPECT_LE(f->m_x, 0.7f + 1e-6f);
                    EXPECT_GE(f->m_y, 0.1f - 1e-6f);
                    EXPECT_LE(f->m_y, 0.7f + 1e-6f);
                }
        }
    }
}
