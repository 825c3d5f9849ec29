/*
 * Owns the loaded card sets, backgrounds, styles and game styles, and keeps track of which of each
 * is current. load takes the shared factors, then builds the objects, then applies the selection;
 * loadSelection does the same without building anything. Objects are reference counted: a list
 * entry holds one reference and being current holds another, so an object can leave its list and
 * still be in use. Card sets are reached through named groups, where a label identifies the set,
 * and a label is looked up only in the current group. Signals tell listeners when the current card
 * set, style or game style changes.
 */
#include "cards/styles/StyleManager.h"

#include "cards/styles/Background.h"
#include "cards/styles/GameStyle.h"
#include "cards/styles/Kartenset.h"
#include "cards/styles/KeyCheck.h"
#include "cards/styles/Style.h"
#include "cards/styles/StyleFactors.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <algorithm>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;

namespace {

// Reads a referenced file into a fresh node; a failure leaves it empty (the
// object built from it then has only defaults).
bool readReferenced(XMLNode& child, XMLNode& into, const wchar_t* what) {
    // False means there is no FILE key and the element is skipped. A file that cannot be read
    // still returns true, so the caller builds an object with defaults.
    XMLAttribute* file = child.findAttribute(L"FILE");
    if (!file)
        return false;
    if (!into.load(file->getValue()))
        Ostrel::logError(std::wstring(L"styles: ") + what + L" file \"" + file->getValue() +
                         L"\" could not be read; it has no pictures");
    return true;
}

} // namespace

// Gives back the reference add took for each entry. A card set listed in several groups is held
// once by each of them.
CardsetSet::~CardsetSet() {
    for (Entry& e : m_entries)
        e.kartenset->release();
}

void CardsetSet::add(Kartenset* kartenset, const std::wstring& label) {
    kartenset->addRef();
    m_entries.push_back(Entry{kartenset, label});
}

StyleManager& StyleManager::instance() {
    // Created at the first call; at program exit its destructor runs clear.
    static StyleManager manager;
    return manager;
}

StyleManager::StyleManager() = default;

StyleManager::~StyleManager() {
    clear();
}

// m_cardsetSet only points at a group and owns nothing, so it is set to null once the groups are
// deleted. The current card set has its own reference and survives that deletion until it is
// released at the end.
void StyleManager::clear() {
    for (CardsetSet* s : m_cardsetSets)
        delete s;
    m_cardsetSets.clear();
    m_cardsetSet = nullptr;
    m_cardsetLabel.clear();
    // The list and the current pointer hold separate references, so a current object is released
    // twice, once for each.
    auto releaseAll = [](auto& list, auto*& current) {
        for (auto* o : list)
            o->release();
        list.clear();
        if (current)
            current->release();
        current = nullptr;
    };
    releaseAll(m_styles, m_style);
    releaseAll(m_gameStyles, m_gameStyle);
    releaseAll(m_backgrounds, m_background);
    if (m_kartenset)
        m_kartenset->release();
    m_kartenset = nullptr;
}

void StyleManager::load(XMLNode& node) {
    // The factors come first because choosing a card set in applySelection already computes its
    // size from g_cardScale.
    if (XMLAttribute* a = node.findAttribute(L"STYLE_PARAM"))
        g_randomFactor = a->asFloat();
    if (XMLAttribute* a = node.findAttribute(L"SCALE_PARAM"))
        g_cardScale = a->asFloat();
    readFiles(node);
    applySelection(node);
}

void StyleManager::loadSelection(XMLNode& node) {
    // The configuration file is the player's to edit: only the selection is
    // taken from it, never files or style definitions.
    if (node.getChildCount() != 0)
        Ostrel::logWarning(L"styles: the saved selection holds elements; they are ignored");
    if (XMLAttribute* a = node.findAttribute(L"STYLE_PARAM"))
        g_randomFactor = a->asFloat();
    if (XMLAttribute* a = node.findAttribute(L"SCALE_PARAM"))
        g_cardScale = a->asFloat();
    applySelection(node);
}

