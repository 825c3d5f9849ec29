/*
 * Sets the card table engine back to a blank state, fills it from an XML game definition and looks
 * up its cards and piles. A definition is applied recursively: its leading includes, its pile
 * templates, its piles, its trailing includes, its pile positions and finally its own attributes,
 * so later steps build on or overwrite earlier ones. Loading appends to the current lists, so
 * clear() has to come first when a new game is wanted. The card and pile lists hold raw pointers
 * that are released in clear(), and the finders hand out those same pointers, which must not be
 * kept past it.
 */
#include "cards/rules/Kartenmanager.h"

#include "cards/rules/DataReading.h"
#include "cards/rules/EndSearch.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <algorithm>
#include <cwctype>

namespace Solitaire {

using namespace data;

D3DXVECTOR2 g_scorePoint{0.0f, 0.0f};
D3DXVECTOR2 g_timePoint{0.0f, 0.0f};
D3DXVECTOR2 g_multiplierPoint{0.0f, 0.0f};
D3DXVECTOR2 g_comboPoint{0.0f, 0.0f};
D3DXVECTOR2 g_starPoint{0.0f, 0.0f};

namespace {

// Every attribute that readGameAttributes reads is listed here, because the same list is handed to
// warnUnknownAttributes. A new attribute needs an entry in both places.
const std::vector<const wchar_t*> kGameKeys = {L"KARTEN_FARBE",
                                               L"KARTEN_WERT",
                                               L"ANZAHL_KARTEN",
                                               L"ANZAHL_STERNE",
                                               L"STERNETYP",
                                               L"ANZ_NOT_IN_GOAL",
                                               L"SCORE_START",
                                               L"NAME",
                                               L"GAMESTYLE",
                                               L"GLOBAL_MAKE_KARTEN_VISIBLE_VERH",
                                               L"GLOBAL_MAKE_WILDCARD_VERH",
                                               L"GLOBAL_MAKE_JOKER_VERH",
                                               L"USE_RIGHT_MOUSE",
                                               L"REMOVE_ZIELSTAPEL_NAME",
                                               L"REMOVE_QUELLSTAPEL_TYP",
                                               L"SHOW_STAPEL_TYP",
                                               L"SHUFFLE_STAPEL_NAME",
                                               L"AUTO_CHECK_END",
                                               L"SPECIAL_STAPEL",
                                               L"DBL_CLICK_ZIEL_ONLY",
                                               L"ALTERNATE_CARD_CREATION",
                                               L"EXTRA_SPACE"};

// Include paths compare as the file layer resolves them: either separator,
// A to Z in any case.
std::wstring pathKey(const std::wstring& path) {
    // For example "cards/a.xml" and "Cards\A.XML" both give "CARDS\A.XML". Letters outside a to z,
    // such as umlauts, keep their case and so still tell two paths apart.
    std::wstring key;
    for (wchar_t c : path) {
        if (c == L'/')
            c = L'\\';
        if (c >= L'a' && c <= L'z')
            c = wchar_t(c - L'a' + L'A');
        key.push_back(c);
    }
    return key;
}

bool readFromArchive(const std::wstring& path, Ostrel::XMLNode& into) {
    return into.load(path, 0);
}

} // namespace

Kartenmanager& Kartenmanager::instance() {
    // Built on the first call, and destroyed at normal process exit with the other static objects.
    static Kartenmanager engine;
    return engine;
}

Kartenmanager::Kartenmanager() : m_fileReader(&readFromArchive) {
    setGameStyle(nullptr);
    clear();
}

Kartenmanager::~Kartenmanager() {
    // The table's hooks may be gone before the engine: none are called now.
    m_hooks = &m_noHooks;
    // clear() calls finishDragParticle through m_hooks. That now points at the engine's own
    // member, which outlives the destructor body.
    clear();
    setGameStyle(nullptr);
}

void Kartenmanager::setFileReader(FileReader reader) {
    // An empty reader is swapped for the archive reader, so m_fileReader can be called without a
    // check in applyInclude; calling an empty std::function would throw.
    m_fileReader = reader ? std::move(reader) : FileReader(&readFromArchive);
}

void Kartenmanager::clear() {
    // A search still running on the old table ends before its cards go.
    if (m_endJudge)
        m_endJudge->reset();
    // The histories are cut while the lists still name their cards and piles; the releases follow,
    // and the lists are emptied last.
    truncate(0);
    for (Karte* c : m_cards)
        c->release();
    for (Kartenstapel* p : m_piles)
        p->release();
    for (Kartenstapel* p : m_pileTemplates)
        p->release();
    m_cards.clear();
    m_piles.clear();
    m_pileTemplates.clear();

    // A drag held over the clear leaves no particle following a card that is gone.
    m_hooks->finishDragParticle();
    // These raw pointers may name objects released above, so they are dropped together with the
    // lists.
    m_dragCard = m_lastClickedCard = m_hoverCard = m_dropCard = nullptr;
    m_sourcePile = m_dropPile = nullptr;
    m_timedCues.clear();
    m_hintIndex = 0;
    m_hints.clear();
    m_dragList.clear();
    m_tooltipObject = nullptr;
    m_tooltipText.clear();
    sigTooltip.emit(std::wstring(), false);

    // From here on the settings return to their defaults, so that a definition which leaves an
    // attribute out does not inherit the last game's value. A new setting belongs here too.
    // m_points and m_displayedPoints are not touched; SCORE_START sets them along with the score.
    m_deckColour = COLOUR_ALLES;
    m_deckValueFrom = m_deckValueTo = VALUE_ALLES;
    m_cardCount = 52;
    m_alternateCardCreation = false;
    m_starCount = 0;
    m_starType = 0;
    m_extraSpace = {0.05f, 0.05f, 0.05f, 0.05f};
    m_score = m_displayedScore = 1000.0f;
    m_gameTime = 0.0f;
    m_makeVisibleRatio = m_makeWildcardRatio = m_makeJokerRatio = 0.0f;
    m_cardsOnScoringGoal = m_cardsOnOtherGoal = m_cardsOnGoal = 0;
    m_cardsNotInGoal = 0;
    m_starsFound = 0;
    m_useRightMouse = true;
    m_specialPileEmpty = false;
    m_specialPileName.clear();
    m_clickMode = CLICK_NONE;
    m_removeTargetPileName = m_shufflePileName = L"STAPEL_ABLAGE";
    m_removeSourcePileType = m_showPileType = PILE_TABLEAU;
    m_autoCheckEnd = true;
    m_dblClickGoalOnly = false;
    m_lostBy = LostBy::None;
    m_dealFlight = 0.0f;
    m_dealClockHeld = false;
    m_lastWasUndo = false;

    m_startWildcards.clear();
    m_startJokers.clear();
    m_dynamicPilePoses.clear();
    m_enabledCards.clear();
    m_enabledPiles.clear();
}

void Kartenmanager::loadGameDefinition(Ostrel::XMLNode& node) {
    // The chain starts empty because the document arrives as a node without a path; only included
    // files are entered in it.
    std::vector<std::wstring> chain;
    applyDefinition(node, chain);
}

void Kartenmanager::applyInclude(const std::wstring& path, std::vector<std::wstring>& chain) {
    const std::wstring key = pathKey(path);
    // The chain holds the files being applied right now, not all files ever read. If A includes B
    // and B includes A again, the chain is A, B and the second A is skipped. Two includes of A
    // side by side are both applied, and its piles are then added twice.
    if (std::find(chain.begin(), chain.end(), key) != chain.end()) {
        Ostrel::logWarning(L"Game definition: \"" + path +
                           L"\" includes itself (directly or through others); skipped");
        return;
    }
    // With kMaxIncludeDepth at 8, eight nested files are accepted and a ninth is skipped with a
    // warning.
    if (int32_t(chain.size()) >= kMaxIncludeDepth) {
        Ostrel::logWarning(L"Game definition: includes nested deeper than " +
                           std::to_wstring(kMaxIncludeDepth) + L" levels; \"" + path + L"\" skipped");
        return;
    }
    Ostrel::XMLNode doc;
    if (!m_fileReader(path, doc)) {
        Ostrel::logWarning(L"Game definition: include \"" + path + L"\" could not be read; nothing added");
        return;
    }
    // The key stays on the chain only while the file's own content is applied. The early returns
    // above come before the push, so push and pop stay paired.
    chain.push_back(key);
    applyDefinition(doc, chain);
    chain.pop_back();
}

void Kartenmanager::applyDefinition(Ostrel::XMLNode& node, std::vector<std::wstring>& chain) {
    // These includes go first so that the templates they bring are in m_pileTemplates before this
    // document's own templates and piles load.
    for (Ostrel::XMLNode* child : node.getChildren())
        if (child->getName() == L"KARTEN_FILE")
            if (const auto* file = child->findAttribute(L"FILE"))
                applyInclude(file->getValue(), chain);

    for (Ostrel::XMLNode* child : node.getChildren()) {
        if (child->getName() != L"STAPEL_VORLAGE")
            continue;
        // The index is the list size before the push, so it equals the pile's place in the list
        // and continues across included files.
        auto* pile = new Kartenstapel(int32_t(m_pileTemplates.size()));
        pile->setEngine(this);
        pile->setLookSource(&m_look);
        // The template is pushed only after loading, so the list it is given holds earlier
        // templates but not itself; the order in the document matters.
        pile->load(*child, m_pileTemplates);
        m_pileTemplates.push_back(pile);
    }
    for (Ostrel::XMLNode* child : node.getChildren()) {
        if (child->getName() != L"STAPEL")
            continue;
        auto* pile = new Kartenstapel(int32_t(m_piles.size()));
        pile->setEngine(this);
        pile->setLookSource(&m_look);
        pile->load(*child, m_pileTemplates);
        m_piles.push_back(pile);
    }

    // Piles from these files come after this document's own in the list. Their positions and
    // attributes are still applied before this document's, which are read below and overwrite
    // them.
    for (Ostrel::XMLNode* child : node.getChildren())
        if (child->getName() == L"KARTEN_FILE_POST")
            if (const auto* file = child->findAttribute(L"FILE"))
                applyInclude(file->getValue(), chain);

    if (const Ostrel::XMLNode* poses = node.findChild(L"DYNAMIC_STAPEL_POSES")) {
        // A position block replaces the whole list instead of adding to it; a document without one
        // leaves the list from its includes standing.
        m_dynamicPilePoses.clear();
        for (const Ostrel::XMLNode* p : poses->getChildren()) {
            if (p->getName() != L"STAPEL_POS")
                continue;
            DynamicPilePose pose;
            readText(*p, L"NAME", pose.name);
            const std::vector<float> v = readFloats(*p, L"POSITION_REL");
            if (v.size() >= 2) {
                // The optional third and fourth numbers are divisors, and a lone third one serves
                // both axes. "512 384 1024 768" gives 0.5, 0.5; "1 1 2" also gives 0.5, 0.5; "0.5
                // 0.25" is taken as it stands.
                float dx = v.size() >= 3 ? v[2] : 1.0f;
                float dy = v.size() >= 4 ? v[3] : dx;
                if (dx == 0.0f || dy == 0.0f) {
                    Ostrel::logWarning(L"Game definition: STAPEL_POS \"" + pose.name +
                                       L"\": POSITION_REL divides by 0; the divisor is read as 1");
                    dx = dx == 0.0f ? 1.0f : dx;
                    dy = dy == 0.0f ? 1.0f : dy;
                }
                pose.relativePosition = D3DXVECTOR2(v[0] / dx, v[1] / dy);
            } else {
                Ostrel::logWarning(L"Game definition: STAPEL_POS \"" + pose.name +
                                   L"\" without POSITION_REL x y stands at 0, 0");
            }
            readFloat(*p, L"RENDER_INDEX", pose.renderIndex);
            readFloat(*p, L"SCALE", pose.scale);
            readBool(*p, L"IS_END_SIZE", pose.isEndSize);
            m_dynamicPilePoses.push_back(pose);
        }
    }

    readGameAttributes(node);
}

void Kartenmanager::readGameAttributes(const Ostrel::XMLNode& node) {
    const std::wstring where = L"game \"" + node.getName() + L"\"";
    warnUnknownAttributes(node, kGameKeys, where);
    readColour(node, L"KARTEN_FARBE", m_deckColour, where);
    const std::vector<std::wstring> values = readWords(node, L"KARTEN_WERT");
    // A single word sets both ends of the range, so the deck has just that value; without the
    // attribute the range stays as it was.
    if (!values.empty()) {
        m_deckValueFrom = valueWord(values[0], L"KARTEN_WERT", where);
        m_deckValueTo = values.size() > 1 ? valueWord(values[1], L"KARTEN_WERT", where) : m_deckValueFrom;
    }
    readUInt(node, L"ANZAHL_KARTEN", m_cardCount);
    readUInt(node, L"ANZAHL_STERNE", m_starCount);
    readUInt(node, L"STERNETYP", m_starType);
    readUInt(node, L"ANZ_NOT_IN_GOAL", m_cardsNotInGoal);
    // Read into a local first, so the four score fields change together and only when the
    // attribute was read.
    float start = 0.0f;
    if (readFloat(node, L"SCORE_START", start))
        m_score = m_displayedScore = m_points = m_displayedPoints = start;
    readText(node, L"NAME", m_name);
    // The selector runs once for each document that names a style, includes too, so the outermost
    // document's choice comes last. Without a selector the name is still kept in m_gameStyleName.
    if (readText(node, L"GAMESTYLE", m_gameStyleName) && m_gameStyleSelector)
        m_gameStyleSelector(m_gameStyleName);
    readFloat(node, L"GLOBAL_MAKE_KARTEN_VISIBLE_VERH", m_makeVisibleRatio);
    readFloat(node, L"GLOBAL_MAKE_WILDCARD_VERH", m_makeWildcardRatio);
    readFloat(node, L"GLOBAL_MAKE_JOKER_VERH", m_makeJokerRatio);
    readBool(node, L"USE_RIGHT_MOUSE", m_useRightMouse);
    readText(node, L"REMOVE_ZIELSTAPEL_NAME", m_removeTargetPileName);
    readPileType(node, L"REMOVE_QUELLSTAPEL_TYP", m_removeSourcePileType, where);
    readPileType(node, L"SHOW_STAPEL_TYP", m_showPileType, where);
    readText(node, L"SHUFFLE_STAPEL_NAME", m_shufflePileName);
    readBool(node, L"AUTO_CHECK_END", m_autoCheckEnd);
    readText(node, L"SPECIAL_STAPEL", m_specialPileName);
    readBool(node, L"DBL_CLICK_ZIEL_ONLY", m_dblClickGoalOnly);
    readBool(node, L"ALTERNATE_CARD_CREATION", m_alternateCardCreation);
    const std::vector<float> space = readFloats(node, L"EXTRA_SPACE");
    // The last number given fills the remaining places: "0.1" gives 0.1 four times, "0.1 0.2"
    // gives 0.1, 0.2, 0.2, 0.2. Numbers past the fourth are ignored, and an empty list changes
    // nothing.
    for (size_t i = 0; i < space.size() && i < 4; ++i)
        for (size_t j = i; j < 4; ++j)
            m_extraSpace[j] = space[i];
}

void Kartenmanager::setLook(const TableLook& look) {
    // Cards and piles are given the address of this member, not of the argument, so the caller's
    // object may go away afterwards.
    m_look = look;
    m_viewRectDirty = true;
    for (Karte* c : m_cards)
        c->setLookSource(&m_look);
    for (Kartenstapel* p : m_pileTemplates)
        p->setLookSource(&m_look);
    for (Kartenstapel* p : m_piles)
        p->setLookSource(&m_look);
    // Runs after every card and pile has its look source. Only cards without an owner pile are
    // told directly here.
    for (Karte* c : m_cards)
        if (!c->getOwnerPile())
            c->onLookChanged();
}

float Kartenmanager::getDoneRatio() const {
    // Guards the division, as a definition may set the card count to 0. Otherwise 13 of 52 cards
    // on goal piles give 0.25.
    if (m_cardCount == 0)
        return 0.0f;
    return float(m_cardsOnGoal) / float(m_cardCount);
}

Kartenstapel* Kartenmanager::findTemplate(const std::wstring& name) const {
    // Names must match exactly, case included, and the first of several equal names wins.
    for (Kartenstapel* p : m_pileTemplates)
        if (p->getName() == name)
            return p;
    return nullptr;
}

Kartenstapel* Kartenmanager::findPile(const std::wstring& name) const {
    for (Kartenstapel* p : m_piles)
        if (p->getName() == name)
            return p;
    return nullptr;
}

std::vector<Kartenstapel*> Kartenmanager::findPilesByName(const std::vector<std::wstring>& names) const {
    std::vector<Kartenstapel*> found;
    // The result follows the order of the names, then pile order within one name. A name listed
    // twice yields its piles twice.
    for (const std::wstring& n : names)
        for (Kartenstapel* p : m_piles)
            if (p->getName() == n)
                found.push_back(p);
    return found;
}

std::vector<Kartenstapel*> Kartenmanager::findPilesByType(const int32_t type) const {
    std::vector<Kartenstapel*> found;
    for (Kartenstapel* p : m_piles)
        if (p->m_pileType == type)
            found.push_back(p);
    return found;
}

Kartenstapel* Kartenmanager::findJokerPile() const {
    // The type is the outer loop, so a pile only for jokers is preferred even when a combined pile
    // stands earlier in the list.
    for (int32_t type : {int32_t(PILE_JOKER), int32_t(PILE_WILDCARD_JOKER)})
        for (Kartenstapel* p : m_piles)
            if (p->m_pileType == type)
                return p;
    return nullptr;
}

Kartenstapel* Kartenmanager::findWildcardPile() const {
    // The same preference as in findJokerPile: a pile only for wildcards comes before a combined
    // one.
    for (int32_t type : {int32_t(PILE_WILDCARD), int32_t(PILE_WILDCARD_JOKER)})
        for (Kartenstapel* p : m_piles)
            if (p->m_pileType == type)
                return p;
    return nullptr;
}

std::vector<KartenObjekt*> Kartenmanager::findObjectsByName(const std::vector<std::wstring>& names) const {
    std::vector<KartenObjekt*> found;
    // Unlike findPilesByName, the result follows table order, with all matching piles ahead of all
    // matching cards.
    for (Kartenstapel* p : m_piles)
        for (const std::wstring& n : names)
            if (p->getName() == n)
                found.push_back(p);
    for (Karte* c : m_cards)
        for (const std::wstring& n : names)
            if (c->getName() == n)
                found.push_back(c);
    return found;
}

} // namespace Solitaire
