/*
 * Exercises the lookup of files on disk and in archives, using scratch folders. Archives are
 * written to disk, loaded as GOBFile objects and placed in a GOBOrder, where a null source stands
 * for the plain file system. File::open takes the first source that has the name, and later reads
 * go back to that source, which is why some tests shrink files or reload an archive after opening.
 * The tests build their own managers or orders, except for the file element, which finds its order
 * through the shared manager.
 */
#include "core/files/File.h"

#include "FileTestSupport.h"
#include "core/files/AppInfo.h"
#include "core/Logger.h"
#include "core/data/XMLNode.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace Ostrel;
using filetest::makeArchive;
using filetest::ScratchFolder;

namespace {

std::wstring readText(const std::wstring& name, const GOBOrder* order) {
    File f(L"test");
    // A failed open gets its own text, because an empty file also reads as an empty string.
    if (!f.open(name, order)) {
        return L"<missing>";
    }
    return f.readAll();
}

// An archive made with new, as the manager holds them.
GOBFile* newArchive(const ScratchFolder& dir, const std::string& file, uint32_t priority,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    // The bytes must be on disk before the constructor runs, since it loads them from there. A
    // test that gives the pointer to no manager ends its own hold with release().
    dir.write(file, makeArchive(entries));
    return new GOBFile(L"GOB_" + win32::hostToWide(file), dir.name(win32::hostToWide(file)), priority);
}

} // namespace

TEST(FileTest, PlainFileOverridesArchiveInDefaultOrder) {
    ScratchFolder dir("override");
    // The entry's name includes the scratch folder, so that one and the same request can hit the
    // disk and the archive.
    const std::string entry = dir.host() + "\\data\\x.txt";
    GOBManager manager;
    manager.addArchive(
        newArchive(dir, "main.gob", 0, {{entry, "from archive"}, {dir.host() + "\\data\\y.txt", "y"}}));
    manager.buildDefaultOrder(0);
    // This pointer is used again after the second buildDefaultOrder, which must refill the same
    // order object.
    GOBOrder* order = manager.findOrder(L"DEFAULT");
    ASSERT_EQ(order->getSources().size(), 2u);
    EXPECT_EQ(order->getSources()[0], nullptr);

    EXPECT_EQ(readText(dir.name(L"data\\x.txt"), order), L"from archive");
    dir.write("data/X.TXT", "from disk");
    // The plain file wins; its name is found whatever the case of the request.
    EXPECT_EQ(readText(dir.name(L"Data\\x.txt"), order), L"from disk");
    EXPECT_EQ(readText(dir.name(L"data/y.txt"), order), L"y");
    EXPECT_EQ(readText(dir.name(L"data\\z.txt"), order), L"<missing>");

    // With the disk placed after the archive, the archive entry wins.
    manager.buildDefaultOrder(1);
    EXPECT_EQ(readText(dir.name(L"data\\x.txt"), order), L"from archive");
}

TEST(FileTest, ArchiveNamesIgnoreCaseAndDoubledSeparators) {
    ScratchFolder dir("names");
    GOBFile* gob =
        newArchive(dir, "a.gob", 0, {{"Data\\GUI\\menus.mnu", "menus"}, {"data\\gui\\menus.mnu", "second"}});
    // Directory names are stored in lower case, so lookups only need to fold the request.
    EXPECT_EQ(gob->getDirectory()[0].name, "data\\gui\\menus.mnu");
    EXPECT_TRUE(gob->contains(L"Data/GUI//Menus.MNU"));
    // The whole name must match, extension included.
    EXPECT_FALSE(gob->contains(L"Data/GUI/Menus"));
    GOBOrder order(L"ARCHIVE_ONLY");
    order.setSources({gob});
    // The first of two equal names is the hit.
    EXPECT_EQ(readText(L"DATA\\\\gui\\menus.MNU", &order), L"menus");
    gob->release();
}

