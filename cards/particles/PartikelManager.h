#pragma once
// The registry of the particle system: the particle and emitter templates of
// the particle files and every live particle and emitter. Game code starts an
// effect by the name of an emitter template, at a point, over a table object
// or along a wavy path; the manager updates the live effects once per frame,
// drops the finished ones and hands them to the table renderer by layer.

#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class Spline;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

struct RenderContext;
class RenderList;
class SolPartikel;
class SolPartikelEmitter;
class RenderObjekt;

class PartikelManager {
public:
    // Live particles and emitters together never exceed this: an effect that
    // emits itself without a limit stops growing here.
    static constexpr size_t kMaxLiveObjects = 8192;
    // Waves of one path at most (each wave is eight control points).
    static constexpr int32_t kMaxPathWaves = 256;

    static PartikelManager& instance();

    PartikelManager(const PartikelManager&) = delete;
    PartikelManager& operator=(const PartikelManager&) = delete;

    // The root of a particle file: animation files, particle templates, emitter templates.
    void load(Ostrel::XMLNode& root);
    // Reads the file through the "DEFAULT" search order and loads it; false
    // (with a log line) when it cannot be read.
    bool loadFile(const std::wstring& path);

    // Particle templates first, then emitter templates; exact, case-sensitive, first match.
    SolPartikel* findTemplate(const std::wstring& name) const;
    SolPartikel* findParticleTemplate(const std::wstring& name) const;
    SolPartikelEmitter* findEmitterTemplate(const std::wstring& name) const;

    // The spawn operations return the live emitter without a reference for
    // the caller (the live list owns it), or null for an unknown name.
    SolPartikelEmitter* spawn(const std::wstring& name, const D3DXVECTOR2& point);
    SolPartikelEmitter* spawnOn(const std::wstring& name, RenderObjekt* object);
    SolPartikelEmitter* spawnAlongPath(const std::wstring& name, const D3DXVECTOR2& from,
                                       const D3DXVECTOR2& to, const float& amplitude, const int32_t& waves);
    // A new path owned by the caller: from a to b, swinging sideways in n
    // half-waves whose amplitude starts at A x |b - a| and shrinks to 0 at b.
    static Ostrel::Spline* makeWavePath(const D3DXVECTOR2& from, const D3DXVECTOR2& to,
                                        const float& amplitude, const int32_t& waves);

    // The list takes over the caller's reference. False (and the reference
    // dropped) when the live lists are full.
    bool addParticle(SolPartikelEmitter* emitter);
    bool addLiveParticle(SolPartikel* particle);
    bool isFull() const;
    // Logs once that the lists are full, until they have room again.
    void reportFull();

    // dt in seconds; layer 65535 updates every layer.
    void update(const float& dt, const uint16_t& layer);
    void collectRenderObjects(RenderContext& context, RenderList& list);
    // The context's layer drawn at once, in list order, unsorted.
    void render(RenderContext& context);
    // Releases every template and live object.
    void clear();
    // Releases the live objects only.
    void clearLive();

    const std::vector<SolPartikel*>& getParticleTemplates() const { return m_particleTemplates; }
    const std::vector<SolPartikel*>& getLiveParticles() const { return m_liveParticles; }
    const std::vector<SolPartikelEmitter*>& getEmitterTemplates() const { return m_emitterTemplates; }
    const std::vector<SolPartikelEmitter*>& getLiveEmitters() const { return m_liveEmitters; }

private:
    PartikelManager() = default;
    ~PartikelManager();

    std::vector<SolPartikel*> m_particleTemplates;
    std::vector<SolPartikel*> m_liveParticles;
    std::vector<SolPartikelEmitter*> m_emitterTemplates;
    std::vector<SolPartikelEmitter*> m_liveEmitters;
    bool m_fullReported = false;
};

} // namespace Solitaire
