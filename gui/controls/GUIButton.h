#pragma once
// Buttons: a window with a caption label filling it (GUIButton); a toggle
// button with a checked state, a timed cross-fade between its two looks,
// one-way modes and radio groups (GUICheckboxButton); and a check box, a
// toggle button and a label side by side (GUICheckbox). Their children are
// fixed for their whole life.

#include "gui/GUIRect.h"
#include "gui/GUIWindow.h"

#include <string>
#include <vector>

namespace Ostrel {

class GUILabel;

class GUIButton : public GUIWindow {
public:
    explicit GUIButton(XMLNode& node);
    explicit GUIButton(const std::wstring& name);
    GUIButton(const GUIButton& other);

    GUIWindow* clone() override;
    void setUserId(const std::wstring& id) override;
    bool addChild(GUIWindow* child, const bool& handOver, const bool& append) override;
    bool removeChild(GUIWindow* child) override;
    void removeAllChildren() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;

    GUILabel* getLabel() const { return m_label; }

private:
    void attachLabel();

    GUILabel* m_label = nullptr;
};

class GUICheckboxButton : public GUIWindow {
public:
    sigslot::signal1<GUICheckboxButton&> sigCheckedChanged;

    explicit GUICheckboxButton(XMLNode& node);
    explicit GUICheckboxButton(const std::wstring& name);
    GUICheckboxButton(const GUICheckboxButton& other);
    ~GUICheckboxButton() override;

    GUIWindow* clone() override;
    void onLeftDown(MouseState& mouse) override;
    void update(const double& dt) override;
    void drawShape() override;
    void drawSelf() override;
    bool addChild(GUIWindow* child, const bool& handOver, const bool& append) override;
    bool removeChild(GUIWindow* child) override;
    void reapplyTemplates() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;

    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }
    // A button of that name already built joins the group at once; later ones
    // join when the templates are applied again.
    void addGroupName(const std::wstring& name);
    const std::vector<std::wstring>& getGroupNames() const { return m_groupNames; }
    const std::vector<GUICheckboxButton*>& getGroupMembers() const { return m_groupMembers; }
    int32_t getOneWayClick() const { return m_oneWayClick; }
    bool getDrawEnabledFull() const { return m_drawEnabledFull; }
    double getEnableTime() const { return m_enableTime; }
    double getEnableTimer() const { return m_enableTimer; }
private:
    friend class GUICheckbox;

    void onMemberDestroyed(NamedObject* member);
    void joinGroupMember(const std::wstring& name);
    void onMouseEnterIgnored(GUIWindow& w);
    void onMouseLeaveKeepAnimation(GUIWindow& w);
    void initDefaults();

    int32_t m_oneWayClick = 0;
    bool m_drawEnabledFull = true;
    bool m_checked = false;
    double m_enableTime = 1.0;
    double m_enableTimer = 1.0;
    std::vector<std::wstring> m_groupNames;
    std::vector<GUICheckboxButton*> m_groupMembers;
};

class GUICheckbox : public GUIWindow {
public:
    // CHECKBOX_LOC codes: where the box stands.
    enum Location { BOX_LEFT = 0, BOX_RIGHT = 1, BOX_TOP = 2, BOX_BOTTOM = 3 };

    explicit GUICheckbox(XMLNode& node);
    GUICheckbox(const GUICheckbox& other);

    GUIWindow* clone() override;
    void setUserId(const std::wstring& id) override;
    void onLeftDown(MouseState& mouse) override;
    bool addChild(GUIWindow* child, const bool& handOver, const bool& append) override;
    bool removeChild(GUIWindow* child) override;
    void removeAllChildren() override;
    void copyFromTemplate(GUIWindow* templ, const unsigned& mask) override;

    GUICheckboxButton* getButton() const { return m_box; }
    GUILabel* getLabel() const { return m_label; }
    bool getSendToBox() const { return m_sendToBox; }

private:
    GUILabel* m_label = nullptr;
    GUICheckboxButton* m_box = nullptr;
    bool m_sendToBox = true;
};

// Left, top, right, bottom from up to four blank-separated numbers (a; a b; a b c; a b c d).
void readSideValues(const std::wstring& text, float (&out)[4]);

} // namespace Ostrel
