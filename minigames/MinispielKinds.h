#pragma once
// The kinds of mini-game by their TYPE word in the definitions file: the
// class's window word (the middle part of its template names) and the
// function that makes one from its entry. A kind that this program does not
// have yet has no maker; its entries are logged and skipped.
//
// A new kind defines its maker below in its own source file and names it in
// its one line of the table in MinispielKinds.cpp.

#include <string>

namespace Ostrel {
class XMLNode;
}

namespace Solitaire {

class Minispiel;

using MinispielMaker = Minispiel* (*)(Ostrel::XMLNode& entry);

struct MinispielKind {
    const wchar_t* type;
    const wchar_t* windowWord;
    MinispielMaker make; // null: not in this program yet
};

// The kind of a TYPE word (exact, case-sensitive), or null.
const MinispielKind* findMinispielKind(const std::wstring& type);
// Every kind, in table order; count in *size.
const MinispielKind* minispielKinds(size_t* size);

// The makers, one per kind, each defined beside its class.
Minispiel* makeZuordnen(Ostrel::XMLNode& entry);
Minispiel* makeZuordnen2(Ostrel::XMLNode& entry);
Minispiel* makeLabyrinth(Ostrel::XMLNode& entry);
Minispiel* makeDrehbild(Ostrel::XMLNode& entry);
Minispiel* makeMemory(Ostrel::XMLNode& entry);
Minispiel* makePuzzle(Ostrel::XMLNode& entry);
Minispiel* makeSchiebepuzzle(Ostrel::XMLNode& entry);
Minispiel* makePunkteverbinden(Ostrel::XMLNode& entry);
Minispiel* makeRichtigesSymbol(Ostrel::XMLNode& entry);
Minispiel* makeRichtigerPfad(Ostrel::XMLNode& entry);
Minispiel* makeObjekteAnklicken(Ostrel::XMLNode& entry);
Minispiel* makeUnterschiede(Ostrel::XMLNode& entry);
Minispiel* makeWegblasen(Ostrel::XMLNode& entry);
Minispiel* makeBauen(Ostrel::XMLNode& entry);
Minispiel* makeRing(Ostrel::XMLNode& entry);
Minispiel* makeMaze(Ostrel::XMLNode& entry);
Minispiel* makeAustausch(Ostrel::XMLNode& entry);
Minispiel* makeWaschenPutzen(Ostrel::XMLNode& entry);
Minispiel* makeSequenz(Ostrel::XMLNode& entry);
Minispiel* makeClickInReihenfolge(Ostrel::XMLNode& entry);

} // namespace Solitaire
