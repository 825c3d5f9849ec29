// The rule engine judged by an outside solver. fc-solve (Debian package
// freecell-solver-bin) solves FreeCell-like games; nobody here wrote it.
// Deals of FreeCell, Eight Off, Simple Simon, Streets and Alleys,
// Beleaguered Castle and Baker's Dozen are written out in its board format,
// solved, and every move of each solution is played through the engine's
// own move call: after each move the engine's table must equal the solver's,
// the game must still run (the end-of-game search looks along the way), and
// the last move must win it, exactly once. A rule set made wrong on purpose
// must refuse a solution and show both tables.

#include "PlaySupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

using namespace cardrules_test;

namespace {

// One game as the solver knows it.
struct SolverGame {
    const char* name;
    const wchar_t* file;
    const char* options; // fc-solve's game and move options
    int freecells;
    int stacks;
    // The most columns the solver takes (its build's limit); a deal with more
    // is first played down to this many by the engine (empty columns stay
    // empty in Baker's Dozen), 0: no limit.
    int solverStacks = 0;
};

// The test list names a game by its name.
void PrintTo(const SolverGame& g, std::ostream* os) {
    *os << g.name;
}

// Single-card moves only where the engine moves single cards or groups
// only as far as empty cells carry them: "-to 01ABCDE" keeps the solver to
// moves of one card, which every one of these games allows.
const SolverGame kGames[] = {
    {"FreeCell", L"FreeCell.dat", "-g freecell -to 01ABCDE", 4, 8},
    {"EightOff", L"EightOff.dat", "-g eight_off -to 01ABCDE", 8, 8},
    {"SimpleSimon", L"SimpleSimon.dat", "-g simple_simon", 0, 10},
    {"StreetsAndAlleys", L"StreetsAndAlleys.dat", "-g streets_and_alleys -to 01ABCDE", 0, 8},
    {"BeleagueredCastle", L"BeleagueredCastle.dat", "-g beleaguered_castle -to 01ABCDE", 0, 8},
    {"BakersDozen", L"BakersDozen.dat", "--freecells-num 0 --stacks-num 10 --sequences-are-built-by rank --empty-stacks-filled-by none -to 01ABCDE", 0, 13, 10},
};

std::string solverCard(const Karte* c) {
    static const char ranks[] = "A23456789TJQK";
    static const char suits[] = "CDSH";
    return std::string(1, ranks[c->getValue()]) + suits[c->getColour()];
}

Kartenstapel* numbered(Kartenmanager& e, const wchar_t* kind, int i) {
    return e.findPile(std::wstring(kind) + std::to_wstring(i + 1));
}

// The piles that are the solver's cells and stacks, in its order.
struct Layout {
    std::vector<Kartenstapel*> cells, columns;
};

Layout layoutOf(Kartenmanager& e, const SolverGame& g) {
    Layout l;
    for (int i = 0; i < g.freecells; ++i)
        l.cells.push_back(numbered(e, L"STAPEL_ZELLE_", i));
    for (int i = 0; i < g.stacks; ++i) {
        Kartenstapel* p = numbered(e, L"STAPEL_TABLEAU_", i);
        if (g.solverStacks == 0 || p->getCardCount() != 0)
            l.columns.push_back(p);
    }
    return l;
}

// Baker's Dozen within the solver's limit: cards go home and cards of the
// shortest columns onto columns no shorter, never back to a table met
// before, until few enough columns are left.
bool playDownToSolverStacks(Kartenmanager& e, const SolverGame& g) {
    auto columns = [&] { return layoutOf(e, g).columns.size(); };
    std::set<std::string> seen{tableKey(e)};
    for (int step = 0; step < 300 && columns() > size_t(g.solverStacks); ++step) {
        settle(e);
        std::vector<MoveHint> hints = e.getHints();
        auto rank = [](const MoveHint& h) {
            if (h.goalClass > 0)
                return size_t(0);
            if (!h.move || !h.targetCard || h.source->m_pileType != PILE_TABLEAU ||
                h.source->getCardCount() > h.target->getCardCount())
                return SIZE_MAX;
            return h.source->getCardCount();
        };
        std::stable_sort(hints.begin(), hints.end(),
                         [&](const MoveHint& a, const MoveHint& b) { return rank(a) < rank(b); });
        bool moved = false;
        for (const MoveHint& h : hints) {
            if (rank(h) == SIZE_MAX || !h.move || !e.moveCards(h.card, h.target, h.targetCard))
                continue;
            settle(e);
            if (seen.insert(tableKey(e)).second) {
                moved = true;
                break;
            }
            e.undo(-1, true);
            settle(e);
        }
        if (!moved)
            return false;
    }
    settle(e);
    return columns() <= size_t(g.solverStacks) && e.isRunning();
}

// The solver's view of a table: foundations by suit, cells by place,
// columns bottom first.
struct SolverTable {
    std::map<char, int> foundations; // suit letter -> cards home
    std::vector<std::string> cells;
    std::vector<std::vector<std::string>> columns;

