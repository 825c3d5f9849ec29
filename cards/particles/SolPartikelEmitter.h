#pragma once
// A particle that, while it lives, emits particles of named templates at a
// rate, up to a count. Its entries say which templates it emits, in which
// part of its life, how often each, with which sound, whether in a circle and
// along which path; an emitted template may itself be an emitter. It emits
// at its own position, over a table object's opaque pixels or over a GUI
// window's image.

#include "cards/particles/SolPartikel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ostrel {
class GUIWindow;
}

namespace Solitaire {

// The source of an emitter that emits over a GUI window's image: the window's
// rectangle on screen, its picture and the part of the picture it shows. The
// game wraps its windows in one; it holds a reference like any named object.
class EmitWindowSource : public Ostrel::NamedObject {
public:
    virtual FRECT getRect() = 0;
    // Null when the window shows no picture.
    virtual Ostrel::Texture2D* getTexture() = 0;
    // False when the window shows the whole picture.
    virtual bool getTextureRect(RECT& out) = 0;
};

class SolPartikelEmitter : public SolPartikel {
public:
    struct Entry {
        std::wstring name;
        float windowStart = 0.0f;
        float windowEnd = 1.0f;
        uint32_t maximum = 0xFFFFFFFFu; // 0xFFFFFFFF: no limit
        uint32_t count = 0;
        std::wstring sound;
        bool circle = false;
        bool removeOthers = false;
        bool hasPath = false;
        float pathStart[4]{0.0f, 0.0f, 0.0f, 0.0f};
        float pathEnd[4]{0.0f, 0.0f, 0.0f, 0.0f};
        float amplitude = 1.0f;
        int32_t waves = 1;
        int32_t pathMode = 0;
        float cumulativeWeight = 1.0f;
        float weight = 1.0f;

        Entry() = default;
        explicit Entry(const std::wstring& name_) : name(name_) {}
        // A "VORLAGE" child of an emitter template.
        explicit Entry(Ostrel::XMLNode& node);
    };

    SolPartikelEmitter();
    explicit SolPartikelEmitter(Ostrel::XMLNode& node);
    SolPartikelEmitter(const SolPartikelEmitter& other);
    ~SolPartikelEmitter() override;

    void load(Ostrel::XMLNode& node) override;
    SolPartikel* clone() const override;
    bool isEmitter() const override { return true; }
    void start(const D3DXVECTOR2& point, const D3DXVECTOR2* direction = nullptr) override;
    void update(const float& dt) override;

    // An inactive emitter is neither moved nor aged nor emitting.
    void setActive(const bool& active) { m_active = active; }
    bool isActive() const { return m_active; }
    // The object to emit over (a reference is held; null for none).
    void setEmitObject(RenderObjekt* object);
    RenderObjekt* getEmitObject() const { return m_emitObject; }
    // The window to emit over (a reference is held; null for none).
    void setEmitWindow(EmitWindowSource* window);
    EmitWindowSource* getEmitWindow() const { return m_emitWindow; }

    void selectActiveEntries();
    void emit();

    const std::vector<std::unique_ptr<Entry>>& getEntries() const { return m_entries; }
    const std::vector<Entry*>& getActiveEntries() const { return m_activeEntries; }
    uint32_t getMaximumCount() const { return m_maximumCount; }
    uint32_t getEmitted() const { return m_emitted; }
    float getRate() const { return m_rate; }
    float getAccumulator() const { return m_accumulator; }
    const int32_t* getCountRange() const { return m_countRange; }
    const float* getRateRange() const { return m_rateRange; }

private:
    void assign(const SolPartikelEmitter& other);
    // Start point and direction of an emission over the emit object or window;
    // false when the emitter has neither.
    bool emissionSource(D3DXVECTOR2& point, D3DXVECTOR2& direction, float& sortKey, bool& hasSortKey);

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Entry*> m_activeEntries;
    int32_t m_countRange[2]{-1, -1};
    uint32_t m_maximumCount = 0xFFFFFFFFu;
    uint32_t m_emitted = 0;
    float m_rateRange[2]{1.0f, 1.0f};
    float m_rate = 1.0f;
    bool m_active = true;
    float m_accumulator = 0.0f;
    RenderObjekt* m_emitObject = nullptr;
    EmitWindowSource* m_emitWindow = nullptr;
};

} // namespace Solitaire
