/*
 * profileReader sends a profile tree through the shared managers and checks that the number of
 * profiles survives a write and a read. profileStores first fills the game catalogue and the
 * achievement list, which applying a profile works on. A written tree that does not parse, or one
 * that gives another count, aborts the process so that the fuzzer records the input. The profile
 * manager outlives a run and is therefore cleared at both ends.
 */
#pragma once
// The profile reader on arbitrary file contents: the profiles are read, made
// active (their stored statistics, achievements and per-variant data go into
// the shared stores), fitted to a campaign and written back; what was written
// must read back to as many profiles.

#include "core/data/XMLNode.h"
#include "platform/crt/Utf16.h"
#include "progress/Achivement.h"
#include "progress/Profil.h"
#include "progress/SolitaireManager.h"
#include "progress/Statistik.h"

#include <cstdlib>
#include <sstream>

namespace ostrelfuzz {

// The static flag lets only the first call load the two stores; later runs share them along with
// whatever earlier profiles changed in them.
inline void profileStores() {
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    Ostrel::XMLNode catalogue;
    catalogue.load(L"<L><KATEGORIE NAME=\"FREIESSPIEL\"><GAME NAME=\"KLONDIKE\"><VARIANTE NAME=\"KLONDIKE_1\"/>"
                   L"</GAME></KATEGORIE><KATEGORIE NAME=\"KAMPAGNE\" IS_STORY=\"1\"><GAME NAME=\"KAPITEL_0\">"
                   L"<VARIANTE NAME=\"LEVEL_0\"/><VARIANTE NAME=\"LEVEL_1\"/></GAME></KATEGORIE></L>",
                   1);
    Solitaire::SolitaireManager::instance()->load(catalogue);
    Ostrel::XMLNode achievements;
    achievements.load(L"<A><ACHIVEMENT NAME=\"KARTEN_MOVED\" GOALS=\"1 2 3\" UNLOCKED=\"1\"><NAMEN> \"|M|\" </NAMEN>"
                      L"</ACHIVEMENT><ACHIVEMENT NAME=\"AC_TIME\"/></A>",
                      1);
    Solitaire::AchivementList::instance()->load(achievements);
}

inline int profileReader(const uint8_t* data, size_t size) {
    profileStores();
    Ostrel::XMLNode root;
    if (!root.load(crt::decodeTextFile(data, size), 1))
        return 0;
    Solitaire::ProfilManager* manager = Solitaire::ProfilManager::instance();
    manager->clear();
    manager->loadRoot(root);
    manager->syncCampaign({{L"a", L"b"}, {L"c"}});
    for (uint32_t i = 0; i < manager->getProfilCount(); ++i) {
        Solitaire::Profil* p = manager->getProfilAt(i);
        p->syncStarsFound();
        p->getGodPercent(7);
        p->unlockChapter(0);
    }
    if (Solitaire::Profil* active = manager->getActiveProfil()) {
        active->applyToGame();
        Solitaire::StatistikSet::instance()->countClick();
        Solitaire::AchivementList::instance()->add(L"M", 1.0f);
    }

    Ostrel::XMLNode written(L"PROFILE");
    manager->saveRoot(written);
    std::ostringstream bytes;
    written.writeWide(bytes);
    // The count is taken before the clear below, as it is what the second reading is measured
    // against.
    const uint32_t count = manager->getProfilCount();
    if (Solitaire::Profil* active = manager->getActiveProfil())
        active->collectFromGame();

    // The mark FF FE makes decodeTextFile read UTF-16LE. Without it each byte would become a
    // character: the letter A, bytes 41 00, would turn into two.
    const std::string text = "\xFF\xFE" + bytes.str();
    Ostrel::XMLNode again;
    manager->clear();
    if (!again.load(crt::decodeTextFile(text.data(), text.size()), 1))
        std::abort();
    manager->loadRoot(again);
    if (manager->getProfilCount() != count)
        std::abort(); // the writer lost or invented a profile
    manager->clear();
    return 0;
}

} // namespace ostrelfuzz
