#pragma once
// A frame drawn as nine parts (four edges, four corners and a fill), each a
// plain window with textures of its own, so a bordered box keeps crisp
// corners at any size. The parts are children the frame draws itself, below
// every other child; they are not drawn a second time as children.

#include "gui/GUIWindow.h"

namespace Ostrel {

class GUIFrame : public GUIWindow {
public:
    enum Part { TOP, BOTTOM, RIGHT, LEFT, TOP_LEFT, TOP_RIGHT, BOTTOM_RIGHT, BOTTOM_LEFT, FILL, PART_COUNT };

    explicit GUIFrame(XMLNode& node);
    GUIFrame(const GUIFrame& other);

    GUIWindow* clone() override;
    void setUserId(const std::wstring& id) override;
    void drawShape() override;
    void drawSelf() override;
    // The nine parts stay: the frame draws them through its own pointers.
    bool removeChild(GUIWindow* child) override;
    void removeAllChildren() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;
    bool shouldDrawChild(unsigned index, GUIWindow* child) override;

    GUIWindow* getPart(Part part) const { return m_parts[part]; }
    bool isPart(const GUIWindow* w) const;
    // left, top, right, bottom
    const float* getBorderRel() const { return m_borderRel; }
    const float* getBorderPixels() const { return m_borderPixels; }

    // Places the parts from the border sizes.
    void placeParts();

private:
    GUIWindow* m_parts[PART_COUNT] = {};
    float m_borderRel[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_borderPixels[4] = {20.0f, 20.0f, 20.0f, 20.0f};
};

} // namespace Ostrel