    std::string text() const {
        std::ostringstream s;
        s << "Foundations:";
        for (const auto& [suit, n] : foundations)
            s << " " << suit << "-" << n;
        s << "\nFreecells:";
        for (const std::string& c : cells)
            s << " " << (c.empty() ? "-" : c);
        s << "\n";
        for (const auto& col : columns) {
            s << ":";
            for (const std::string& c : col)
                s << " " << c;
            s << "\n";
        }
        return s.str();
    }
    bool operator==(const SolverTable& o) const {
        return foundations == o.foundations && cells == o.cells && columns == o.columns;
    }
};

SolverTable tableOf(Kartenmanager& e, const Layout& l) {
    SolverTable t;
    for (char suit : std::string("HCDS"))
        t.foundations[suit] = 0;
    for (const Kartenstapel* p : e.getPiles())
        if (p->m_goalKind != 0)
            for (const Karte* c : p->getCards())
                ++t.foundations["CDSH"[c->getColour()]];
    for (const Kartenstapel* p : l.cells) {
        const std::vector<Karte*> cards = p->getCards();
        t.cells.push_back(cards.empty() ? std::string() : solverCard(cards.back()));
    }
    for (const Kartenstapel* p : l.columns) {
        std::vector<std::string> col;
        for (const Karte* c : p->getCards())
            col.push_back(solverCard(c));
        t.columns.push_back(col);
    }
    return t;
}

// The board as fc-solve reads it.
std::string boardOf(Kartenmanager& e, const SolverGame& g, const Layout& l) {
    const SolverTable t = tableOf(e, l);
    std::ostringstream s;
    static const char ranks[] = "0A23456789TJQK";
    s << "Foundations:";
    for (char suit : std::string("HCDS"))
        s << " " << suit << "-" << ranks[t.foundations.at(suit)];
    s << "\n";
    if (g.freecells > 0) {
        s << "Freecells:";
        for (const std::string& c : t.cells)
            s << " " << (c.empty() ? "-" : c);
        s << "\n";
    }
    for (const auto& col : t.columns) {
        s << ":";
        for (const std::string& c : col)
            s << " " << c;
        s << "\n";
    }
    return s.str();
}

// One step of a solution: the move as the solver wrote it and the table after it.
struct SolverStep {
    std::string move;
    SolverTable after;
};

int rankOf(char r) {
    const std::string ranks = "0A23456789TJQK";
    return int(ranks.find(r));
}

// Reads a state block of "-p -t" output (foundations, cells, columns).
bool readState(std::istream& in, std::string& line, SolverTable& t, const SolverGame& g) {
    t = SolverTable();
    if (line.rfind("Foundations:", 0) != 0)
        return false;
    std::istringstream f(line.substr(12));
    for (std::string item; f >> item;)
        if (item.size() == 3)
            t.foundations[item[0]] = rankOf(item[2]);
    t.cells.assign(size_t(g.freecells), std::string());
    while (std::getline(in, line)) {
        if (line.rfind("Freecells:", 0) == 0) {
            // Each cell takes four columns of text: two blanks and the card.
            const std::string rest = line.substr(10);
            for (int i = 0; i < g.freecells; ++i) {
                const size_t at = size_t(i) * 4;
                std::string cell = at < rest.size() ? rest.substr(at, 4) : std::string();
                cell.erase(0, cell.find_first_not_of(' '));
                cell.erase(cell.find_last_not_of(' ') + 1);
                t.cells[size_t(i)] = cell == "-" ? std::string() : cell;
            }
        } else if (!line.empty() && line[0] == ':') {
            std::istringstream c(line.substr(1));
            std::vector<std::string> col;
            for (std::string card; c >> card;)
                col.push_back(card);
            t.columns.push_back(col);
        } else {
            break;
        }
    }
    return true;
}

// Runs the solver on the board; the solution's steps, empty when it found none.
std::vector<SolverStep> solve(const std::string& board, const SolverGame& g, SolverTable& start, bool& solved) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string stem = "ostrel_fcsolve_" + std::to_string(::getpid()) + "_" + g.name;
    const std::filesystem::path in = dir / (stem + ".board"), out = dir / (stem + ".out");
    std::ofstream(in) << board;
    const std::string command = std::string("fc-solve ") + g.options + " -p -t -sam -sel -mi 100000 " +
                                in.string() + " > " + out.string() + " 2>&1";
    solved = false;
    std::vector<SolverStep> steps;
    if (std::system(command.c_str()) != 0) {
        std::ifstream text(out);
        const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        if (all.find("could not solve") == std::string::npos && all.find("exceeded") == std::string::npos)
            ADD_FAILURE() << "fc-solve did not run: " << command << "\n" << all;
        return steps;
    }
    std::ifstream text(out);
    std::string line;
    bool haveStart = false;
    while (std::getline(text, line)) {
        if (line.rfind("This game is solveable", 0) == 0)
            solved = true;
        if (line.rfind("Foundations:", 0) == 0 && !haveStart) {
            readState(text, line, start, g);
            haveStart = true;
        }
        if (line.rfind("Move ", 0) == 0) {
            SolverStep step;
            step.move = line;
            while (std::getline(text, line) && line.rfind("Foundations:", 0) != 0) {
            }
            readState(text, line, step.after, g);
            steps.push_back(step);
            if (line.rfind("This game is solveable", 0) == 0)
                solved = true;
        }
    }
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    if (!solved)
        steps.clear();
    return steps;
}

