/*
 * Emits clones of named particle templates over the emitter's own life. load fills the entries
 * from a definition, start draws the rate and the count limit, and update turns elapsed time into
 * calls of emit. selectActiveEntries narrows the entries to those allowed at the present age and
 * prepares their cumulative weights, from which emit draws one. emit then takes a start point from
 * emissionSource, or the emitter's own position, and hands the clone to the PartikelManager. The
 * active list holds plain pointers into the entries the emitter owns, so it must be cleared
 * whenever those entries are replaced.
 */
#include "cards/particles/SolPartikelEmitter.h"

#include "cards/particles/ParticleData.h"
#include "cards/particles/PartikelManager.h"
#include "core/Logger.h"
#include "core/Spline.h"
#include "core/data/XMLNode.h"
#include "graphics2d/Texture.h"
#include "graphics2d/VisualRandom.h"
#include "platform/crt/Random.h"

#include <cmath>

namespace Solitaire {

using namespace Ostrel;
using particledata::countFromFloat;
using particledata::readIntRange;
using particledata::readNumberRange;
using particledata::splitItems;

namespace {

constexpr float kEmitterDegToRad = 0.017453292f;
// Mask pixels drawn at most while looking for one inside a window's texture rectangle.
constexpr int kWindowPixelDraws = 1000;

// "START"/"END" of an entry's path: the first number fills all four values,
// the second the values 2 to 4, the third 3 and 4, the fourth the last.
void readPathValues(const XMLAttribute* attribute, float (&values)[4]) {
    if (!attribute)
        return;
    const std::vector<std::wstring> items = splitItems(attribute->getValue());
    // "10 20" becomes 10, 20, 20, 20: each number overwrites the tail its predecessor filled.
    // Without the attribute the defaults stay.
    for (size_t i = 0; i < items.size() && i < 4; ++i) {
        const float v = XMLProperty(items[i]).asFloat();
        for (size_t k = i; k < 4; ++k)
            values[k] = v;
    }
}

D3DXVECTOR2 transformPoint(const D3DXVECTOR2& v, const D3DXMATRIX& m) {
    D3DXVECTOR2 out;
    D3DXVec2TransformCoord(&out, &v, &m);
    return out;
}

} // namespace

// An absent attribute leaves the default from the declaration: whole life, no limit, weight 1.
SolPartikelEmitter::Entry::Entry(XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"NAME"))
        name = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"START"))
        windowStart = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"ENDE"))
        windowEnd = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"MAX_ANZ"))
        maximum = countFromFloat(double(a->asFloat()));
    if (const XMLAttribute* a = node.findAttribute(L"SOUND"))
        sound = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"CIRCLE"))
        circle = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"REMOVE_OTHERS"))
        removeOthers = a->asBool();
    // Only weight is the lasting input; cumulativeWeight is overwritten each time
    // selectActiveEntries finds the entry active.
    if (const XMLAttribute* a = node.findAttribute(L"PROP"))
        weight = cumulativeWeight = a->asFloat();
    if (const XMLNode* path = node.findChild(L"SPLINE")) {
        hasPath = true;
        readPathValues(path->findAttribute(L"START"), pathStart);
        readPathValues(path->findAttribute(L"END"), pathEnd);
        if (const XMLAttribute* a = path->findAttribute(L"AMP"))
            amplitude = a->asFloat();
        if (const XMLAttribute* a = path->findAttribute(L"FREQ"))
            waves = a->asInt();
        if (const XMLAttribute* a = path->findAttribute(L"MODE"))
            pathMode = a->asInt();
        // The name is read further up, so the warning can say which entry was cut.
        if (waves > PartikelManager::kMaxPathWaves) {
            logWarning(L"Particle entry \"" + name + L"\": FREQ " + std::to_wstring(waves) + L" cut to " +
                       std::to_wstring(PartikelManager::kMaxPathWaves));
            waves = PartikelManager::kMaxPathWaves;
        }
    }
}

SolPartikelEmitter::SolPartikelEmitter() = default;

SolPartikelEmitter::SolPartikelEmitter(XMLNode& node) : SolPartikel(node, false) {
    load(node);
}

// The members start from their in-class defaults, so the emit pointers are null when assign calls
// the setters and nothing foreign is released.
SolPartikelEmitter::SolPartikelEmitter(const SolPartikelEmitter& other) : SolPartikel(other) {
    assign(other);
}

// Passing null gives back the references the setters took.
SolPartikelEmitter::~SolPartikelEmitter() {
    setEmitObject(nullptr);
    setEmitWindow(nullptr);
}

