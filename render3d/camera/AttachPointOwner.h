#pragma once
// What a camera needs of a world object it follows: its camera attach points
// and the object itself, whose destruction signal tells the camera to let go.
// World objects implement it; the cameras never see more of them.

#include <cstdint>

namespace Ostrel {

class AttachPoint;
class NamedObject;

class AttachPointOwner {
public:
    virtual ~AttachPointOwner() = default;

    virtual uint32_t getCameraAttachPointCount() const = 0;
    // Null when the index is out of range.
    virtual AttachPoint* getCameraAttachPoint(uint32_t index) const = 0;
    // The object as a named object; its sigDestroyed ends the following.
    virtual NamedObject& getAttachOwnerObject() = 0;
};

} // namespace Ostrel