int numberAfter(const std::string& text, const std::string& word) {
    const size_t at = text.find(word);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + word.size());
}

// Moves the top n cards of a column onto another through the engine's move
// call: at once where the engine takes the group, else as a player would,
// parking the upper half of the group's runs on an empty column on the way
// (the solver counts a group that empty columns carry as one move).
bool moveGroup(Kartenmanager& e, Kartenstapel* from, size_t n, Kartenstapel* to,
               std::vector<Kartenstapel*> empties) {
    const std::vector<Karte*> cards = from->getCards();
    if (n == 0 || cards.size() < n)
        return n == 0;
    const std::vector<Karte*> onto = to->getCards();
    if (e.moveCards(cards[cards.size() - n], to, onto.empty() ? nullptr : onto.back()))
        return true;
    if (n == 1 || empties.empty())
        return false;
    // The runs the pile's move rule lets go as one, counted from the top.
    std::vector<size_t> runStarts; // card counts from the top where a run begins
    for (size_t k = 1; k < n; ++k) {
        const Karte* lower = cards[cards.size() - k - 1];
        const Karte* upper = cards[cards.size() - k];
        if (!from->cardsFit(lower, upper, from->m_moveColour, from->m_moveValue, CardList{{const_cast<Karte*>(upper), 0}}))
            runStarts.push_back(k);
    }
    runStarts.push_back(n);
    const size_t units = runStarts.size();
    const size_t upper = units >= 2 ? runStarts[units / 2 - 1] : n / 2;
    Kartenstapel* park = empties.back();
    empties.pop_back();
    return moveGroup(e, from, upper, park, empties) && moveGroup(e, from, n - upper, to, empties) &&
           moveGroup(e, park, upper, to, empties);
}