TEST(FileTest, DefaultOrderSortsArchivesByPriority) {
    ScratchFolder dir("priority");
    GOBManager manager;
    // The missing archive file does not matter: archives are ordered by priority whether or not
    // they could be loaded.
    GOBFile* a = new GOBFile(L"A", dir.name(L"none.gob"), 5);
    GOBFile* b = new GOBFile(L"B", dir.name(L"none.gob"), 1);
    GOBFile* c = new GOBFile(L"C", dir.name(L"none.gob"), 5);
    manager.addArchive(a);
    manager.addArchive(nullptr);
    manager.addArchive(b);
    manager.addArchive(c);
    EXPECT_EQ(manager.getArchives().size(), 3u);

    manager.buildDefaultOrder(3);
    // The argument is the priority of the disk, which goes before the first archive of the same or
    // a higher one. With 3 it falls between b (1) and a (5); with 5 the place is the same, and
    // with 6 it comes last. The archives a and c tie at 5 and keep the order in which they were
    // added.
    EXPECT_EQ(manager.getDefaultOrder()->getSources(), (std::vector<GOBFile*>{b, nullptr, a, c}));
    manager.buildDefaultOrder(5);
    EXPECT_EQ(manager.getDefaultOrder()->getSources(), (std::vector<GOBFile*>{b, nullptr, a, c}));
    manager.buildDefaultOrder(6);
    EXPECT_EQ(manager.getDefaultOrder()->getSources(), (std::vector<GOBFile*>{b, a, c, nullptr}));
    manager.buildDefaultOrder(0);
    EXPECT_EQ(manager.getDefaultOrder()->getSources(), (std::vector<GOBFile*>{nullptr, b, a, c}));

    // Unknown order names give the default order, never null.
    EXPECT_EQ(manager.findOrder(L"NOPE"), manager.getDefaultOrder());
    EXPECT_EQ(manager.findOrder(L"DEFAULT")->getName(), L"DEFAULT");
    // A fresh order holds the plain file system only.
    EXPECT_EQ(GOBOrder().getSources(), std::vector<GOBFile*>{nullptr});
}

TEST(FileTest, WildcardListingOverDiskAndArchive) {
    ScratchFolder dir("list");
    dir.write("Musik/b.mp3", "b");
    dir.write("Musik/a.MP3", "a");
    dir.write("Musik/notes.txt", "n");
    dir.write("Musik/sub.mp3/inner", "folders count too");
    GOBManager manager;
    manager.addArchive(newArchive(dir, "m.gob", 0,
                                  {{"musik\\a.mp3", "A"},
                                   {"x.mp3\\musik\\y", "pieces in the other order"},
                                   {"altmusik\\c.mp3", "C"},
                                   {"musik\\d.ogg", "D"}}));
    manager.buildDefaultOrder(0);

    std::vector<std::wstring> names;
    GOBOrder* order = manager.getDefaultOrder();
    // Names found on disk come back relative to the start directory, so the expected ones are
    // built the same way. They keep the spelling on disk, as in a.MP3.
    const std::wstring base = makeStartRelative(dir.name(L"musik"));
    EXPECT_EQ(manager.list(dir.name(L"musik\\*.mp3"), names, order), 3u);
    EXPECT_EQ(names, (std::vector<std::wstring>{base + L"\\a.MP3", base + L"\\b.mp3", base + L"\\sub.mp3"}));
    // Every disk name can be opened again.
    EXPECT_EQ(readText(names[1], order), L"b");

    names.clear();
    EXPECT_EQ(manager.list(L"musik\\*.mp3", names, order), 3u);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"musik\\a.mp3", L"x.mp3\\musik\\y", L"altmusik\\c.mp3"}));
    EXPECT_EQ(readText(names[0], order), L"A");

    // A pattern without a point finds nothing on disk, everything in the archive.
    names.clear();
    EXPECT_EQ(manager.list(dir.name(L"musik"), names, order), 0u);
    names.clear();
    EXPECT_EQ(manager.getArchives()[0]->list(L"*", names), 4u);
}

