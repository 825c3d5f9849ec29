#pragma once
// Achievements: named counters with three goals (bronze, silver, gold),
// defined once in "data\achivement.acv" and shared by all profiles. The
// active profile keeps each counter and its unlocked state.

#include "core/NamedObject.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

enum AchivementMedal : int32_t { ACHIVEMENT_NONE = 0, ACHIVEMENT_BRONZE = 1, ACHIVEMENT_SILVER = 2, ACHIVEMENT_GOLD = 3 };

class Achivement : public Ostrel::NamedObject {
public:
    // From an "ACHIVEMENT" element of the data file.
    explicit Achivement(Ostrel::XMLNode& node);

    AchivementMedal getMedal() const;
    // Stores the value (also while locked) and signals a changed medal.
    void setValue(float value);
    float getValue() const { return m_value; }

    // Profile state: "VALUE" and "UNLOCKED", each only when present; no signal.
    void load(Ostrel::XMLNode& node) override;
    // Appends "VALUE" then "UNLOCKED".
    void save(Ostrel::XMLNode& node) override;

    const std::array<float, 3>& getGoals() const { return m_goals; }
    bool isUnlocked() const { return m_unlocked; }
    void setUnlocked(bool unlocked) { m_unlocked = unlocked; }
    bool isUnlockedByDefault() const { return m_unlockedByDefault; }
    bool getAddPre() const { return m_addPre; }
    bool getAddPost() const { return m_addPost; }
    const std::array<std::wstring, 4>& getPostTexts() const { return m_postTexts; }
    const std::vector<std::wstring>& getAliases() const { return m_aliases; }
    bool answersTo(const std::wstring& name) const;

    sigslot::signal2<Achivement&, const AchivementMedal&> sigMedalChanged;

private:
    friend class AchivementList;
    AchivementMedal medalFor(float value) const;

    std::array<float, 3> m_goals{0.0f, 0.0f, 0.0f};
    float m_value = 0.0f;
    bool m_unlocked = false;
    bool m_unlockedByDefault = false;
    bool m_addPre = true;
    bool m_addPost = true;
    std::array<std::wstring, 4> m_postTexts;
    std::vector<std::wstring> m_aliases;
};

class AchivementList {
public:
    static AchivementList* instance();
    ~AchivementList();
    AchivementList(const AchivementList&) = delete;
    AchivementList& operator=(const AchivementList&) = delete;

    // Appends one achievement per "ACHIVEMENT" child, in order.
    void load(Ostrel::XMLNode& root);
    // By name first, then by aliases, achievement by achievement in order.
    Achivement* find(const std::wstring& name) const;
    std::vector<Achivement*> getAll() const { return m_list; }
    // Values 0.0, unlocked states from the data file; no signals.
    void resetAll();
    void loadState(Ostrel::XMLNode& block);
    void saveState(Ostrel::XMLNode& block);

    // Feeding helpers: the counter named `name`, when one answers to it.
    void add(const std::wstring& name, float amount);
    void raiseTo(const std::wstring& name, float value);

    // Drops every achievement (tests; the game loads once).
    void clear();

private:
    AchivementList() = default;
    std::vector<Achivement*> m_list;
};

} // namespace Solitaire
