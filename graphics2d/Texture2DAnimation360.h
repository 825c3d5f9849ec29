#pragma once
// A texture animation with one frame list per view angle; it shows the list
// whose angle is nearest to the angle last set.

#include "graphics2d/Texture2DAnimation.h"

#include <memory>
#include <vector>

namespace Ostrel {

class Texture2DAnimation360 : public Texture2DAnimation {
public:
    struct AngleFrames {
        AnimationFrameList m_frames;
        float m_angle = 0.0f; // degrees
    };

    explicit Texture2DAnimation360(XMLNode& node);
    Texture2DAnimation360(const Texture2DAnimation360& other);
    ~Texture2DAnimation360() override;

    Texture2DAnimation* clone() override;

    // Normalised into [0, 360); the nearest entry (the first of equals)
    // becomes the frame list. Distances do not wrap around 360.
    void setAngle(const float& angle);
    float getAngle() const { return m_angle; }
    const std::vector<std::unique_ptr<AngleFrames>>& getAngleEntries() const { return m_entries; }
    const AngleFrames* getSelectedEntry() const { return m_selected; }

private:
    void readAngle(XMLNode& node);
    void readLoadParams(XMLNode& node);

    std::vector<std::unique_ptr<AngleFrames>> m_entries;
    float m_angle = 0.0f;
    AngleFrames* m_selected = nullptr;
};

} // namespace Ostrel
