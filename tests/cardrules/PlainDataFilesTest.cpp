// Game definitions read as plain files from a data folder rather than from
// the archive: the authored files are UTF-8 without a mark, and their German
// keywords ("KÖNIG", "VERKNÜPFT") must read as they do from the archive's
// UTF-16 copies, whatever encoding a file declares.

#include "ArchiveSupport.h"
#include "cards/rules/Kartenmanager.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/Path.h"
#include "platform/win32/FileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Solitaire;
using Ostrel::XMLNode;

namespace {

std::string hostText(const std::wstring& w) {
    return win32::wideToHost(w);
}

// Plain files of one folder come before the archive while a test runs.
class PlainDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cardrules_test::openArchive());
        m_saved = Ostrel::searchDirectories;
    }
    void TearDown() override { Ostrel::searchDirectories = m_saved; }
    static void readFrom(const char* folder) { Ostrel::searchDirectories = {win32::hostToWide(folder)}; }

    std::vector<std::wstring> m_saved;
};

TEST_F(PlainDataFiles, EncodingsOfAGameDefinition) {
    readFrom(OSTREL_FIXTURES_DIR "/cardrules/encodings");
    const wchar_t* const files[] = {L"utf8.dat",        L"utf8_mark.dat", L"utf8_declared.dat",
                                    L"cp1252_declared.dat", L"latin1.dat", L"utf16.dat"};
    for (const wchar_t* file : files) {
        SCOPED_TRACE(hostText(file));
        Ostrel::LogCapture log;
        XMLNode doc;
        ASSERT_TRUE(doc.load(file));
        Kartenmanager e;
        e.loadGameDefinition(doc);
        EXPECT_FALSE(log.contains(L"no known word")) << hostText(log.text());
        const Kartenstapel* tableau = e.findPile(L"STAPEL_TABLEAU");
        const Kartenstapel* stock = e.findPile(L"STAPEL_VORRAT");
        ASSERT_NE(tableau, nullptr);
        ASSERT_NE(stock, nullptr);
        EXPECT_EQ(tableau->m_acceptValueEmpty, VALUE_KOENIG);
        EXPECT_EQ(stock->m_linkedPiles, std::vector<std::wstring>{L"STAPEL_TABLEAU"}) << "the element VERKNÜPFT";
    }
}

// Every shipped definition, with the piles' template file it includes, read
// from the source data folder: no complaint, and the umlaut rules hold.
TEST_F(PlainDataFiles, ShippedDefinitionsFromTheDataFolder) {
    readFrom(OSTREL_SOURCE_DIR);
    const wchar_t* const files[] = {L"Klondike1.dat", L"Klondike3.dat", L"FreeCell.dat", L"Spider1.dat",
                                    L"Spider2.dat",   L"Pyramide.dat",  L"Golf.dat",     L"TriPeaks.dat",
                                    L"Yukon.dat",
                                    L"Canfield.dat", L"FortyThieves.dat", L"Scorpion.dat", L"BakersDozen.dat",
                                    L"BeleagueredCastle.dat", L"SirTommy.dat", L"GrandfathersClock.dat",
                                    L"Nestor.dat", L"LaBelleLucie.dat", L"Strategy.dat",
                                    L"Whitehead.dat", L"Thoughtful.dat", L"Tens.dat", L"Elevens.dat",
                                    L"Kampagne1.dat", L"Kampagne2.dat", L"PussInTheCorner.dat"};
    for (const wchar_t* file : files) {
        SCOPED_TRACE(hostText(file));
        Ostrel::LogCapture log;
        XMLNode doc;
        ASSERT_TRUE(doc.load(std::wstring(L"data\\Spiele\\") + file));
        Kartenmanager e;
        e.loadGameDefinition(doc);
        EXPECT_TRUE(log.text().empty()) << hostText(log.text());
    }
    XMLNode doc;
    ASSERT_TRUE(doc.load(L"data\\Spiele\\Klondike1.dat"));
    Kartenmanager klondike;
    klondike.loadGameDefinition(doc);
    // The tableau template of the included file takes a king on an empty column.
    const Kartenstapel* column = klondike.findPile(L"STAPEL_TABLEAU_1");
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->m_acceptValueEmpty, VALUE_KOENIG);
}

} // namespace
