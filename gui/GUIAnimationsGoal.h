#pragma once
// A named target state of a window ("AN", "AUS", "DEFAULT", ...): its
// placement, options and draw options, how fast a blend to it runs, which
// parts blend, and an optional overshoot.

#include "gui/DrawOptions.h"
#include "gui/GUIRect.h"
#include "gui/WindowOptions.h"

#include <cstdint>
#include <string>

namespace Ostrel {

class XMLNode;

// Texture modes of INTERPOLATE_TEXTURES.
enum GUITextureMode : int32_t {
    TEXMODE_STATIC = 0,
    TEXMODE_START_GOAL = 1,
    TEXMODE_STATIC_GOAL = 2,
    TEXMODE_START_STATIC = 3,
};

class GUIAnimationsGoal {
public:
    GUIRect m_rect;
    DrawOptions m_drawOptions;
    WindowOptions m_options;
    double m_speed = 1.0;
    bool m_interpolateRects = true;
    int32_t m_rectMode = -1; // 1 position, 2 size, 4 aspect record
    bool m_interpolateDrawOptions = true;
    bool m_interpolateOptions = true;
    int32_t m_textureModes[2] = {TEXMODE_STATIC, TEXMODE_STATIC};
    float m_overshootPercent = 0.0f; // UEBERSCHWING_PERC
    float m_overshootTime = 0.0f;    // UEBERSCHWING_TIME
    std::wstring m_name;

    GUIAnimationsGoal() = default;
    // Each default, when given, replaces the corresponding part before the node is read.
    GUIAnimationsGoal(XMLNode& node, const GUIRect* defaultRect, const DrawOptions* defaultDrawOptions,
                      const WindowOptions* defaultOptions);

    const std::wstring& getName() const { return m_name; }

    // The goal between a and b at t; base (the window's current goal) and
    // present (the window's own state) fill what does not blend.
    static GUIAnimationsGoal interpolate(const GUIAnimationsGoal& a, const GUIAnimationsGoal& b,
                                         const GUIAnimationsGoal& base, const GUIAnimationsGoal& present,
                                         const double& t);
    // The same with the window's present state given by its parts.
    static GUIAnimationsGoal interpolate(const GUIAnimationsGoal& a, const GUIAnimationsGoal& b,
                                         const GUIAnimationsGoal& base, const GUIRect& presentRect,
                                         const DrawOptions& presentDrawOptions,
                                         const WindowOptions& presentOptions, const double& t);
};

} // namespace Ostrel
