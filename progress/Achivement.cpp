/*
 * Keeps counters that turn a running value into a medal and tell listeners when that medal
 * changes. The list builds them from the data file, loadState lays a profile's saved values over
 * them and saveState writes them back. During play, add and raiseTo find a counter by name or
 * alias and go through setValue, the one path here that signals. Since loadState changes just what
 * its block holds, resetAll has to run first where another profile's values must not remain.
 */
#include "progress/Achivement.h"

#include "core/data/XMLNode.h"
#include "progress/RecordFormat.h"

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

Achivement::Achivement(XMLNode& node) : NamedObject(node) {
    if (const XMLAttribute* a = node.findAttribute(L"GOALS")) {
        const std::vector<std::wstring> words = splitWords(a->getValue());
        // Each word sets its own goal and the higher ones, so a short list repeats its last
        // number: "10 20" gives 10, 20, 20, and a value of 20 then goes from bronze straight to
        // gold. Words past the third are ignored.
        for (size_t i = 0; i < words.size() && i < 3; ++i) {
            const float v = Ostrel::XMLProperty(words[i]).asFloat();
            for (size_t c = i; c < 3; ++c)
                m_goals[c] = v;
        }
    }
    if (const XMLAttribute* a = node.findAttribute(L"UNLOCKED"))
        m_unlockedByDefault = a->asBool();
    // Has to follow the read above: a new counter starts in its default state until a profile
    // overrides it.
    m_unlocked = m_unlockedByDefault;
    if (const XMLAttribute* a = node.findAttribute(L"ADD_PRE"))
        m_addPre = a->asBool();
    if (const XMLAttribute* a = node.findAttribute(L"ADD_POST"))
        m_addPost = a->asBool();
    if (const XMLNode* names = node.findChild(L"NAMEN"))
        for (const auto* item : names->getProperties())
            m_aliases.push_back(item->getValue());
    if (const XMLNode* texts = node.findChild(L"POST_TEXT_ID")) {
        const auto& items = texts->getProperties();
        for (size_t i = 0; i < items.size() && i < 4; ++i)
            m_postTexts[i] = items[i]->getValue();
    }
}

AchivementMedal Achivement::medalFor(float value) const {
    if (!m_unlocked)
        return ACHIVEMENT_NONE;
    // With rising goals a value that meets gold meets the lower ones too, so the tests run from
    // the top. Reaching a goal exactly counts.
    if (value >= m_goals[2])
        return ACHIVEMENT_GOLD;
    if (value >= m_goals[1])
        return ACHIVEMENT_SILVER;
    if (value >= m_goals[0])
        return ACHIVEMENT_BRONZE;
    return ACHIVEMENT_NONE;
}

AchivementMedal Achivement::getMedal() const {
    return medalFor(m_value);
}

void Achivement::setValue(float value) {
    const AchivementMedal before = medalFor(m_value);
    m_value = value;
    const AchivementMedal after = medalFor(m_value);
    // A jump past several goals signals once, with the final medal, and a fall signals the lower
    // one. The value is already stored, so a handler calling getMedal sees the same medal.
    if (before != after)
        sigMedalChanged.emit(*this, after);
}

bool Achivement::answersTo(const std::wstring& name) const {
    if (getName() == name)
        return true;
    for (const auto& alias : m_aliases)
        if (alias == name)
            return true;
    return false;
}

void Achivement::load(XMLNode& node) {
    if (const XMLAttribute* a = node.findAttribute(L"VALUE"))
        m_value = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"UNLOCKED"))
        m_unlocked = a->asBool();
}

void Achivement::save(XMLNode& node) {
    addExactFloat(node, L"VALUE", m_value);
    node.addAttribute(new XMLAttribute(L"UNLOCKED", m_unlocked));
}

// ---------------------------------------------------------------------------

AchivementList* AchivementList::instance() {
    static AchivementList list;
    return &list;
}

AchivementList::~AchivementList() {
    clear();
}

void AchivementList::clear() {
    for (Achivement* a : m_list)
        a->release();
    m_list.clear();
}

void AchivementList::load(XMLNode& root) {
    for (XMLNode* child : root.getChildren())
        if (child->getName() == L"ACHIVEMENT")
            m_list.push_back(new Achivement(*child));
}

Achivement* AchivementList::find(const std::wstring& name) const {
    // The first achievement that answers wins, so an earlier one's alias hides a later one's name.
    for (Achivement* a : m_list)
        if (a->answersTo(name))
            return a;
    return nullptr;
}

void AchivementList::resetAll() {
    for (Achivement* a : m_list) {
        a->m_value = 0.0f;
        a->setUnlocked(a->isUnlockedByDefault());
    }
}

void AchivementList::loadState(XMLNode& block) {
    for (XMLNode* child : block.getChildren()) {
        if (child->getName() != L"ACHIVEMENT")
            continue;
        const XMLAttribute* name = child->findAttribute(L"NAME");
        if (!name)
            continue;
        // A record saved under an alias still finds its counter, and the next saveState writes the
        // proper name. A record that no achievement answers to is skipped.
        if (Achivement* a = find(name->getValue()))
            a->load(*child);
    }
}

void AchivementList::saveState(XMLNode& block) {
    for (Achivement* a : m_list) {
        auto* child = new XMLNode(L"ACHIVEMENT");
        child->addAttribute(new XMLAttribute(L"NAME", a->getName()));
        a->save(*child);
        block.addChild(child);
    }
}

void AchivementList::add(const std::wstring& name, float amount) {
    if (Achivement* a = find(name))
        a->setValue(a->getValue() + amount);
}

void AchivementList::raiseTo(const std::wstring& name, float value) {
    // Keeps a best value: an equal or lower one changes nothing.
    if (Achivement* a = find(name))
        if (value > a->getValue())
            a->setValue(value);
}

} // namespace Solitaire
