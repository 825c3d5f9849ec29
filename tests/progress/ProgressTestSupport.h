/*
 * Gives each test its own recorder and freshly emptied singletons, and offers helpers for files
 * and XML trees. ProgressTest installs its services member before a test body runs and takes it
 * out afterwards, so calls made through CatalogueServices end up in that member's log and fields.
 * A test sets those fields to choose what the getters answer, then reads them or the log to see
 * what was called.
 */
#pragma once
// Shared pieces of the player-record tests: scratch folders, trees from text,
// a recording stand-in for the rule engine and the style manager, and a clean
// start for the process-wide stores.

#include "core/data/XMLNode.h"
#include "platform/win32/FileSystem.h"
#include "progress/Achivement.h"
#include "progress/CatalogueServices.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace progresstest {

// Owns one folder on disk for its lifetime. name() and host() give the same place in two
// spellings, wide with backslashes and narrow with slashes.
class ScratchFolder {
public:
    // The process id keeps test programs running side by side apart. Within one process the tag
    // must be unique, as a second object with the same tag empties the first one's folder.
    explicit ScratchFolder(const std::string& tag) {
        m_host = "scratch_progress_" + tag + "_" + std::to_string(::getpid());
        std::filesystem::remove_all(m_host);
        std::filesystem::create_directories(m_host);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_host); }
    // A copy would share the folder, and whichever object died first would delete it under the
    // other.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::wstring name(const std::wstring& relative = L"") const {
        std::wstring base = win32::hostToWide(m_host);
        return relative.empty() ? base : base + L"\\" + relative;
    }
    std::string host(const std::string& relative = "") const {
        return relative.empty() ? m_host : m_host + "/" + relative;
    }
    void write(const std::string& relative, const std::string& bytes) const {
        // Binary mode keeps line ends and encoded text byte for byte; an existing file is
        // replaced.
        FILE* f = std::fopen(host(relative).c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::string read(const std::string& relative) const {
        std::string bytes;
        FILE* f = std::fopen(host(relative).c_str(), "rb");
        // A file that cannot be opened reads as an empty string, the same as an empty file;
        // exists() tells the two apart.
        if (!f)
            return bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
        return bytes;
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(host(relative)); }

private:
    std::string m_host;
};

inline Ostrel::XMLNode parse(const std::wstring& text) {
    Ostrel::XMLNode root;
    // A fatal assertion needs a function returning void, so this one only records the failure and
    // the test continues with whatever tree resulted.
    EXPECT_TRUE(root.load(text, 1)) << "test tree does not parse";
    return root;
}

// The rule engine and the style manager as calls on a log.
class RecordingServices : public Solitaire::CatalogueServices {
public:
    // Counted and not logged, so tests that compare the whole log are not affected by language
    // files.
    void addLanguageTexts(Ostrel::XMLNode&) override { ++languageFiles; }
    void clearRules() override { log.push_back(L"clear"); }
    void loadGameDefinition(Ostrel::XMLNode& root) override { log.push_back(L"definition " + root.getName()); }
    void setUseRightMouse(bool on) override { log.push_back(on ? L"rightmouse 1" : L"rightmouse 0"); }
    float getScore() override { return score; }
    std::wstring getSeedText() override { return seed; }
    void writeQuickSave(Ostrel::XMLNode& node) override {
        node.addAttribute(new Ostrel::XMLAttribute(L"SEED", seed));
    }
    // Reads back what writeQuickSave stores: the seed 4711 is logged as "quickload 4711", and a
    // node without the attribute leaves nothing after the space.
    void loadQuickSave(Ostrel::XMLNode& node) override {
        const Ostrel::XMLAttribute* a = node.findAttribute(L"SEED");
        log.push_back(L"quickload " + (a ? a->getValue() : std::wstring()));
    }
    // From here on, each setter writes the field its getter returns, so a test sees a changed
    // setting directly and finds no log entry for it.
    float getRandomFactor() override { return randomFactor; }
    void setRandomFactor(float v) override { randomFactor = v; }
    std::wstring getKartensetName() override { return kartenset; }
    void setKartensetByName(const std::wstring& n) override { kartenset = n; }
    std::wstring getGameStyleName() override { return gameStyle; }
    void setGameStyleByName(const std::wstring& n) override { gameStyle = n; }
    std::wstring getBackgroundName() override { return background; }
    void setBackgroundByName(const std::wstring& n) override { background = n; }
    float getCardScaleFactor() override { return scale; }
    void setCardScaleFactor(float v) override { scale = v; }
    void loadTutorials(Ostrel::XMLNode&) override { log.push_back(L"tutorials"); }
    bool showTutorial(const std::wstring& name, bool) override {
        log.push_back(L"tutorial " + name);
        return true;
    }
    // A fixed time keeps results independent of the machine's clock.
    LocalTime localTime() override { return now; }

    std::vector<std::wstring> log;
    int languageFiles = 0;
    float score = 0.0f;
    std::wstring seed = L"4711";
    float randomFactor = 0.25f;
    std::wstring kartenset = L"PLAYER_CARDS";
    std::wstring gameStyle = L"PLAYER_STYLE";
    std::wstring background = L"PLAYER_BG";
    float scale = 1.0f;
    LocalTime now{24, 12, 2026, 18, 30};
};

// Every test starts from empty stores with the recording services installed.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the stores are cleared, so whatever they call while clearing already
        // reaches the recorder.
        Solitaire::CatalogueServices::install(&services);
        resetStores();
    }
    void TearDown() override {
        resetStores();
        // Taken out last, after the final reset, and before the fixture dies: services is a
        // member, so the installed pointer would otherwise dangle.
        Solitaire::CatalogueServices::install(nullptr);
    }
    // These stores are singletons that outlive a test, so anything left in one would show up in
    // the next test.
    static void resetStores() {
        Solitaire::ProfilManager::instance()->clear();
        Solitaire::ProfilManager::instance()->setFilePath(L"");
        Solitaire::SolitaireManager::instance()->clear();
        Solitaire::AchivementList::instance()->clear();
        Solitaire::StatistikSet::instance()->reset();
    }

    // GoogleTest builds a new fixture object for each test, so the log and the preset values start
    // afresh.
    RecordingServices services;
};

} // namespace progresstest