TEST(FileTest, BrokenArchivesAreRefusedWithALogLine) {
    using filetest::putLE32;
    // An archive starts with 8 bytes: the signature, which includes a zero byte, and the entry
    // count in little-endian order.
    auto header = [](uint32_t count) {
        std::string s("GOB\0", 4);
        putLE32(s, count);
        return s;
    };
    // A directory entry takes 268 bytes: offset, size and a name field of 260. Without terminate
    // the field is padded with x, so no zero ends the name.
    auto entry = [](uint32_t offset, uint32_t size, const std::string& name, bool terminate = true) {
        std::string s;
        putLE32(s, offset);
        putLE32(s, size);
        std::string n = name;
        n.resize(260, terminate ? '\0' : 'x');
        return s + n;
    };
    const std::string good = makeArchive({{"a.txt", "hello"}});
    // With one entry the data begins at 8 + 268 = 276. Ten bytes from there run past the end, as
    // only the five of "short" follow. The offset 0xFFFFFFF0 plus 0x20 is 0x10 in 32 bits, so a
    // check on the wrapped sum would let that entry pass.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"short header", std::string("GOB\0\1", 5)},
        {"wrong signature", "BOG" + std::string("\0\1\0\0\0", 5) + entry(276, 0, "a")},
        {"no entries", header(0)},
        {"directory larger than the file", header(0xFFFFFFFFu) + entry(0, 0, "a")},
        {"truncated directory", header(2) + entry(8, 1, "a")},
        {"entry beyond the end", header(1) + entry(276, 10, "a") + "short"},
        {"entry wrapping 32 bits", header(1) + entry(0xFFFFFFF0u, 0x20, "a")},
        {"unterminated name", header(1) + entry(0, 0, "a", false)},
        {"truncated archive", good.substr(0, good.size() - 1)},
        {"garbage", std::string("\x13\x37GOB\0\xff\xff\xff\x7f garbage", 18)},
    };
    ScratchFolder dir("broken");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.gob", c.bytes);
        // A new capture for each case, so that the log line of an earlier case cannot satisfy this
        // one.
        LogCapture log;
        GOBFile gob(L"BAD", dir.name(L"bad.gob"), 0);
        EXPECT_TRUE(log.contains(L"bad.gob")) << log.text();
        // A refused archive remains a usable object without content: lookups and listings find
        // nothing.
        EXPECT_EQ(gob.getHandle(), nullptr);
        EXPECT_TRUE(gob.getDirectory().empty());
        EXPECT_FALSE(gob.contains(L"a.txt"));
        std::vector<std::wstring> names;
        EXPECT_EQ(gob.list(L"*", names), 0u);
    }
    // The same bytes without the damage load.
    dir.write("good.gob", good);
    GOBFile ok(L"GOOD", dir.name(L"good.gob"), 0);
    EXPECT_TRUE(ok.contains(L"A.TXT"));
    LogCapture log;
    EXPECT_FALSE(ok.load(dir.name(L"missing.gob")));
    EXPECT_TRUE(log.contains(L"missing.gob"));
    // A failed load also drops what was loaded before; the same name was found a moment ago.
    EXPECT_FALSE(ok.contains(L"A.TXT"));
}

TEST(FileTest, TextDecodingFollowsTheMark) {
    ScratchFolder dir("text");
    // The literal is split because the A would otherwise be read as part of the hex escape. After
    // the mark come one whole UTF-16 unit and a single byte, which the text leaves out but
    // readBytes still counts.
    dir.write("odd.txt", std::string("\xFF\xFE"
                                     "A\0B",
                                     5));
    // The units D83D and DE00 form a pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The D800
    // after them has no partner and is kept as it is.
    dir.write("pair.txt", std::string("\xFF\xFE\x3D\xD8\x00\xDE\x00\xD8x\0", 10));
    dir.write("latin.txt", "\xE4\xF6");
    dir.write("one.txt", "\xFF");
    GOBOrder plain;
    File f(L"test");
    ASSERT_TRUE(f.open(dir.name(L"odd.txt"), &plain));
    EXPECT_TRUE(f.isUnicode());
    EXPECT_EQ(f.readAll(), std::wstring(L"\xFEFF") + L"A");
    std::vector<uint8_t> bytes;
    // Reading again after readAll starts at the beginning and includes the mark, hence all five
    // bytes.
    ASSERT_TRUE(f.readBytes(bytes));
    EXPECT_EQ(bytes.size(), 5u);

    ASSERT_TRUE(f.open(dir.name(L"pair.txt"), &plain));
    EXPECT_EQ(f.readAll(),
              std::wstring(L"\xFEFF") + static_cast<wchar_t>(0x1F600) + static_cast<wchar_t>(0xD800) + L"x");

    ASSERT_TRUE(f.open(dir.name(L"latin.txt"), &plain));
    EXPECT_FALSE(f.isUnicode());
    // Without a mark each byte becomes the character of the same number.
    EXPECT_EQ(f.readAll(), L"\xE4\xF6");

    ASSERT_TRUE(f.open(dir.name(L"one.txt"), &plain));
    // Half a mark is no mark, so the single byte FF is ordinary content.
    EXPECT_FALSE(f.isUnicode());
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(f.readBytes(data, size));
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 0xFF);
    // This form of readBytes hands out an array that the caller must free.
    delete[] data;

    EXPECT_FALSE(f.open(dir.name(L"nothing.txt"), &plain));
    EXPECT_FALSE(f.isOpen());
    // The name of the last attempt is kept even though opening failed.
    EXPECT_EQ(f.getFileName(), dir.name(L"nothing.txt"));
    EXPECT_EQ(f.readAll(), L"");
    EXPECT_FALSE(f.readBytes(bytes));
    // Folders are not files.
    EXPECT_FALSE(f.open(dir.name(), &plain));
}

