#pragma once
// One highscore of a variant: who played, the score, when, the deal's seed
// text and the game's statistics record.

#include "core/NamedObject.h"

#include <cstdint>
#include <string>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Statistik;

class HighscoreEintrag : public Ostrel::NamedObject {
public:
    // From a "HIGHSCORE" element.
    explicit HighscoreEintrag(Ostrel::XMLNode& node);
    // A new entry dated now; takes a reference on the record.
    HighscoreEintrag(const std::wstring& name, float score, const std::wstring& gameName, Statistik* statistik);
    ~HighscoreEintrag() override;

    // "NAME", "GAME_NAME", "SCORE", "DATE" (hour minute day month year), then "STATISTIK".
    void save(Ostrel::XMLNode& node) override;

    float m_score = 0.0f;
    uint32_t m_day = 1;
    uint32_t m_month = 1;
    uint32_t m_year = 2000;
    uint32_t m_hour = 0;
    uint32_t m_minute = 0;
    Statistik* m_statistik = nullptr;
    std::wstring m_gameName;

private:
    void setNow();
};

} // namespace Solitaire