SolPartikel* SolPartikelEmitter::clone() const {
    return new SolPartikelEmitter(*this);
}

void SolPartikelEmitter::assign(const SolPartikelEmitter& other) {
    // Without this test, self-assignment would clear the very entries that are about to be copied.
    if (this == &other)
        return;
    SolPartikel::assign(other);
    setEmitObject(other.m_emitObject);
    setEmitWindow(other.m_emitWindow);
    m_entries.clear();
    // Each emitter needs entries of its own because emit counts in them. The copies take over the
    // count reached so far.
    for (const std::unique_ptr<Entry>& entry : other.m_entries)
        m_entries.push_back(std::make_unique<Entry>(*entry));
    // The old pointers refer to entries destroyed above; the next selection fills the list again.
    m_activeEntries.clear();
    m_countRange[0] = other.m_countRange[0];
    m_countRange[1] = other.m_countRange[1];
    m_maximumCount = other.m_maximumCount;
    m_emitted = other.m_emitted;
    m_rateRange[0] = other.m_rateRange[0];
    m_rateRange[1] = other.m_rateRange[1];
    m_rate = other.m_rate;
    m_accumulator = other.m_accumulator;
    m_active = other.m_active;
}

void SolPartikelEmitter::load(XMLNode& node) {
    NamedObject::load(node);
    // The base template must be copied before the node's own keys are read, since assign
    // overwrites the ranges and entries. Entries listed in this node are therefore added behind
    // the inherited ones.
    if (const XMLAttribute* base = node.findAttribute(L"VORLAGE")) {
        if (SolPartikelEmitter* t = PartikelManager::instance().findEmitterTemplate(base->getValue()))
            assign(*t);
    }
    loadParticleKeys(node);
    readNumberRange(node.findAttribute(L"PPS"), m_rateRange);
    readIntRange(node.findAttribute(L"MAXPARTIKEL"), m_countRange);
    // The short form gives just a template name per property; such an entry keeps the default
    // weight, window and limit. The VORLAGE children below carry the full settings.
    if (const XMLNode* list = node.findChild(L"PARTIKEL")) {
        for (const XMLProperty* item : list->getProperties())
            m_entries.push_back(std::make_unique<Entry>(item->getValue()));
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"VORLAGE")
            m_entries.push_back(std::make_unique<Entry>(*child));
    }
}

void SolPartikelEmitter::setEmitObject(RenderObjekt* object) {
    if (object == m_emitObject)
        return;
    // The new reference is taken before the old one is released, in case the old object holds the
    // last reference to the new one.
    if (object)
        object->addRef();
    if (m_emitObject)
        m_emitObject->release();
    m_emitObject = object;
}

void SolPartikelEmitter::setEmitWindow(EmitWindowSource* window) {
    if (window == m_emitWindow)
        return;
    if (window)
        window->addRef();
    if (m_emitWindow)
        m_emitWindow->release();
    m_emitWindow = window;
}

void SolPartikelEmitter::start(const D3DXVECTOR2& point, const D3DXVECTOR2* direction) {
    SolPartikel::start(point, direction);
    m_emitted = 0;
    m_accumulator = 0.0f;
    const double r = double(randomFloat(0.0f, 1.0f));
    // r = 0 gives the upper bound and r = 1 the lower: for 10 to 20, r = 0.25 gives 0.25 * (10 -
    // 20) + 20 = 17.5 before conversion. Doubles hold every 32-bit bound exactly.
    m_maximumCount =
        countFromFloat(r * (double(m_countRange[0]) - double(m_countRange[1])) + m_countRange[1]);
    m_rate = particleBetween(m_rateRange[0], m_rateRange[1]);
}

void SolPartikelEmitter::update(const float& dt) {
    if (!m_active)
        return;
    // The base class ages the particle first, so an emitter that ends in this frame emits nothing
    // more.
    SolPartikel::update(dt);
    if (isFinished())
        return;
    selectActiveEntries();
    m_accumulator += dt;
    // Written as a negation so that a NaN rate leaves here too, along with zero and negative rates
    // that have no usable interval.
    if (!(m_rate > 0.0f))
        return;
    const float interval = 1.0f / m_rate;
    PartikelManager& manager = PartikelManager::instance();
    size_t emissions = 0;
    // Unspent time carries over: at 10 per second and a frame of 0.25 s, two particles are emitted
    // and 0.05 s stays for the next frame.
    while (m_accumulator > interval && m_emitted < m_maximumCount) {
        // Full lists (an effect that emits itself without a limit) or a rate
        // so high that the subtraction no longer changes the accumulator end
        // this frame's emissions; the time not spent is dropped.
        if (manager.isFull() || emissions >= PartikelManager::kMaxLiveObjects) {
            m_accumulator = 0.0f;
            manager.reportFull();
            break;
        }
        m_accumulator -= interval;
        emit();
        // The call counts towards the maximum even when emit found no active entry or no template.
        ++m_emitted;
        ++emissions;
    }
}