TEST(FileTest, FilesOfOneArchiveShareItsStream) {
    ScratchFolder dir("shared");
    GOBFile* gob = newArchive(dir, "s.gob", 0,
                              {{"a", std::string("\xFF\xFE"
                                                 "a\0b\0",
                                                 6)},
                               {"b", "plain"},
                               {"empty", ""}});
    GOBOrder order(L"ONLY");
    order.setSources({gob});
    File a(L"a"), b(L"b"), e(L"e");
    ASSERT_TRUE(a.open(L"a", &order));
    ASSERT_TRUE(b.open(L"B", &order));
    ASSERT_TRUE(e.open(L"empty", &order));
    EXPECT_TRUE(a.isUnicode());
    EXPECT_FALSE(b.isUnicode());
    // The reads alternate on purpose: the files share one stream position, so each read has to go
    // to its own entry first.
    EXPECT_EQ(b.readAll(), L"plain");
    EXPECT_EQ(a.readAll(), L"\xFEFF"
                           L"ab");
    EXPECT_EQ(b.readAll(), L"plain");
    EXPECT_EQ(e.readAll(), L"");
    // A file keeps its archive alive after the last other holder lets go.
    gob->release();
    EXPECT_EQ(a.readAll(), L"\xFEFF"
                           L"ab");
    // An archive loaded again (here: from nothing) closes its old stream; its files fail softly.
    LogCapture log;
    // The raw pointer can still be used after release() because the open files hold the archive.
    EXPECT_FALSE(gob->load(dir.name(L"gone.gob")));
    EXPECT_EQ(a.readAll(), L"");
    EXPECT_TRUE(log.contains(L"no longer open")) << log.text();
}

TEST(FileTest, FilesShrunkAfterOpeningFailSoftly) {
    ScratchFolder dir("shrunk");
    dir.write("p.txt", "0123456789");
    dir.write("t.gob", makeArchive({{"t.txt", "abcdef"}}));
    GOBFile gob(L"T", dir.name(L"t.gob"), 0);
    GOBOrder order(L"BOTH");
    order.setSources({nullptr, &gob});
    File p(L"p"), t(L"t");
    ASSERT_TRUE(p.open(dir.name(L"p.txt"), &order));
    ASSERT_TRUE(t.open(L"t.txt", &order));
    std::filesystem::resize_file(dir.host("p.txt"), 3);
    // Keeps the header (8), the one entry (268) and 2 of the 6 data bytes, so only the content is
    // cut.
    std::filesystem::resize_file(dir.host("t.gob"), 8 + 268 + 2);
    LogCapture log;
    std::vector<uint8_t> bytes;
    // A short read counts as a failure; the three bytes still there are not passed off as the
    // file.
    EXPECT_FALSE(p.readBytes(bytes));
    EXPECT_EQ(t.readAll(), L"");
    EXPECT_TRUE(log.contains(L"p.txt")) << log.text();
    EXPECT_TRUE(log.contains(L"t.txt")) << log.text();
}

