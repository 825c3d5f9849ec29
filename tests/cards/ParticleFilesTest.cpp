// The shipped particle files, read through the archive as the game reads
// them: every effect the table and the game name exists, every particle it
// can emit has an animation the library knows, and every effect starts,
// shows particles and ends.

#include "ParticleTestUtil.h"

#include "cards/styles/Kartenset.h"
#include "core/Logger.h"
#include "core/files/File.h"
#include "graphics2d/Texture2DAnimation.h"
#include "platform/win32/FileSystem.h"

#include <set>

using namespace Solitaire;
using namespace parttest;
using Ostrel::LogCapture;

namespace {

// The card set's emitter names and the game's own effects.
std::vector<std::wstring> effectNames() {
    std::vector<std::wstring> names;
    // The card set's names come from defaultEmitter, so a changed start value is checked against
    // the files without a change here.
    for (uint32_t i = 0; i < Kartenset::EMITTER_COUNT; ++i)
        names.push_back(Kartenset::defaultEmitter(i));
    for (const wchar_t* name : {L"TIPP_READY_EMITTER", L"TIPP_READY_EMITTER_ERINNERN", L"GOD_READY_EMITTER",
                                L"GOD_READY_EMITTER_ERINNERN", L"SOLITAIRE_ACHIVE_PARTIKEL_BRONZE",
                                L"SOLITAIRE_ACHIVE_PARTIKEL_SILBER", L"SOLITAIRE_ACHIVE_PARTIKEL_GOLD"})
        names.push_back(name);
    return names;
}

// Loads both shipped particle files for each test and fails on any line the loader logs.
class ShippedParticles : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        startDevice();
        // The archive goes into a shared manager, so it is mounted once and kept for the tests
        // that follow. The flag is set before the attempt: after a failed mount the later tests do
        // not try again.
        static bool mounted = false;
        if (!mounted) {
            mounted = true;
            auto* gob = new Ostrel::GOBFile(L"BASEGOB", win32::hostToWide(OSTREL_RUN_DIR "/vexar.gob"), 0);
            ASSERT_NE(gob->getHandle(), nullptr) << "build the vexar_gob target first";
            Ostrel::GOBManager::instance()->addArchive(gob);
            // The lookup order is built after the archive has joined, since the loads below go
            // through it.
            Ostrel::GOBManager::instance()->buildDefaultOrder(0);
        }
        // Captures from here on, so only messages of the two loads count.
        LogCapture log;
        ASSERT_TRUE(manager().loadFile(L"data\\Level\\Partikel.par"));
        ASSERT_TRUE(manager().loadFile(L"data\\Partikel.par"));
        EXPECT_TRUE(log.text().empty()) << std::string(log.text().begin(), log.text().end());
    }

    // Every particle template an emitter can emit, through nested emitters.
    void collectEmitted(SolPartikelEmitter* emitter, std::set<SolPartikel*>& out) {
        for (const auto& entry : emitter->getEntries()) {
            // Entries refer to templates by name, so each link has to be looked up and may lead
            // nowhere.
            SolPartikel* t = manager().findTemplate(entry->name);
            ASSERT_NE(t, nullptr) << "\"" << std::string(entry->name.begin(), entry->name.end()) << "\" in "
                                  << std::string(emitter->getName().begin(), emitter->getName().end());
            // A template already in the set is not entered again, which both avoids repeats and
            // ends the recursion when emitters name each other in a circle.
            if (!out.insert(t).second)
                continue;
            if (t->isEmitter())
                collectEmitted(static_cast<SolPartikelEmitter*>(t), out);
        }
    }
};

} // namespace

TEST_F(ShippedParticles, EveryNamedEffectEmitsOnlyParticlesWithAnimations) {
    for (const std::wstring& name : effectNames()) {
        SolPartikelEmitter* effect = manager().findEmitterTemplate(name);
        ASSERT_NE(effect, nullptr) << std::string(name.begin(), name.end());
        std::set<SolPartikel*> emitted;
        // The set holds nested emitters too; the loop below skips them because what they emit has
        // been collected beside them.
        collectEmitted(effect, emitted);
        EXPECT_FALSE(emitted.empty());
        for (SolPartikel* p : emitted) {
            if (p->isEmitter())
                continue;
            const std::string who(p->getName().begin(), p->getName().end());
            ASSERT_FALSE(p->getAnimationNames().empty()) << who;
            EXPECT_GT(p->getRanges().lifetime[0], 0.0f) << who;
            EXPECT_GT(p->getRanges().size[0].x, 0.0f) << who;
            for (const std::wstring& a : p->getAnimationNames()) {
                Ostrel::Texture2DAnimation* animation = Ostrel::AnimationLibrary::instance().findAnimation(a);
                ASSERT_NE(animation, nullptr) << who;
                // Checked before getFrames()[0] is read, since an empty animation has no first
                // frame.
                ASSERT_GE(animation->getFrameCount(), 1u) << who;
                Ostrel::Texture2D* texture = animation->getFrames()[0].getTexture();
                ASSERT_NE(texture, nullptr) << who;
                EXPECT_GT(texture->getWidth(), 0u) << who;
            }
        }
    }
}

TEST_F(ShippedParticles, EveryEffectShowsParticlesAndEnds) {
    // One card with a 22 x 32 picture shown at 88 x 128 serves all effects; a transparent border
    // two pixels wide keeps the opaque area smaller than the card.
    auto* card = new FakeDrawable();
    card->m_transform = Ostrel::SpriteTransform(D3DXVECTOR2(300, 200), D3DXVECTOR2(88, 128));
    card->m_texture = libraryTexture(L"PT_CARD_SHAPE", 22, 32, [](UINT x, UINT y) {
        return (x > 1 && y > 1 && x < 20 && y < 30) ? 0xFFFFFFFF : 0;
    });
    for (const std::wstring& name : effectNames()) {
        const std::string who(name.begin(), name.end());
        // Leftovers of the previous effect would otherwise count towards this one's peak.
        manager().clearLive();
        SolPartikelEmitter* e = manager().spawnOn(name, card);
        ASSERT_NE(e, nullptr) << who;
        size_t most = 0;
        // One second at 60 frames. The peak is kept, not the final count, as a short effect may
        // already be over by then.
        for (int frame = 0; frame < 60; ++frame) {
            manager().update(1.0f / 60.0f, PARTICLE_LAYER_ALL);
            most = std::max(most, manager().getLiveParticles().size());
        }
        EXPECT_GT(most, 0u) << who;
        // Effects held alive by the game are told to end; then everything dies.
        if (!manager().getLiveEmitters().empty())
            e->setFinishOverride(1);
        // At most 5 s more, so an effect that does not die fails the checks below instead of
        // looping for ever.
        for (int frame = 0; frame < 300 && !manager().getLiveParticles().empty(); ++frame)
            manager().update(1.0f / 60.0f, PARTICLE_LAYER_ALL);
        EXPECT_TRUE(manager().getLiveParticles().empty()) << who;
        EXPECT_TRUE(manager().getLiveEmitters().empty()) << who;
    }
    card->release();
}
