#pragma once
// A value between 0 and a maximum shown by a progress window that grows
// from one edge, fades with the value, or picks an animation frame, with a
// caption label over it. With CUT_TEXTURE the bar reveals the progress
// picture itself instead of squeezing it.

#include "gui/GUIWindow.h"

namespace Ostrel {

class GUILabel;

enum ProgressBarMode : int32_t {
    PROGRESS_LEFT_RIGHT = 0,
    PROGRESS_RIGHT_LEFT = 1,
    PROGRESS_TOP_BOTTOM = 2,
    PROGRESS_BOTTOM_TOP = 3,
    PROGRESS_MODULATE = 10,
    PROGRESS_ANIMATION = 11,
};

class GUIProgressBar : public GUIWindow {
public:
    sigslot::signal2<GUIProgressBar&, const float&> sigValueChanged; // the fraction
    sigslot::signal1<GUIProgressBar&> sigFinished;

    explicit GUIProgressBar(XMLNode& node);
    GUIProgressBar(const GUIProgressBar& other);

    GUIWindow* clone() override;
    void setUserId(const std::wstring& id) override;
    void drawShape() override;
    void drawSelf() override;
    bool addChild(GUIWindow* child, const bool& handOver, const bool& append) override;
    bool removeChild(GUIWindow* child) override;
    void removeAllChildren() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;
    bool shouldDrawChild(unsigned index, GUIWindow* child) override;

    // value / maximum, rounded to the granularity; 0 for a maximum of 0 or below.
    float getFraction() const;
    void setValue(float value);
    void addValue(float delta);
    void setFraction(float fraction);
    void setMaxValue(float maximum);
    float getValue() const { return m_value; }
    float getMaxValue() const { return m_maxValue; }
    bool isFinished() const { return m_finished; }
    int32_t getMode() const { return m_type; }
    bool getCutTexture() const { return m_cutTexture; }
    GUILabel* getLabel() const { return m_label; }
    GUIWindow* getProgressWindow() const { return m_progress; }

    void updateProgress();

private:
    // What a cut fill shows: the part of its picture and where it goes on
    // the screen, snapped as the drawing snaps it. False when it shows none.
    struct CutFill {
        Texture2D* texture = nullptr;
        RECT source{0, 0, 0, 0};
        FRECT dest;
        bool operator==(const CutFill& o) const {
            return texture == o.texture && source.left == o.source.left && source.top == o.source.top &&
                   source.right == o.source.right && source.bottom == o.source.bottom && dest == o.dest;
        }
    };
    bool cutFill(CutFill& fill) const;
    void valueSteps();

    float m_maxValue = 1.0f;
    float m_value = 0.0f;
    bool m_cutTexture = false;
    int32_t m_type = PROGRESS_LEFT_RIGHT;
    GUIWindow* m_progress = nullptr;
    GUILabel* m_label = nullptr;
    float m_granularity = 0.0f;
    bool m_inShapePass = false;
    bool m_onlyOneFinishMsg = false;
    bool m_finished = false;
    // The cut fill as the last change noted showed it: a step that leaves
    // it as it was changes nothing on the screen.
    CutFill m_shownFill;
    bool m_shownFillKnown = false;
};

} // namespace Ostrel