// Plays one of the solver's moves through the engine's move call.
bool playSolverMove(Kartenmanager& e, const Layout& l, const std::string& move) {
    const int fromStack = numberAfter(move, "from stack ");
    const int fromCell = numberAfter(move, "from freecell ");
    const int toStack = numberAfter(move, "to stack ");
    const int toCell = numberAfter(move, "to freecell ");
    int count = 1;
    if (move.rfind("Move ", 0) == 0 && std::isdigit(uint8_t(move[5])))
        count = std::atoi(move.c_str() + 5);
    auto column = [&](int i) { return i >= 0 && size_t(i) < l.columns.size() ? l.columns[size_t(i)] : nullptr; };
    auto cell = [&](int i) { return i >= 0 && size_t(i) < l.cells.size() ? l.cells[size_t(i)] : nullptr; };
    Kartenstapel* source = fromStack >= 0 ? column(fromStack) : fromCell >= 0 ? cell(fromCell) : nullptr;
    if (move.find("Stack ") != std::string::npos && !source)
        source = column(numberAfter(move, "Stack "));
    if (!source)
        return false;
    const std::vector<Karte*> cards = source->getCards();
    if (move.find("sequence") != std::string::npos)
        count = 13;
    if (int(cards.size()) < count)
        return false;
    Karte* card = cards[cards.size() - size_t(count)];
    if (move.find("foundations") != std::string::npos) {
        for (Kartenstapel* p : e.getPiles())
            if (p->m_goalKind != 0 && e.moveCards(card, p, p->getCards().empty() ? nullptr : p->getCards().back()))
                return true;
        return false;
    }
    Kartenstapel* target = toStack >= 0 ? column(toStack) : toCell >= 0 ? cell(toCell) : nullptr;
    if (!target)
        return false;
    if (count > 1 && target->m_pileType == PILE_TABLEAU) {
        std::vector<Kartenstapel*> empties;
        for (Kartenstapel* p : e.findPilesByType(PILE_TABLEAU))
            if (p != source && p != target && p->getCardCount() == 0)
                empties.push_back(p);
        return moveGroup(e, source, size_t(count), target, empties);
    }
    const std::vector<Karte*> onto = target->getCards();
    return e.moveCards(card, target, onto.empty() ? nullptr : onto.back());
}

struct Finish : sigslot::has_slots {
    std::vector<bool> ends;
    void on(const bool won, const float, const float, const uint32_t, const uint32_t, const float) {
        ends.push_back(won);
    }
};

// Replays a solution; an empty string when every move was taken, the
// tables matched and the game was won by the last move, exactly once.
std::string replay(Kartenmanager& e, const Layout& l, const std::vector<SolverStep>& steps) {
    Finish finish;
    e.sigGameFinished.connect(&finish, &Finish::on);
    std::ostringstream why;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!e.isRunning()) {
            why << "the game ended (state " << int(e.getGameState()) << ") before move " << i + 1 << " of "
                << steps.size();
            break;
        }
        if (!playSolverMove(e, l, steps[i].move)) {
            why << "move " << i + 1 << " \"" << steps[i].move << "\" refused\nengine:\n"
                << tableOf(e, l).text() << "solver before the move:\n"
                << (i > 0 ? steps[i - 1].after.text() : std::string("(the deal)\n"));
            break;
        }
        settle(e);
        const SolverTable now = tableOf(e, l);
        if (!(now == steps[i].after)) {
            why << "after move " << i + 1 << " \"" << steps[i].move << "\" the tables differ\nengine:\n"
                << now.text() << "solver:\n"
                << steps[i].after.text();
            break;
        }
        if (i + 1 < steps.size() && !e.isRunning()) {
            why << "the game ended (state " << int(e.getGameState()) << ", lost by "
                << int(e.getLostBy()) << ") after move " << i + 1 << " of " << steps.size() << "\n"
                << now.text();
            break;
        }
    }
    if (why.str().empty() && (e.getGameState() != 1 || finish.ends != std::vector<bool>{true}))
        why << "not won exactly once at the last move: state " << int(e.getGameState()) << ", "
            << finish.ends.size() << " ends reported";
    e.sigGameFinished.disconnect(&finish);
    return why.str();
}

// Deals the seed and asks the solver; the engine's layout and the solution,
// empty when it found none.
std::vector<SolverStep> dealAndSolve(Kartenmanager& e, const SolverGame& g, uint32_t seed, Layout& l) {
    resetRuleRandomStandIn();
    if (!loadShipped(e, g.file))
        return {};
    e.startGame(std::to_wstring(seed), true, {}, {}, 0.0f);
    settle(e);
    if (g.solverStacks > 0 && !playDownToSolverStacks(e, g))
        return {};
    l = layoutOf(e, g);
    SolverTable start;
    bool solved = false;
    std::vector<SolverStep> steps = solve(boardOf(e, g, l), g, start, solved);
    EXPECT_TRUE(!solved || start == tableOf(e, l)) << "the solver read another deal:\n" << start.text()
                                                   << "engine:\n" << tableOf(e, l).text();
    return steps;
}

