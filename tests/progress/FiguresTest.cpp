// The figures of the screens: digit groups and decimals by language, pointer
// travel as a distance, playing times in minutes and seconds.

#include "progress/Figures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using Solitaire::NumberStyle;

// Lets results compare with plain literals and print readably on failure. A character outside
// ASCII turns into '?', so an unexpected separator such as a no-break space fails the comparison
// instead of passing as a normal one.
std::string narrowText(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? char(c) : '?';
    return out;
}

// One value with its expected text in both languages; the two differ only in the separator.
struct GroupCase {
    int64_t value;
    const char* german;
    const char* english;
};

TEST(FiguresTest, WholeNumbersGroupByLanguage) {
    const NumberStyle german = Solitaire::numberStyleFor(L"DE");
    const NumberStyle english = Solitaire::numberStyleFor(L"EN");
    // The rows sit on both sides of the first separator (999, 1000) and check that the sign stays
    // outside the groups. The smallest int64_t has no positive counterpart in that type, so
    // negating it before taking its digits would overflow.
    const GroupCase cases[] = {
        {0, "0", "0"},
        {999, "999", "999"},
        {1000, "1.000", "1,000"},
        {9705, "9.705", "9,705"},
        {1234567, "1.234.567", "1,234,567"},
        {-1234, "-1.234", "-1,234"},
        {-2147483648LL, "-2.147.483.648", "-2,147,483,648"},
        {std::numeric_limits<int64_t>::min(), "-9.223.372.036.854.775.808", "-9,223,372,036,854,775,808"},
    };
    for (const GroupCase& c : cases) {
        // The left side is a std::string, so the literal is compared by content and not by
        // address. EXPECT lets the loop go on after a mismatch, and the streamed value names the
        // row.
        EXPECT_EQ(narrowText(Solitaire::groupedNumber(c.value, german)), c.german) << c.value;
        EXPECT_EQ(narrowText(Solitaire::groupedNumber(c.value, english)), c.english) << c.value;
    }
    // A language the game does not know groups as the first language does.
    EXPECT_EQ(narrowText(Solitaire::groupedNumber(1000, Solitaire::numberStyleFor(L"FR"))), "1.000");
}

struct DecimalCase {
    double value;
    int decimals;
    const char* german;
    const char* english;
};

TEST(FiguresTest, DecimalsUseTheLanguagesSeparators) {
    const NumberStyle german = Solitaire::numberStyleFor(L"DE");
    const NumberStyle english = Solitaire::numberStyleFor(L"EN");
    // Rounding comes before grouping and sign: 999.999 at two decimals becomes 1000.00 and gains a
    // separator, while -0.004 becomes zero and loses its minus. With no decimals the decimal
    // separator goes too, and NaN shows as zero.
    const DecimalCase cases[] = {
        {2.71, 2, "2,71", "2.71"},
        {1234.5, 1, "1.234,5", "1,234.5"},
        {0.004, 2, "0,00", "0.00"},
        {-0.004, 2, "0,00", "0.00"},
        {-12.6, 0, "-13", "-13"},
        {999.999, 2, "1.000,00", "1,000.00"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "0,00", "0.00"},
    };
    for (const DecimalCase& c : cases) {
        EXPECT_EQ(narrowText(Solitaire::decimalNumber(c.value, c.decimals, german)), c.german) << c.value;
        EXPECT_EQ(narrowText(Solitaire::decimalNumber(c.value, c.decimals, english)), c.english) << c.value;
    }
}

struct TravelCase {
    double pixels;
    const char* german;
    const char* english;
};

TEST(FiguresTest, PointerTravelShowsInMetresThenKilometres) {
    const NumberStyle german = Solitaire::numberStyleFor(L"DE");
    const NumberStyle english = Solitaire::numberStyleFor(L"EN");
    // 96 pixels are an inch, 2.54 cm.
    EXPECT_DOUBLE_EQ(Solitaire::pixelsToMetres(96.0), 0.0254);
    // Negative travel counts as none. 3779527 pixels are about 999.99985 m, which two decimals
    // would show as 1,000.00 m, so kilometres are expected already.
    const TravelCase cases[] = {
        {0.0, "0,00 m", "0.00 m"},
        {-5.0, "0,00 m", "0.00 m"},
        {3780.0, "1,00 m", "1.00 m"},
        {10242.0, "2,71 m", "2.71 m"},
        {3779527.0, "1,00 km", "1.00 km"},
        // The largest count a record holds is a little over a thousand kilometres.
        {4294967295.0, "1.136,38 km", "1,136.38 km"},
    };
    for (const TravelCase& c : cases) {
        EXPECT_EQ(narrowText(Solitaire::travelText(c.pixels, german)), c.german) << c.pixels;
        EXPECT_EQ(narrowText(Solitaire::travelText(c.pixels, english)), c.english) << c.pixels;
    }
}

struct DurationCase {
    double seconds;
    const char* shown;
};

TEST(FiguresTest, PlayingTimeShowsMinutesAndSeconds) {
    // Fractions are cut, not rounded: 3725.9 is 1 h, 2 min and 5.9 s, shown as 1:02:05. Minutes
    // get a leading zero only after hours, and hours run past 24 without turning into days.
    // Negative and infinite times show as 0:00.
    const DurationCase cases[] = {
        {0.0, "0:00"},       {9.9, "0:09"},        {59.0, "0:59"},         {60.0, "1:00"},
        {1196.0, "19:56"},   {3599.0, "59:59"},    {3600.0, "1:00:00"},    {3725.9, "1:02:05"},
        {90000.0, "25:00:00"}, {-3.0, "0:00"},     {std::numeric_limits<double>::infinity(), "0:00"},
    };
    for (const DurationCase& c : cases)
        EXPECT_EQ(narrowText(Solitaire::durationText(c.seconds)), c.shown) << c.seconds;
}

} // namespace
