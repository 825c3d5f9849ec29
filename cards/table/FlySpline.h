#pragma once
// Flight paths of the cards at the end of a game: named paths read once from
// "data\FlySplines.fsp", each a list of stretches (entries) that a share of
// the cards follows, and the flight record a card owns while it flies.

#include "cards/rules/Karte.h"
#include "core/NamedObject.h"
#include "platform/math/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class Spline;
class XMLNode;
} // namespace Ostrel

namespace Solitaire {

class SolitaireCamera;

// Flags of an entry's "PARAMS".
enum FlyParams : uint32_t {
    FLY_USE_POS = 1,
    FLY_USE_ROT = 2,
    FLY_USE_SCALE = 4,
    FLY_ADD_ROT = 256,
    FLY_MULT_SCALE = 512
};

class FlySpline : public Ostrel::NamedObject {
public:
    struct ControlPoint {
        float x = 0.0f, y = 0.0f; // fractions of the view
        float rotation = 0.0f;    // degrees
        float scale = 0.0f;
    };
    struct Entry {
        float waitTimerMax = 0.0f;    // most start delay, seconds
        bool constantEndTime = false; // cards arrive together
        float alongSpeed = 1.0f;      // progress per second
        float toSpeed = 1.0f;         // pull towards the path point per frame
        uint32_t flags = FLY_USE_POS;
        std::vector<ControlPoint> points;
    };

    explicit FlySpline(Ostrel::XMLNode& node);
    ~FlySpline() override = default;

    const std::vector<Entry>& getEntries() const { return m_entries; }
    bool m_useModulo = false;
    float m_startAtParamLast = 1.0f;

private:
    std::vector<Entry> m_entries;
};

// Words of "PARAMS"; unknown words add nothing.
uint32_t parseFlyParams(const std::wstring& text);

// The process-wide list of flight paths.
class FlySplineList {
public:
    static FlySplineList& instance();
    FlySplineList() = default;
    ~FlySplineList();
    FlySplineList(const FlySplineList&) = delete;
    FlySplineList& operator=(const FlySplineList&) = delete;

    // Appends a path for every "FLY_SPLINE" child, in order; equal names are kept.
    void load(Ostrel::XMLNode& root);
    // Reads the file through the archive search order; false (logged) when unreadable.
    bool loadFile(const std::wstring& path);
    // The first path of that name, or null.
    FlySpline* find(const std::wstring& name) const;
    void clear();
    const std::vector<FlySpline*>& getPaths() const { return m_paths; }

private:
    std::vector<FlySpline*> m_paths; // one reference each
};

// The entry's control points as a path on the table: positions through the
// camera's relative mapping, ROT and SCALE carried in the user data. The
// caller owns one reference.
Ostrel::Spline* makeFlightPath(const FlySpline::Entry& entry, const SolitaireCamera& camera);

// The record a card owns while it flies along a path.
class KartenFlight : public CardFlight {
public:
    // Takes over one reference of the path; the start values are the card's current ones.
    KartenFlight(const Karte& card, Ostrel::Spline* path, float startDelay, float alongSpeed, float pull,
                 uint32_t flags);
    ~KartenFlight() override;
    KartenFlight(const KartenFlight&) = delete;
    KartenFlight& operator=(const KartenFlight&) = delete;

    bool step(float dt, D3DXVECTOR2& position, float& rotation, float& scale) override;

    float getProgress() const { return m_progress; }
    float getStartDelay() const { return m_startDelay; }

private:
    Ostrel::Spline* m_path;
    float m_startDelay;
    float m_alongSpeed;
    float m_pull;
    D3DXVECTOR2 m_startPosition;
    float m_startRotation;
    float m_startScale;
    float m_progress = 0.0f;
    uint32_t m_flags;
};

} // namespace Solitaire
