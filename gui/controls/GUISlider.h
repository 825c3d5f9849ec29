#pragma once
// A float value within a range, set by dragging a thumb along a track or by
// two side buttons, rounded to a granularity, with an optional label on the
// track or on the thumb. Every change of the value is reported.

#include "gui/GUIRect.h"
#include "gui/GUIWindow.h"

namespace Ostrel {

class GUIButton;
class GUILabel;

class GUISlider : public GUIWindow {
public:
    sigslot::signal2<GUISlider&, const float&> sigValueChanged;

    explicit GUISlider(XMLNode& node);
    // A live copy: its parts are copies, assembled and connected like the original's.
    GUISlider(const GUISlider& other);
    ~GUISlider() override;

    GUIWindow* clone() override;
    void setUserId(const std::wstring& id) override;
    void update(const double& dt) override;
    bool addChild(GUIWindow* child, const bool& handOver, const bool& append) override;
    void removeAllChildren() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;

    void setValue(const float& value);
    void setRange(const float& minimum, const float& maximum);
    float getValue() const { return m_value; }
    float getMinimum() const { return m_min; }
    float getMaximum() const { return m_max; }
    float getValueChange() const { return m_valueChange; }
    float getGranularity() const { return m_granularity; }
    bool isHorizontal() const { return m_horizontal; }
    GUILabel* getLabel() const { return m_label; }
    GUIButton* getLeftButton() const { return m_buttonLeft; }
    GUIButton* getRightButton() const { return m_buttonRight; }
    GUIWindow* getTrack() const { return m_track; }
    GUIWindow* getThumb() const { return m_thumb; }

    void placeThumb();

private:
    void onButtonClicked(GUIWindow& button);
    void onThumbMoved(GUIWindow& window);
    void onTrackLayoutUpdated(GUIWindow& window);
    void connectParts();
    // Thumb into the track, the label onto the thumb or the track, the side
    // buttons and the track into the slider.
    void assemble();
    float rounded(float value) const;

    GUIButton* m_buttonLeft = nullptr;
    GUIButton* m_buttonRight = nullptr;
    GUIWindow* m_track = nullptr;
    GUIWindow* m_thumb = nullptr;
    GUILabel* m_label = nullptr;
    bool m_showButtons = false;
    bool m_showLabel = false;
    bool m_showLabelOnThumb = false;
    float m_min = 0.0f;
    float m_max = 10.0f;
    float m_value = 5.0f;
    float m_valueChange = 3.0f;
    bool m_alternateMode = false;
    GUIRectParams m_loadedThumbPos;
    bool m_horizontal = true;
    float m_granularity = -1.0f;
    bool m_placeLabel = true;
};

} // namespace Ostrel
