#pragma once
// The link types chosen by TYPE: stepping through the menu history (UNDO),
// pressing windows as if clicked (CREATE_CLICK), blending windows to named
// goals (BLENDGOAL), firing a group of sub-links (COMBINATION) and playing a
// sound cue (SOUND). The label editor (EDIT_LABEL) has its own header.

#include "gui/menus/GUIMenuLinkN.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

class XMLNode;

// Steps the history by UNDOS (-1: one back), then on past the menus to skip.
class GUIMenuLinkNUndo : public GUIMenuLinkN {
public:
    void load(XMLNode& node) override;
    bool execute() override;

    int32_t getSteps() const { return m_steps; }

private:
    int32_t m_steps = -1;
    std::vector<std::wstring> m_skipMenus;
};

// Presses and releases the named windows N_TIMES over.
class GUIMenuCreateClickN : public GUIMenuLinkN {
public:
    // More synthesised rounds than this are a data fault.
    static constexpr uint32_t kMaxTimes = 100;

    void load(XMLNode& node) override;
    bool execute() override;

    uint32_t getTimes() const { return m_times; }

private:
    std::vector<std::wstring> m_leftClicks;
    std::vector<std::wstring> m_rightClicks;
    uint32_t m_times = 1;
};

// One BLENDGOAL entry: a window, its goals and, with toggle, the position in them.
class BlendGoalEntry {
public:
    explicit BlendGoalEntry(const XMLNode& node);
    void blend();

    std::wstring m_window;
    std::vector<std::wstring> m_goals;
    double m_speed = 0.0;
    bool m_toggle = false;
    uint32_t m_position = 0;
};

class GUIMenuBlendToGoalsN : public GUIMenuLinkN {
public:
    void load(XMLNode& node) override;
    bool execute() override;

    const std::vector<BlendGoalEntry>& getEntries() const { return m_entries; }

private:
    std::vector<BlendGoalEntry> m_entries;
};

// Fires its sub-links (their own wait timers apply), then the base action.
class GUIMenuCombinationN : public GUIMenuLinkN {
public:
    ~GUIMenuCombinationN() override;
    void load(XMLNode& node) override;
    bool execute() override;
    void update(const double& dt) override;

    const std::vector<GUIMenuLinkN*>& getSubLinks() const { return m_subLinks; }

private:
    std::vector<GUIMenuLinkN*> m_subLinks;
};

// Plays a cue of a sound bank and forgets it, then the base action.
class GUIMenuPlaySoundN : public GUIMenuLinkN {
public:
    void load(XMLNode& node) override;
    bool execute() override;

private:
    std::wstring m_cue;
    std::wstring m_bank;
};

// The EDIT_LABEL link (made here so the factory needs no label header).
GUIMenuLinkN* createEditLabelLink();

} // namespace Ostrel