// fc-solve on the search path: the tests skip without it and fail when it is
// there but does not run.
bool solverInstalled() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = dirs.find(':', at);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string dir = end > at ? dirs.substr(at, end - at) : ".";
        if (::access((dir + "/fc-solve").c_str(), X_OK) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

bool solverRuns() {
    return std::system("fc-solve --version > /dev/null 2>&1") == 0;
}

constexpr const char* kSolverMissing =
    "fc-solve is not installed (Debian package freecell-solver-bin; tools/install-deps.sh installs it): "
    "the solver's solutions are not replayed";

uint32_t seedsPerGame() {
    if (const char* n = std::getenv("OSTREL_FCSOLVE_SEEDS"))
        return uint32_t(std::max(1, std::atoi(n)));
    return 2;
}

// Tables one search meets at each settle pass along a solution.
size_t searchBound() {
    if (const char* n = std::getenv("OSTREL_FCSOLVE_SEARCH"))
        return size_t(std::max(1, std::atoi(n)));
    return 150;
}

class SolverReplay : public ::testing::TestWithParam<SolverGame> {
protected:
    void SetUp() override {
        ASSERT_TRUE(openArchive()) << "build the vexar_gob target first";
        if (!solverInstalled())
            GTEST_SKIP() << kSolverMissing;
        ASSERT_TRUE(solverRuns()) << "fc-solve is installed but does not run";
    }
};

std::string gameName(const ::testing::TestParamInfo<SolverGame>& info) {
    return info.param.name;
}

} // namespace

TEST_P(SolverReplay, EverySolutionPlaysMoveByMoveToOneWin) {
    const SolverGame& g = GetParam();
    uint32_t solvedCount = 0, dealt = 0, moves = 0;
    for (uint32_t seed = 1; solvedCount < seedsPerGame() && seed <= 40; ++seed) {
        SCOPED_TRACE(std::string(g.name) + " seed " + std::to_string(seed));
        Kartenmanager e;
        Layout l;
        ++dealt;
        const std::vector<SolverStep> steps = dealAndSolve(e, g, seed, l);
        if (steps.empty())
            continue;
        // From here the engine looks for lost games as the game does.
        e.setEndSearchMode(Kartenmanager::EndSearchMode::Inline);
        e.setEndSearchBound(searchBound());
        e.scheduleRecheck();
        settle(e);
        ++solvedCount;
        moves += uint32_t(steps.size());
        const std::string failure = replay(e, l, steps);
        EXPECT_TRUE(failure.empty()) << failure;
    }
    std::cout << g.name << ": " << solvedCount << " of " << dealt << " deals solved, " << moves
              << " moves replayed\n";
    EXPECT_GT(solvedCount, 0u) << "the solver solved no deal";
}

INSTANTIATE_TEST_SUITE_P(Solver, SolverReplay, ::testing::ValuesIn(kGames), gameName);

// The control: FreeCell with its columns building down in suit (Baker's
// Game) instead of in alternating colours refuses a FreeCell solution, and
// the failure shows the engine's table beside the solver's.
TEST(SolverReplayControl, AWrongRuleSetIsRefusedAndShowsTheTables) {
    ASSERT_TRUE(openArchive()) << "build the vexar_gob target first";
    if (!solverInstalled())
        GTEST_SKIP() << kSolverMissing;
    ASSERT_TRUE(solverRuns()) << "fc-solve is installed but does not run";
    const SolverGame& g = kGames[0];
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        Kartenmanager e;
        Layout l;
        const std::vector<SolverStep> steps = dealAndSolve(e, g, seed, l);
        if (steps.empty())
            continue;
        for (Kartenstapel* p : e.findPilesByType(PILE_TABLEAU))
            p->m_acceptColour = COLOUR_VORHERIGE;
        const std::string failure = replay(e, l, steps);
        ASSERT_FALSE(failure.empty()) << "a FreeCell solution played through under the wrong rules";
        EXPECT_NE(failure.find("refused"), std::string::npos) << failure;
        EXPECT_NE(failure.find("engine:\nFoundations:"), std::string::npos) << failure;
        EXPECT_NE(failure.find("solver before the move:\n"), std::string::npos) << failure;
        std::cout << "the wrong rule set stopped the replay:\n" << failure;
        return;
    }
    FAIL() << "the solver solved no FreeCell deal";
}