void SolPartikelEmitter::selectActiveEntries() {
    m_activeEntries.clear();
    const float f = m_age / m_lifetime;
    for (const std::unique_ptr<Entry>& entry : m_entries) {
        // Once a removeOthers entry has emitted, it displaces the entries collected before it and
        // ends the search, so those behind it are not considered either. It stays itself only
        // while its window and limit allow.
        const bool stop = entry->removeOthers && entry->count > 0;
        if (stop)
            m_activeEntries.clear();
        if (entry->windowStart <= f && f <= entry->windowEnd && entry->count < entry->maximum)
            m_activeEntries.push_back(entry.get());
        if (stop)
            break;
    }
    float total = 0.0f;
    for (const Entry* entry : m_activeEntries)
        total += entry->weight;
    float sum = 0.0f;
    for (Entry* entry : m_activeEntries) {
        sum += entry->weight;
        // Weights 1 and 3 become 0.25 and 1. If all weights are zero the division yields NaN,
        // which no comparison in emit accepts, and emit falls back to an even draw.
        entry->cumulativeWeight = sum / total;
    }
}

bool SolPartikelEmitter::emissionSource(D3DXVECTOR2& point, D3DXVECTOR2& direction, float& sortKey,
                                        bool& hasSortKey) {
    direction = D3DXVECTOR2(0.0f, 0.0f);
    hasSortKey = false;
    // The object takes precedence when both an object and a window are set.
    if (m_emitObject) {
        SpriteTransform transform;
        Texture2D* texture = nullptr;
        if (!findTablePlacement(*m_emitObject, transform, texture)) {
            // An object whose placement nobody knows: the emitter's own place, at rest.
            transform.position = m_position;
            texture = nullptr;
        }
        const D3DXMATRIX m = transform.toMatrix();
        RECT rect{0, 0, 0, 0};
        if (texture)
            texture->getRect(rect);
        const LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
        if (!texture || width <= 0 || height <= 0) {
            point = transform.position;
        } else {
            // Converts texture pixels to the drawn size: a 64 pixel wide texture drawn 128 wide
            // gives 2, so pixel 10 lies at 20 before the matrix is applied.
            const D3DXVECTOR2 s(transform.size.x / float(width), transform.size.y / float(height));
            if (!texture->hasAlphaMask())
                texture->buildAlphaMask(16);
            uint32_t x = 0, y = 0;
            texture->pixelIndexToXY(texture->randomMaskPixel(), x, y);
            point = transformPoint(D3DXVECTOR2(float(x) * s.x, float(y) * s.y), m);
            const D3DXVECTOR2 centre = transformPoint(
                D3DXVECTOR2(float(rect.left + width / 2) * s.x, float(rect.top + height / 2) * s.y), m);
            // Points away from the picture's centre, and is longer the further out the pixel lies.
            direction = point - centre;
        }
        sortKey = m_emitObject->getSortKey() + 1.0f;
        hasSortKey = true;
        return true;
    }
    if (m_emitWindow) {
        const FRECT r = m_emitWindow->getRect();
        const D3DXVECTOR2 corner(r.left, r.top);
        const SpriteTransform transform(corner, D3DXVECTOR2(r.right - r.left, r.bottom - r.top), 0.0f,
                                        D3DXVECTOR2(0.0f, 0.0f), SPRITE_CENTRE_RELATIVE);
        const D3DXMATRIX m = transform.toMatrix();
        Texture2D* texture = m_emitWindow->getTexture();
        RECT source{0, 0, 0, 0};
        if (texture && !m_emitWindow->getTextureRect(source))
            texture->getRect(source);
        const LONG width = source.right - source.left, height = source.bottom - source.top;
        if (!texture || width <= 0 || height <= 0) {
            point = corner;
        } else {
            const D3DXVECTOR2 s(transform.size.x / float(width), transform.size.y / float(height));
            if (!texture->hasAlphaMask())
                texture->buildAlphaMask(16);
            uint32_t x = 0, y = 0;
            // The mask covers the whole texture while the window may show a part of it, so pixels
            // are drawn until one falls inside. If none does, the last one drawn is used.
            for (int i = 0; i < kWindowPixelDraws; ++i) {
                texture->pixelIndexToXY(texture->randomMaskPixel(), x, y);
                if (LONG(x) >= source.left && LONG(x) < source.right && LONG(y) >= source.top &&
                    LONG(y) < source.bottom)
                    break;
            }
            // The part's own corner is subtracted first: with source.left 32 and a scale of 2,
            // pixel 40 lies 16 to the right of the window's corner.
            point = transformPoint(
                D3DXVECTOR2((float(x) - float(source.left)) * s.x, (float(y) - float(source.top)) * s.y), m);
            const D3DXVECTOR2 centre =
                transformPoint(D3DXVECTOR2(float(width / 2) * s.x, float(height / 2) * s.y), m);
            direction = point - centre;
        }
        sortKey = 10000.0f;
        hasSortKey = true;
        return true;
    }
    return false;
}

