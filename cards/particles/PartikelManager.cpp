/*
 * Keeps two kinds of object in vectors of raw pointers, templates and live objects, and gives up
 * its own reference when one leaves its list. Loading fills the template lists from an XML tree;
 * spawning looks an emitter template up by name, clones it, starts the clone and hands it to the
 * live list. From then on update advances the live objects and releases finished ones, while the
 * two drawing walks select them by layer. Both live lists share one size limit, so anything added
 * passes the same check and is released when there is no room.
 */
#include "cards/particles/PartikelManager.h"

#include "cards/RenderList.h"
#include "cards/particles/SolPartikel.h"
#include "cards/particles/SolPartikelEmitter.h"
#include "core/Logger.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"
#include "graphics2d/AnimationLibrary.h"

#include <cmath>
#include <set>

namespace Solitaire {

using namespace Ostrel;

namespace {

constexpr float kPi = 3.14159265f;

// The wildcard counts only as the wanted layer: an object whose own layer is PARTICLE_LAYER_ALL
// does not match a walk over layer 0.
bool layerMatches(uint16_t wanted, uint16_t layer) {
    return wanted == PARTICLE_LAYER_ALL || wanted == layer;
}

// Unknown effect names, each reported once.
void reportUnknownEffect(const std::wstring& name) {
    static std::set<std::wstring> reported;
    if (reported.insert(name).second)
        logWarning(L"Particles: no emitter template \"" + name + L"\"");
}

// Updates each object of the layer and drops the finished ones, keeping the
// order of the rest. Objects appended during the walk are walked too.
template <class T> void updateList(std::vector<T*>& list, const float& dt, const uint16_t& layer) {
    // Survivors are packed towards the front: with four objects of which the second is finished,
    // kept ends at 3 and the resize cuts the stale last slot. The walk goes by index and asks for
    // the size again each time, because an append during update may move the vector's storage. A
    // finished object of another layer stays until its own layer is updated.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        T* object = list[i];
        if (layerMatches(layer, object->getLayer())) {
            object->update(dt);
            if (object->isFinished()) {
                object->release();
                continue;
            }
        }
        list[kept++] = object;
    }
    list.resize(kept);
}

} // namespace

PartikelManager& PartikelManager::instance() {
    // The animation library comes first so that it outlives the live
    // particles, whose animations hold its textures.
    AnimationLibrary::instance();
    static PartikelManager manager;
    return manager;
}

PartikelManager::~PartikelManager() {
    clear();
}

// The kinds are read in three passes, so their order in the file does not matter. Particle
// templates come before emitter templates because building a template may look up particle
// templates already in the list. Within one kind the order does count: a particle template can
// inherit only from one that was added before it. Repeated calls add to the lists.
void PartikelManager::load(XMLNode& root) {
    std::set<std::wstring> unknown;
    for (const XMLNode* child : root.getChildren()) {
        const std::wstring& name = child->getName();
        if (name != L"ANIMATIONEN" && name != L"PARTIKEL_VORLAGE" && name != L"EMITTER_VORLAGE" &&
            unknown.insert(name).second)
            logWarning(L"Particle file: unknown element \"" + name + L"\" ignored");
    }
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() != L"ANIMATIONEN")
            continue;
        const XMLAttribute* file = child->findAttribute(L"FILE");
        if (!file) {
            logWarning(L"Particle file: ANIMATIONEN without FILE ignored");
            continue;
        }
        XMLNode animations;
        if (animations.load(file->getValue()))
            AnimationLibrary::instance().load(animations);
        else
            logWarning(L"Particle file: animation file \"" + file->getValue() + L"\" cannot be read");
    }
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() == L"PARTIKEL_VORLAGE")
            m_particleTemplates.push_back(new SolPartikel(*child));
    }
    for (XMLNode* child : root.getChildren()) {
        if (child->getName() == L"EMITTER_VORLAGE")
            m_emitterTemplates.push_back(new SolPartikelEmitter(*child));
    }
}

bool PartikelManager::loadFile(const std::wstring& path) {
    XMLNode root;
    if (!root.load(path)) {
        logWarning(L"Particle file \"" + path + L"\" cannot be read; no templates from it");
        return false;
    }
    load(root);
    return true;
}

SolPartikel* PartikelManager::findParticleTemplate(const std::wstring& name) const {
    for (SolPartikel* t : m_particleTemplates)
        if (t->getName() == name)
            return t;
    return nullptr;
}

SolPartikelEmitter* PartikelManager::findEmitterTemplate(const std::wstring& name) const {
    for (SolPartikelEmitter* t : m_emitterTemplates)
        if (t->getName() == name)
            return t;
    return nullptr;
}

SolPartikel* PartikelManager::findTemplate(const std::wstring& name) const {
    if (SolPartikel* t = findParticleTemplate(name))
        return t;
    return findEmitterTemplate(name);
}

// The clone is started before the list is checked for room, so a full list also yields null here,
// and the emitter must not be touched after addParticle has refused it. The cast relies on the
// clone of an emitter template being an emitter.
SolPartikelEmitter* PartikelManager::spawn(const std::wstring& name, const D3DXVECTOR2& point) {
    SolPartikelEmitter* t = findEmitterTemplate(name);
    if (!t) {
        reportUnknownEffect(name);
        return nullptr;
    }
    auto* e = static_cast<SolPartikelEmitter*>(t->clone());
    e->start(point);
    return addParticle(e) ? e : nullptr;
}

SolPartikelEmitter* PartikelManager::spawnOn(const std::wstring& name, RenderObjekt* object) {
    SolPartikelEmitter* e = spawn(name, D3DXVECTOR2(0.0f, 0.0f));
    if (e)
        e->setEmitObject(object);
    return e;
}

