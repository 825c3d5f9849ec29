/*
 * Builds highscore entries, either from a stored element or from a game just played, and writes
 * them back as XML. Both constructors stamp the current local time first; the loading one then
 * overwrites whatever the element supplies. An entry holds one reference on its statistics record,
 * which the destructor gives back.
 */
#include "progress/Highscore.h"

#include "core/data/XMLNode.h"
#include "progress/CatalogueServices.h"
#include "progress/RecordFormat.h"
#include "progress/Statistik.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

void HighscoreEintrag::setNow() {
    const CatalogueServices::LocalTime t = CatalogueServices::get().localTime();
    m_day = t.day;
    m_month = t.month;
    m_year = t.year;
    m_hour = t.hour;
    m_minute = t.minute;
}

HighscoreEintrag::HighscoreEintrag(XMLNode& node) : NamedObject(node) {
    setNow();
    if (const XMLAttribute* a = node.findAttribute(L"SCORE"))
        m_score = a->asFloat();
    // The order of the fields is the one save writes. A short text fills only the leading ones:
    // "14 5 3" sets hour 14, minute 5 and day 3, while month and year keep the values from setNow.
    // Words after the fifth are ignored.
    if (const XMLAttribute* a = node.findAttribute(L"DATE")) {
        const std::vector<std::wstring> items = splitWords(a->getValue());
        uint32_t* fields[] = {&m_hour, &m_minute, &m_day, &m_month, &m_year};
        for (size_t i = 0; i < items.size() && i < 5; ++i)
            *fields[i] = readCounter(XMLProperty(items[i]));
    }
    if (const XMLAttribute* a = node.findAttribute(L"GAME_NAME"))
        m_gameName = a->getValue();
    // No addRef here: the reference that comes with creating the record is the one the destructor
    // releases.
    if (XMLNode* stats = node.findChild(L"STATISTIK"))
        m_statistik = new Statistik(*stats);
}

HighscoreEintrag::HighscoreEintrag(const std::wstring& name, float score, const std::wstring& gameName,
                                   Statistik* statistik)
    : NamedObject(name), m_score(score), m_statistik(statistik), m_gameName(gameName) {
    setNow();
    if (m_statistik)
        m_statistik->addRef();
}

HighscoreEintrag::~HighscoreEintrag() {
    if (m_statistik)
        m_statistik->release();
}

void HighscoreEintrag::save(XMLNode& node) {
    NamedObject::save(node);
    node.addAttribute(new XMLAttribute(L"GAME_NAME", m_gameName));
    addExactFloat(node, L"SCORE", m_score);
    const std::wstring date = std::to_wstring(m_hour) + L" " + std::to_wstring(m_minute) + L" " +
                              std::to_wstring(m_day) + L" " + std::to_wstring(m_month) + L" " +
                              std::to_wstring(m_year);
    node.addAttribute(new XMLAttribute(L"DATE", date));
    // Without a record no child is written, and loading such an element leaves m_statistik null.
    if (m_statistik) {
        auto* child = new XMLNode(L"STATISTIK");
        m_statistik->save(*child);
        node.addChild(child);
    }
}

} // namespace Solitaire