void SolPartikelEmitter::emit() {
    // This call emits nothing; the refreshed list serves the next one.
    if (m_activeEntries.empty()) {
        selectActiveEntries();
        return;
    }
    const float r = randomFloat(0.0f, 1.0f);
    Entry* entry = nullptr;
    // Takes the first entry whose cumulative share reaches r: with shares 0.25 and 1, r = 0.6
    // picks the second.
    for (Entry* candidate : m_activeEntries) {
        if (candidate->cumulativeWeight >= r) {
            entry = candidate;
            break;
        }
    }
    if (!entry)
        entry = m_activeEntries[size_t(crt::rand()) % m_activeEntries.size()];
    PartikelManager& manager = PartikelManager::instance();
    SolPartikel* t = manager.findTemplate(entry->name);
    if (!t)
        return;
    // Counted before the new selection, which compares count with maximum and looks at it for
    // removeOthers. The entry pointer stays valid, as only the active list is rebuilt.
    ++entry->count;
    const uint32_t count = entry->count;
    const uint32_t maximum = entry->maximum;
    const bool circle = entry->circle;
    if (maximum != 0xFFFFFFFFu)
        selectActiveEntries(); // an entry that reached its maximum drops out at once
    SolPartikel* n = t->clone();
    playParticleCue(entry->sound);

    D3DXVECTOR2 circleDirection(0.0f, 0.0f);
    if (circle) {
        D3DXMATRIX turn;
        // Spreads the emissions evenly over the entry's limit: with a maximum of 8, the second
        // goes to 90 degrees and the eighth to 360.
        D3DXMatrixRotationZ(&turn, float(count) * 360.0f / float(maximum) * kEmitterDegToRad);
        circleDirection = transformPoint(D3DXVECTOR2(1.0f, 0.0f), turn);
    }
    D3DXVECTOR2 point, direction;
    float sortKey = 0.0f;
    bool hasSortKey = false;
    if (emissionSource(point, direction, sortKey, hasSortKey)) {
        if (circle)
            direction = circleDirection;
        n->start(point, &direction);
        if (hasSortKey)
            n->setRenderSortKey(sortKey);
    } else {
        n->start(m_position, circle ? &circleDirection : nullptr);
    }
    if (entry->hasPath) {
        const Entry& path = *entry;
        const float r1 = randomFloat(0.0f, 1.0f), r2 = randomFloat(0.0f, 1.0f);
        const float r3 = randomFloat(0.0f, 1.0f), r4 = randomFloat(0.0f, 1.0f);
        // Values 3 and 4 are the base point, 1 and 2 the width of the random spread. START "10 20
        // 100 200" gives x from 100 to 110 and y from 200 to 220.
        const D3DXVECTOR2 a(path.pathStart[2] + (1.0f - r1) * path.pathStart[0],
                            path.pathStart[3] + (1.0f - r2) * path.pathStart[1]);
        const D3DXVECTOR2 b(path.pathEnd[2] + (1.0f - r3) * path.pathEnd[0],
                            path.pathEnd[3] + (1.0f - r4) * path.pathEnd[1]);
        n->setSpline(PartikelManager::makeWavePath(a, b, path.amplitude, path.waves), path.pathMode);
    }
    // The cast relies on isEmitter being true only for this class and classes derived from it.
    if (n->isEmitter())
        manager.addParticle(static_cast<SolPartikelEmitter*>(n));
    else
        manager.addLiveParticle(n);
}

} // namespace Solitaire