// The path is built only once the emitter exists, so a failed spawn leaves no path without an
// owner. Mode 0 lets the path place the emitter, which is why starting it at (0, 0) does no harm.
SolPartikelEmitter* PartikelManager::spawnAlongPath(const std::wstring& name, const D3DXVECTOR2& from,
                                                    const D3DXVECTOR2& to, const float& amplitude,
                                                    const int32_t& waves) {
    SolPartikelEmitter* e = spawnOn(name, nullptr);
    if (e)
        e->setSpline(makeWavePath(from, to, amplitude, waves), 0);
    return e;
}

// From (0, 0) to (100, 0) with amplitude 0.1 and one wave there are 8 points plus the end. Point 4
// has t = 0.5, sine 1 and a swing of 0.1 x 100 x 0.5 = 5 along side (0, -1), which gives (50, -5).
// With zero or negative waves the path is the single point b.
Spline* PartikelManager::makeWavePath(const D3DXVECTOR2& a, const D3DXVECTOR2& b, const float& amplitude,
                                      const int32_t& waves) {
    const int32_t n = waves > kMaxPathWaves ? kMaxPathWaves : waves;
    const D3DXVECTOR2 d = b - a;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    // Equal end points give a zero direction instead of a division by zero; the swing is then zero
    // too.
    const D3DXVECTOR2 u = length > 0.0f ? d / length : D3DXVECTOR2(0.0f, 0.0f);
    const D3DXVECTOR2 side(u.y, -u.x);
    auto* path = new Spline();
    std::vector<SplineControlPoint>& points = path->getControlPoints();
    const int32_t count = n > 0 ? 8 * n : 0;
    SplineControlPoint pattern;
    pattern.m_functions[0] = SplineControlPoint::interpolatorFor(SplineControlPoint::CATMULL);
    pattern.m_types[0] = SplineControlPoint::CATMULL;
    for (int32_t i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        const D3DXVECTOR2 p =
            a + d * t + side * (amplitude * length * (1.0f - t) * std::sin(kPi * float(n) * t));
        SplineControlPoint point = pattern;
        point.m_position = D3DXVECTOR3(p.x, p.y, 0.0f);
        points.push_back(point);
    }
    // The loop stops one step short of t = 1, and b is added as given, so the path ends exactly
    // there without rounding.
    SplineControlPoint last;
    last.m_position = D3DXVECTOR3(b.x, b.y, 0.0f);
    points.push_back(last);
    path->update();
    return path;
}

bool PartikelManager::isFull() const {
    return m_liveEmitters.size() + m_liveParticles.size() >= kMaxLiveObjects;
}

// The flag keeps a full system from logging once per dropped particle. It is cleared when update
// finds room again or the live lists are emptied.
void PartikelManager::reportFull() {
    if (!isFull() || m_fullReported)
        return;
    logWarning(L"Particles: " + std::to_wstring(kMaxLiveObjects) +
               L" live particles reached; further emissions are dropped");
    m_fullReported = true;
}

bool PartikelManager::addParticle(SolPartikelEmitter* emitter) {
    if (!emitter)
        return false;
    if (isFull()) {
        reportFull();
        emitter->release();
        return false;
    }
    m_liveEmitters.push_back(emitter);
    return true;
}

bool PartikelManager::addLiveParticle(SolPartikel* particle) {
    if (!particle)
        return false;
    if (isFull()) {
        reportFull();
        particle->release();
        return false;
    }
    m_liveParticles.push_back(particle);
    return true;
}

// Emitters go first, so a particle that joins the particle list while they update gets its first
// step in this same call.
void PartikelManager::update(const float& dt, const uint16_t& layer) {
    updateList(m_liveEmitters, dt, layer);
    updateList(m_liveParticles, dt, layer);
    if (!isFull())
        m_fullReported = false;
}

void PartikelManager::collectRenderObjects(RenderContext& context, RenderList& list) {
    for (SolPartikelEmitter* e : m_liveEmitters)
        if (layerMatches(context.layer, e->getLayer()))
            e->addToRenderList(context, list);
    for (SolPartikel* p : m_liveParticles)
        if (layerMatches(context.layer, p->getLayer()))
            p->addToRenderList(context, list);
}

void PartikelManager::render(RenderContext& context) {
    for (SolPartikelEmitter* e : m_liveEmitters)
        if (layerMatches(context.layer, e->getLayer()))
            e->render(context);
    for (SolPartikel* p : m_liveParticles)
        if (layerMatches(context.layer, p->getLayer()))
            p->render(context);
}

void PartikelManager::clearLive() {
    // Released from copies: a release may not touch the lists being emptied.
    std::vector<SolPartikelEmitter*> emitters;
    emitters.swap(m_liveEmitters);
    std::vector<SolPartikel*> particles;
    particles.swap(m_liveParticles);
    for (SolPartikelEmitter* e : emitters)
        e->release();
    for (SolPartikel* p : particles)
        p->release();
    m_fullReported = false;
}

// Template lists are emptied before their objects are released, so a lookup made during a release
// finds no template that is about to go.
void PartikelManager::clear() {
    clearLive();
    std::vector<SolPartikelEmitter*> emitters;
    emitters.swap(m_emitterTemplates);
    std::vector<SolPartikel*> particles;
    particles.swap(m_particleTemplates);
    for (SolPartikelEmitter* e : emitters)
        e->release();
    for (SolPartikel* p : particles)
        p->release();
}

} // namespace Solitaire