TEST(FileTest, DataPathsMayNotLeaveTheProgramFolders) {
    ScratchFolder dir("confine");
    dir.write("inside.txt", "in");
    dir.write("extra/found.txt", "via search directory");
    GOBOrder plain;
    const std::wstring absoluteInside = makeStartRelative(dir.name(L"inside.txt"));
    EXPECT_EQ(readText(absoluteInside, &plain), L"in");
    // A step upwards is allowed as long as the resulting path stays inside.
    EXPECT_EQ(readText(dir.name(L"sub\\..\\inside.txt"), &plain), L"in");

    // The second name goes into a folder first and then climbs out one level further, so looking
    // at the start of the name is not enough.
    for (const std::wstring& bad :
         {std::wstring(L"..\\x.txt"), std::wstring(L"data\\..\\..\\x.txt"), std::wstring(L"/etc/passwd"),
          std::wstring(L"C:\\boot.ini"), makeStartRelative(L"..\\..\\etc\\passwd")}) {
        SCOPED_TRACE(win32::wideToHost(bad));
        LogCapture log;
        EXPECT_EQ(readText(bad, &plain), L"<missing>");
        EXPECT_FALSE(File::exists(bad, &plain));
        EXPECT_TRUE(log.contains(L"refused")) << log.text();
    }

    // Extra search directories are tried after the name itself, and are trusted.
    const std::wstring extra = makeStartRelative(dir.name(L"extra"));
    EXPECT_EQ(readText(L"found.txt", &plain), L"<missing>");
    // The list is global. It is cleared at the end so that later tests do not search this folder.
    searchDirectories.push_back(extra);
    EXPECT_EQ(readText(L"found.txt", &plain), L"via search directory");
    EXPECT_TRUE(File::exists(L"FOUND.TXT", &plain));
    searchDirectories.clear();
}

TEST(FileTest, ExistsCountsPatternsFoldersAndArchiveEntries) {
    ScratchFolder dir("exists");
    dir.write("Data/a.tex", "t");
    // Built with an empty path, then filled by load once the archive is on disk.
    GOBFile gob(L"E", L"", 0);
    dir.write("e.gob", makeArchive({{"data\\b.tex", "b"}}));
    gob.load(dir.name(L"e.gob"));
    GOBOrder order(L"E");
    order.setSources({nullptr, &gob});
    EXPECT_TRUE(File::exists(dir.name(L"data\\A.TEX"), &order));
    EXPECT_TRUE(File::exists(dir.name(L"data\\*.tex"), &order));
    // A folder counts as existing here, although File::open refuses to open one.
    EXPECT_TRUE(File::exists(dir.name(L"DATA"), &order));
    EXPECT_TRUE(File::exists(L"Data\\B.tex", &order));
    EXPECT_FALSE(File::exists(dir.name(L"data\\*.png"), &order));
    EXPECT_FALSE(File::exists(L"data\\c.tex", &order));
}

TEST(FileTest, FileElementOpensThroughItsOrder) {
    ScratchFolder dir("element");
    dir.write("e.txt", "element");
    XMLNode node(L"FILE");
    node.addAttribute(new XMLAttribute(L"NAME", L"Bank"));
    // An unknown order name falls back to the default order of the shared manager, which must
    // include the disk for the file to be found.
    node.addAttribute(new XMLAttribute(L"GOBORDER", L"NO_SUCH_ORDER"));
    node.addAttribute(new XMLAttribute(L"FILENAME", dir.name(L"E.TXT")));
    GOBOrder* before = GOBManager::instance()->getDefaultOrder();
    // A copy, because the list is compared after the file was opened and must not have changed.
    const std::vector<GOBFile*> sources = before->getSources();
    File f(node);
    ASSERT_TRUE(f.isOpen());
    EXPECT_EQ(f.readAll(), L"element");
    EXPECT_EQ(GOBManager::instance()->getDefaultOrder()->getSources(), sources);

    // Without a FILENAME there is nothing to open, and the constructor must cope with that.
    XMLNode unnamed(L"FILE");
    File g(unnamed);
    EXPECT_FALSE(g.isOpen());
}
