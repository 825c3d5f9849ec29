/*
 * Builds an animation goal from XML and computes the state between two goals. A goal bundles a
 * rectangle, draw options and window options, each with a switch that says whether the goal takes
 * part in blending it. For each part the blend has three cases: both goals take part and are mixed
 * by t, one takes part and is applied at once, or neither does and the present state stays.
 * Settings that cannot be mixed change over from the first goal to the second just after the
 * middle.
 */
#include "gui/GUIAnimationsGoal.h"

#include "core/data/XMLNode.h"
#include "gui/GUIData.h"

namespace Ostrel {

// The defaults are copied in first and the XML is read over them, so a goal has to name only what
// differs. Each default pointer may be null, which leaves that part as constructed.
GUIAnimationsGoal::GUIAnimationsGoal(XMLNode& node, const GUIRect* defaultRect,
                                     const DrawOptions* defaultDrawOptions, const WindowOptions* defaultOptions) {
    using namespace guidata;
    if (defaultRect)
        m_rect = *defaultRect;
    if (defaultDrawOptions)
        m_drawOptions = *defaultDrawOptions;
    if (defaultOptions)
        m_options = *defaultOptions;
    readText(node, L"NAME", m_name);
    readBool(node, L"INTERPOLATE_DRAWOPTIONS", m_interpolateDrawOptions);
    readBool(node, L"INTERPOLATE_GUIRECTS", m_interpolateRects);
    if (const XMLAttribute* a = node.findAttribute(L"INTERPOLATE_GUIRECT_MODE")) {
        // Words are added up: POS SIZE gives 1 + 2 = 3. NONE discards the words before it, and
        // unknown words count nothing. Without the attribute the mode keeps its initial value.
        m_rectMode = 0;
        for (const std::wstring& w : words(a->getValue())) {
            if (w == L"POS")
                m_rectMode += 1;
            else if (w == L"SIZE")
                m_rectMode += 2;
            else if (w == L"PARAM")
                m_rectMode += 4;
            else if (w == L"ALL")
                m_rectMode += 7;
            else if (w == L"NONE")
                m_rectMode = 0;
        }
    }
    readBool(node, L"INTERPOLATE_OPTIONS", m_interpolateOptions);
    readDouble(node, L"SPEED", m_speed);
    readFloat(node, L"UEBERSCHWING_PERC", m_overshootPercent);
    readFloat(node, L"UEBERSCHWING_TIME", m_overshootTime);
    if (const XMLAttribute* a = node.findAttribute(L"INTERPOLATE_TEXTURES")) {
        const std::vector<std::wstring> w = words(a->getValue());
        // The first word sets the main texture group, the second the back and fore group, and
        // further words are ignored. A single word leaves the second mode as it was; an unknown
        // word means STATIC.
        for (size_t i = 0; i < w.size() && i < 2; ++i) {
            int32_t mode = TEXMODE_STATIC;
            if (w[i] == L"START_GOAL")
                mode = TEXMODE_START_GOAL;
            else if (w[i] == L"STATIC_GOAL")
                mode = TEXMODE_STATIC_GOAL;
            else if (w[i] == L"START_STATIC")
                mode = TEXMODE_START_STATIC;
            m_textureModes[i] = mode;
        }
    }
    // The child nodes load on top of the defaults copied above, so this must stay after those
    // assignments.
    if (XMLNode* rect = node.findChild(L"GUIRECT"))
        m_rect.load(*rect);
    if (XMLNode* options = node.findChild(L"OPTIONS"))
        m_options.load(*options);
    if (XMLNode* drawOptions = node.findChild(L"DRAWOPTIONS"))
        m_drawOptions.load(*drawOptions);
}

GUIAnimationsGoal GUIAnimationsGoal::interpolate(const GUIAnimationsGoal& a, const GUIAnimationsGoal& b,
                                                 const GUIAnimationsGoal& base, const GUIAnimationsGoal& present,
                                                 const double& t) {
    return interpolate(a, b, base, present.m_rect, present.m_drawOptions, present.m_options, t);
}

GUIAnimationsGoal GUIAnimationsGoal::interpolate(const GUIAnimationsGoal& a, const GUIAnimationsGoal& b,
                                                 const GUIAnimationsGoal& base, const GUIRect& presentRect,
                                                 const DrawOptions& presentDrawOptions,
                                                 const WindowOptions& presentOptions, const double& t) {
    GUIAnimationsGoal r;
    // At exactly t = 0.5 the first goal still counts, which matches the texture switch in
    // DrawOptions::interpolate.
    const GUIAnimationsGoal& half = t <= 0.5 ? a : b;
    r.m_name = half.m_name;
    r.m_rectMode = half.m_rectMode;
    const int mode = r.m_rectMode;

    // With only one goal taking part, the weight is fixed at 1.0 instead of t, so its rectangle
    // applies from the start of the blend, still filtered by the mode. That mode comes from the
    // current half, even if the other goal supplies the rectangle.
    if (a.m_interpolateRects && b.m_interpolateRects)
        r.m_rect = GUIRect::interpolate(a.m_rect, b.m_rect, presentRect, t, mode);
    else if (b.m_interpolateRects)
        r.m_rect = GUIRect::interpolate(presentRect, b.m_rect, presentRect, 1.0, mode);
    else if (a.m_interpolateRects)
        r.m_rect = GUIRect::interpolate(presentRect, a.m_rect, presentRect, 1.0, mode);
    else
        r.m_rect = presentRect;

    // The texture modes come from a for the whole blend, even past the middle, so the switching
    // rule does not change on the way. When only one goal takes part, its record is copied whole
    // and t plays no role.
    if (a.m_interpolateDrawOptions && b.m_interpolateDrawOptions)
        r.m_drawOptions = DrawOptions::interpolate(a.m_drawOptions, b.m_drawOptions, base.m_drawOptions, t,
                                                   a.m_textureModes[0], a.m_textureModes[1]);
    else if (b.m_interpolateDrawOptions)
        r.m_drawOptions = b.m_drawOptions;
    else if (a.m_interpolateDrawOptions)
        r.m_drawOptions = a.m_drawOptions;
    else
        r.m_drawOptions = presentDrawOptions;

    // These are the modes the result carries onward; the blend above has already used those of a.
    r.m_textureModes[0] = half.m_textureModes[0];
    r.m_textureModes[1] = half.m_textureModes[1];

    // Same three cases as above; base goes into the blend only when both goals take part.
    if (a.m_interpolateOptions && b.m_interpolateOptions)
        r.m_options = WindowOptions::interpolate(a.m_options, b.m_options, base.m_options, t);
    else if (b.m_interpolateOptions)
        r.m_options = b.m_options;
    else if (a.m_interpolateOptions)
        r.m_options = a.m_options;
    else
        r.m_options = presentOptions;

    // The switches and SPEED go with the NAME: once past the middle the
    // result is the target's, so a finished blend or a jump leaves the
    // current goal with the switches of the goal it reached.
    r.m_interpolateRects = half.m_interpolateRects;
    r.m_interpolateDrawOptions = half.m_interpolateDrawOptions;
    r.m_interpolateOptions = half.m_interpolateOptions;
    r.m_speed = half.m_speed;
    return r;
}

} // namespace Ostrel