void StyleManager::readFiles(XMLNode& node) {
    warnUnknownAttributes(node,
                          {L"STYLE_PARAM", L"SCALE_PARAM", L"ACTUAL_STYLE", L"ACTUAL_BACKGROUND",
                           L"ACTUAL_GAMESTYLE", L"CARDS_BG", L"ACTUAL_CARDSET_SET", L"ACTUAL_CARDSET"},
                          L"styles");
    warnUnknownChildren(node, {L"KARTENSET", L"BACKGROUND", L"STYLE", L"GAMESTYLE"}, L"styles");
    for (uint32_t i = 0, n = node.countChildren(L"KARTENSET"); i < n; ++i) {
        XMLNode file;
        if (!readReferenced(*node.findChild(L"KARTENSET", int32_t(i)), file, L"card-set"))
            continue;
        // The add call takes the references the manager needs; the release afterwards gives up the
        // one held by this function. The other kinds below follow the same pattern.
        auto* k = new Kartenset(file);
        addKartenset(k);
        k->release();
    }
    for (uint32_t i = 0, n = node.countChildren(L"BACKGROUND"); i < n; ++i) {
        XMLNode file;
        if (!readReferenced(*node.findChild(L"BACKGROUND", int32_t(i)), file, L"background"))
            continue;
        auto* b = new Background(file);
        addBackground(b);
        b->release();
    }
    for (uint32_t i = 0, n = node.countChildren(L"STYLE"); i < n; ++i) {
        auto* s = new Style(*node.findChild(L"STYLE", int32_t(i)));
        addStyle(s);
        s->release();
    }
    // Still null only when no style was ever added, so after this step a current style exists even
    // for a node without STYLE elements.
    if (!m_style) {
        auto* s = new Style(std::wstring(L"DEFAULT"));
        addStyle(s);
        s->release();
    }
    for (uint32_t i = 0, n = node.countChildren(L"GAMESTYLE"); i < n; ++i) {
        auto* g = new GameStyle(*node.findChild(L"GAMESTYLE", int32_t(i)));
        addGameStyle(g);
        g->release();
    }
    if (!m_gameStyle) {
        auto* g = new GameStyle(std::wstring(L"DEFAULT"));
        addGameStyle(g);
        g->release();
    }
}

void StyleManager::applySelection(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"ACTUAL_STYLE"))
        setStyleByName(a->getValue());
    if (XMLAttribute* a = node.findAttribute(L"ACTUAL_BACKGROUND"))
        setBackgroundByName(a->getValue());
    if (XMLAttribute* a = node.findAttribute(L"ACTUAL_GAMESTYLE"))
        setGameStyleByName(a->getValue());
    // Only the low byte is kept: 300 becomes 44 and -1 becomes 255.
    if (XMLAttribute* a = node.findAttribute(L"CARDS_BG"))
        m_cardsBg = static_cast<uint8_t>(a->asInt() & 0xFF);
    // The group has to be chosen before the card set, because the label in ACTUAL_CARDSET is
    // searched for in the current group alone.
    if (XMLAttribute* a = node.findAttribute(L"ACTUAL_CARDSET_SET"))
        setCardsetSet(a->getValue());
    if (!m_cardsetSet && !m_cardsetSets.empty())
        setCardsetSet(m_cardsetSets.front()->getName());
    if (XMLAttribute* a = node.findAttribute(L"ACTUAL_CARDSET"))
        setKartensetByName(a->getValue());
    // Reached when the label was missing or unknown and no set was current before; the first set
    // of the group then steps in.
    if (!m_kartenset && m_cardsetSet && !m_cardsetSet->getEntries().empty())
        setKartenset(m_cardsetSet->getEntries().front().kartenset);
    // The random factor may have been read just before this, so it is applied even if the node
    // names no style. The card size below is recomputed for the same reason.
    if (m_style) {
        m_style->applyRandomFactor(g_randomFactor);
        sigStyleChanged(m_style);
    }
    if (m_kartenset) {
        resizeCurrentCardset();
        sigKartensetChanged(m_kartenset);
    }
}

void StyleManager::saveSelection(XMLNode& node) const {
    if (m_style)
        node.addAttribute(new XMLAttribute(L"ACTUAL_STYLE", m_style->getName()));
    if (m_cardsetSet)
        node.addAttribute(new XMLAttribute(L"ACTUAL_CARDSET_SET", m_cardsetSet->getName()));
    // The label, which is what the reader matches; the set's own name would
    // not find the set whenever the two differ.
    if (m_kartenset)
        node.addAttribute(new XMLAttribute(L"ACTUAL_CARDSET", m_cardsetLabel));
    node.addAttribute(new XMLAttribute(L"STYLE_PARAM", g_randomFactor));
    node.addAttribute(new XMLAttribute(L"SCALE_PARAM", g_cardScale));
    node.addAttribute(new XMLAttribute(L"CARDS_BG", int32_t(m_cardsBg)));
}

void StyleManager::addKartenset(Kartenset* k) {
    if (!k)
        return;
    // A set that names no group is offered under its own name in the group "DEFAULT". The entry is
    // written into the set itself.
    if (k->m_groups.empty())
        k->m_groups.emplace_back(L"DEFAULT", k->getName());
    for (const auto& [group, label] : k->m_groups) {
        // Groups come into being when first named, so their order follows the loading order, and
        // no two share a name.
        CardsetSet* set = findCardsetSet(group);
        if (!set) {
            set = new CardsetSet(group);
            m_cardsetSets.push_back(set);
        }
        set->add(k, label);
    }
}

namespace {

// Later objects of a name replace earlier ones; the first becomes current.
template <class T> bool replaceByName(std::vector<T*>& list, T*& current, T* added) {
    // Running backwards keeps the indexes still to be visited valid after an erase.
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i]->getName() != added->getName())
            continue;
        T* old = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // A replaced object that was current gives up that place, and the new one takes it below.
        // The caller must hold its own reference, or adding an object already in the list could
        // destroy it here.
        if (current == old) {
            current->release();
            current = nullptr;
        }
        old->release();
    }
    // One reference for the list and, further down, a second for being current. The result is true
    // only when the added object became current, which is when addGameStyle sends its signal.
    added->addRef();
    list.push_back(added);
    if (current)
        return false;
    added->addRef();
    current = added;
    return true;
}

