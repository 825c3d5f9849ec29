#include "minigames/MinispielKinds.h"

namespace Solitaire {

namespace {

// One line per kind, each under its own comment, so that a kind's line
// changes without touching its neighbours.
const MinispielKind kKinds[] = {
    // Assignment: items dragged onto areas.
    {L"ZUORDNEN", L"ZUORDNEN", &makeZuordnen},
    // Target drop: each item onto its own target.
    {L"ZUORDNEN2", L"ZUORDNEN2", &makeZuordnen2},
    // Shifting labyrinth.
    {L"LABYRINTH", L"LABYRINTH", &makeLabyrinth},
    // Rotating tiles.
    {L"DREHBILD", L"DREHBILD", &makeDrehbild},
    // Memory.
    {L"MEMORY", L"MEMORY", &makeMemory},
    // Jigsaw puzzle.
    {L"PUZZLE", L"PUZZLE", &makePuzzle},
    // Sliding puzzle.
    {L"SCHIEBEPUZZLE_REV", L"SCHIEBEPUZZLE", &makeSchiebepuzzle},
    // Connect the points.
    {L"PUNKTE_VERBINDEN", L"PUNKTEVERBINDEN", &makePunkteverbinden},
    // Right symbol.
    {L"RICHTIGES_SYMBOL", L"RICHTIGES_SYMBOL", &makeRichtigesSymbol},
    // Right path.
    {L"RICHTIGER_PFAD", L"RICHTIGER_WEG", &makeRichtigerPfad},
    // Click the objects.
    {L"OBJEKT_KLICKEN", L"OBJEKT_ANKLICKEN", &makeObjekteAnklicken},
    // Differences.
    {L"UNTERSCHIEDE", L"UNTERSCHIEDE", &makeUnterschiede},
    // Blowing.
    {L"PUSTEN", L"PUSTEN", &makeWegblasen},
    // Building.
    {L"BAUEN", L"BAUEN", &makeBauen},
    // Rings.
    {L"RING", L"RING", &makeRing},
    // Maze.
    {L"MAZE", L"MAZE", &makeMaze},
    // Swap tiles.
    {L"AUSTAUSCH", L"AUSTAUSCH", &makeAustausch},
    // Washing and cleaning.
    {L"WASCHEN_PUTZEN", L"WASCHEN", &makeWaschenPutzen},
    // Sequence.
    {L"SEQUENZ", L"SEQUENZ", &makeSequenz},
    // Click in order.
    {L"CLICKON", L"CLICKON", &makeClickInReihenfolge},
};

} // namespace

const MinispielKind* findMinispielKind(const std::wstring& type) {
    for (const MinispielKind& kind : kKinds)
        if (type == kind.type)
            return &kind;
    return nullptr;
}

const MinispielKind* minispielKinds(size_t* size) {
    if (size)
        *size = sizeof(kKinds) / sizeof(kKinds[0]);
    return kKinds;
}

} // namespace Solitaire
