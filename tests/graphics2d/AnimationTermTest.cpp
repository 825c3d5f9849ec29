#include "graphics2d/AnimationTerm.h"
#include "core/Logger.h"
#include "core/time/PerfTimer.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Ostrel;

namespace {

double valueOf(const std::wstring& text) {
    std::unique_ptr<Term> term(Term::parse(text));
    return term->evaluate();
}

} // namespace

// Every operator has the same priority and groups to the right; leaves read
// their leading number.
TEST(AnimationTerm, ConstantTermsFollowTheRightGroupingRules) {
    const struct {
        const wchar_t* text;
        double value;
    } cases[] = {
        {L"3", 3.0},          {L"", 0.0},
        {L"()", 0.0},         {L"2*3+4", 14.0},    // 2 * (3 + 4)
        {L"(2*3)+4", 10.0},   {L"8 - 2 - 1", 7.0}, // 8 - (2 - 1)
        {L"-2", -2.0},                             // an empty left operand reads as 0
        {L"2*-3", -6.0},      {L"1e-3", -2.0},     // the minus splits it: 1e - 3
        {L"(1)+(2)", 3.0},                         // the first ")" closes before the end
        {L"((4))", 4.0},      {L"12 / 4", 3.0},
        {L"3 MAX 3", 3.0},    {L"2 MIN 2", 2.0},
        {L"3 MAX 5", 5.0},    {L"3 MIN 5", 3.0},
        {L"7 MOD 3", 1.0},    {L"2 MOD 3 * 10", 2.0}, // 2 MOD 30
        {L"TIME 2", 0.0},                             // two leaves and no operator
        {L"abc", 0.0},        {L"2.5abc", 2.5},
        {L"sin[0]", 0.0},     {L"cos[0] * 2", 1.0}, // a function met first takes the whole node
        {L"2 * cos[0]", 2.0}, {L"sin[ cos[0] ]", std::sin(1.0)},
        {L"acos[1]", 0.0},    {L"+", 0.0},       // a lone operation has nothing to work on
        {L"sin[", 0.0},       {L"1 ) + 2", 0.0}, // the operator sits below depth 0
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(valueOf(c.text), c.value) << c.text;
}

TEST(AnimationTerm, TokensAreCutAtOperatorsAndBlanksOnly) {
    std::unique_ptr<Term> a(Term::parse(L"2*sin[TIME]"));
    std::unique_ptr<Term> b(Term::parse(L"2 * sin[ TIME ]"));
    for (const Term* t : {a.get(), b.get()}) {
        EXPECT_EQ(t->getText(), L"*");
        EXPECT_EQ(t->getLeft()->getText(), L"2");
        EXPECT_EQ(t->getRight()->getText(), L"sin[");
        EXPECT_EQ(t->getRight()->getLeft()->getText(), L"TIME");
    }
    // "sin [" is no function: the bracket stands alone.
    EXPECT_DOUBLE_EQ(valueOf(L"sin [ 1 ]"), 0.0);
}

TEST(AnimationTerm, RandomValuesAreDrawnOnceAndKeptByCopies) {
    std::unique_ptr<Term> between(Term::parse(L"rand[2,5]"));
    const double v = between->evaluate();
    EXPECT_GE(v, 2.0);
    EXPECT_LE(v, 5.0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(between->evaluate(), v);
    const Term copy(*between);
    EXPECT_EQ(copy.evaluate(), v);

    bool differs = false;
    for (int i = 0; i < 10 && !differs; ++i)
        differs = valueOf(L"rand[2,5]") != v;
    EXPECT_TRUE(differs) << "every parse draws its own factor";

    for (int i = 0; i < 20; ++i) {
        const double upTo = valueOf(L"rand[5]");
        EXPECT_GE(upTo, 0.0);
        EXPECT_LE(upTo, 5.0);
        // The later of several arguments wins the right side.
        const double last = valueOf(L"rand[100, 7, 8]");
        EXPECT_GE(last, 7.0);
        EXPECT_LE(last, 8.0);
    }
}

TEST(AnimationTerm, RemainderByZeroIsNotANumber) {
    EXPECT_TRUE(std::isnan(valueOf(L"TIME MOD 0")));
    EXPECT_TRUE(std::isinf(valueOf(L"1 / 0")));
}

TEST(AnimationTerm, HostileNestingNeitherCrashesNorStalls) {
    std::wstring chain = L"1";
    for (int i = 0; i < 20000; ++i)
        chain += L"+1";
    LogCapture log;
    std::unique_ptr<Term> term(Term::parse(chain));
    // The tree stops at its depth limit; what lies below reads as 0.
    EXPECT_DOUBLE_EQ(term->evaluate(), double(Term::kMaxDepth));
    EXPECT_TRUE(log.contains(L"nested too deeply"));

    const std::wstring parens = std::wstring(50000, L'(') + L"7" + std::wstring(50000, L')');
    EXPECT_DOUBLE_EQ(valueOf(parens), 7.0);
    const std::wstring functions = [] {
        std::wstring t;
        for (int i = 0; i < 5000; ++i)
            t += L"sin[";
        return t + L"0";
    }();
    EXPECT_DOUBLE_EQ(valueOf(functions), 0.0);
}

TEST(AnimationTerm, ClockVariablesReadTheEngineClock) {
    crt::TestClock clock(5'000'000);
    PerfTimer* timer = OstrelEngine::getInstance()->getTimer();
    timer->update();
    clock.advanceMs(1500);
    timer->update();
    clock.advanceMs(250);
    timer->update();
    ASSERT_GT(timer->getGameTime(), 0.0);
    const double t = timer->getGameTime();
    EXPECT_DOUBLE_EQ(valueOf(L"TIME"), t);
    EXPECT_DOUBLE_EQ(valueOf(L"D_TIME"), timer->getGameDelta());
    EXPECT_DOUBLE_EQ(valueOf(L"TIME_UP"), timer->getRealTime());
    EXPECT_DOUBLE_EQ(valueOf(L"D_TIME_UP"), timer->getRealDelta());
    EXPECT_DOUBLE_EQ(valueOf(L"sin[TIME]*2"), std::sin(t));
    EXPECT_DOUBLE_EQ(valueOf(L"2*sin[TIME]"), 2.0 * std::sin(t));
    EXPECT_DOUBLE_EQ(valueOf(L"TIME MOD 2 * 10"), std::fmod(t, 20.0));
    EXPECT_DOUBLE_EQ(valueOf(L"time"), 0.0); // variable names are upper case
}