template <class T> T* findByName(const std::vector<T*>& list, const std::wstring& name) {
    for (T* o : list)
        if (o->getName() == name)
            return o;
    return nullptr;
}

template <class T> void makeCurrent(T*& current, T* next) {
    // The new reference is taken before the old one is dropped, so choosing the object that is
    // already current cannot destroy it. The next object must not be null.
    next->addRef();
    if (current)
        current->release();
    current = next;
}

} // namespace

void StyleManager::addBackground(Background* b) {
    if (b)
        replaceByName(m_backgrounds, m_background, b);
}

void StyleManager::addGameStyle(GameStyle* g) {
    if (g && replaceByName(m_gameStyles, m_gameStyle, g))
        sigGameStyleChanged(m_gameStyle);
}

void StyleManager::addStyle(Style* s) {
    // Unlike backgrounds and game styles, a style does not replace an earlier one of the same
    // name; findByName then returns the one added first. The pointer must not be null.
    s->addRef();
    m_styles.push_back(s);
    if (!m_style) {
        s->addRef();
        m_style = s;
        sigStyleChanged(m_style);
    }
}

CardsetSet* StyleManager::findCardsetSet(const std::wstring& name) const {
    for (CardsetSet* s : m_cardsetSets)
        if (s->getName() == name)
            return s;
    return nullptr;
}

int32_t StyleManager::indexOfCardsetSet(const CardsetSet* set) const {
    const auto it = std::find(m_cardsetSets.begin(), m_cardsetSets.end(), set);
    // An unknown group gives 0, the same as the first group, so the result alone does not show
    // that the group exists.
    return it == m_cardsetSets.end() ? 0 : int32_t(it - m_cardsetSets.begin());
}

void StyleManager::setCardsetSet(const std::wstring& name) {
    CardsetSet* set = findCardsetSet(name);
    if (!set)
        return;
    m_cardsetSet = set;
    if (m_kartenset) {
        // The copy is needed: setKartenset overwrites m_cardsetLabel while setKartensetByName is
        // still comparing against the text it was given. If the new group lacks the label, the
        // previous card set stays current.
        const std::wstring label = m_cardsetLabel;
        setKartensetByName(label);
    }
}

void StyleManager::setCardsetSetByIndex(const int32_t& index) {
    if (index >= 0 && size_t(index) < m_cardsetSets.size())
        setCardsetSet(m_cardsetSets[size_t(index)]->getName());
}

void StyleManager::setKartensetByName(const std::wstring& label) {
    if (!m_cardsetSet)
        return;
    for (const CardsetSet::Entry& e : m_cardsetSet->getEntries()) {
        if (e.label != label)
            continue;
        setKartenset(e.kartenset);
        // Must follow setKartenset, which puts the set's own name here; the label of the group is
        // what saveSelection writes and what is looked up again.
        m_cardsetLabel = label;
    }
}

void StyleManager::setKartenset(Kartenset* k) {
    if (!k)
        return;
    k->addRef(); // held across the switch: the old current set may be the same one
    if (m_kartenset) {
        // The old set is switched off before the new one is switched on. If both are the same set,
        // this order leaves it active; the reverse would leave it inactive.
        m_kartenset->setActive(false);
        m_kartenset->release();
    }
    m_kartenset = k;
    k->setActive(true);
    // The size is computed before the signal goes out, so listeners already see the size for the
    // present scale.
    resizeCurrentCardset();
    m_cardsetLabel = k->getName();
    sigKartensetChanged(k);
}

void StyleManager::setStyleByName(const std::wstring& name) {
    if (Style* s = findByName(m_styles, name)) {
        makeCurrent(m_style, s);
        sigStyleChanged(m_style);
    }
}

void StyleManager::setGameStyleByName(const std::wstring& name) {
    if (GameStyle* g = findByName(m_gameStyles, name)) {
        makeCurrent(m_gameStyle, g);
        sigGameStyleChanged(m_gameStyle);
    }
}

void StyleManager::setBackgroundByName(const std::wstring& name) {
    if (Background* b = findByName(m_backgrounds, name))
        makeCurrent(m_background, b);
}

void StyleManager::resizeCurrentCardset() {
    // The two factors are multiplied without a clamp: 0.5 with a game factor of 1.2 asks for
    // position 0.6 between the smallest and largest size.
    if (m_kartenset)
        m_kartenset->computeCardSize(g_cardScale * g_gameScaleFactor);
}

void StyleManager::setCardScale(const float& scale) {
    // Kept even when no card set is current, since setKartenset reads it when one is chosen.
    g_cardScale = scale;
    if (m_kartenset) {
        resizeCurrentCardset();
        sigKartensetChanged(m_kartenset);
    }
}

void StyleManager::setRandomFactor(const float& factor) {
    g_randomFactor = factor;
    if (m_style) {
        // The effective values are derived before the signal, so listeners read the new ones.
        m_style->applyRandomFactor(factor);
        sigStyleChanged(m_style);
    }
}

} // namespace Solitaire
