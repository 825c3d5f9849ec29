/*
 * Runs the game's data through the real engine, by default without a screen or sound device, and
 * gathers whatever is refused, missing or does not fit as misses. Files are parsed once into
 * m_files, and the game's loaders work on copies, so later passes can still walk the untouched
 * trees. Those passes collect the names defined in the trees into m_names, then ask exists()
 * whether what the data and the code refer to is there, either in m_names or in the engine's
 * managers. Order matters: archives and folder are mounted before the engine starts, loaders run
 * before managers are asked, and names are collected before exists() relies on them.
 */
#include "tools/datacheck/DataCheck.h"
#include "tools/datacheck/GoalCheck.h"

#include "cards/particles/PartikelManager.h"
#include "cards/rules/Kartenmanager.h"
#include "cards/styles/StyleManager.h"
#include "cards/table/FlySpline.h"
#include "core/files/File.h"
#include "core/Logger.h"
#include "core/text/Language.h"
#include "core/text/LanguageManager.h"
#include "core/text/Text.h"
#include "engine/display/D3DInterface.h"
#include "engine/input/TastaturLayout.h"
#include "engine/OstrelEngine.h"
#include "engine/OstrelEngineServices.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundGameSettings.h"
#include "engine/sound/SoundInterface.h"
#include "game/SolitaireGame2.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/EffectManager.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/fonts/FontInterface.h"
#include "gui/fonts/FontServices.h"
#include "gui/GUISystem.h"
#include "gui/GUIWindow.h"
#include "gui/menus/GUIMenuManagerN.h"
#include "gui/tutorial/TutorialRegistry.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"
#include "progress/Achivement.h"
#include "progress/ExtendedTutorial.h"
#include "progress/SolCatalogue.h"
#include "progress/SolTutorialManager.h"
#include "progress/SolitaireManager.h"
#include "progress/story/StoryManager.h"
#include "tools/datacheck/CodeNames.h"
#include "tools/datacheck/DataRules.h"

#include <cstdlib>
#include <functional>
#include <tuple>
#include <unistd.h>

namespace Solitaire {

using namespace Ostrel;

namespace {

// Reads a texture description file into the device's texture manager, as
// the game reads its loose texture files.
void loadTextureFile(XMLNode& root) {
    // Without a texture manager the file is passed over with no complaint, so no miss arises from
    // it here.
    if (TextureManager* textures = D3DInterface::getInstance()->getTextureManager())
        textures->load(root, TextureSizeLimits(0, 0xFFFFFFFFu, true, true));
}

// Strips at most one bar from each end, so "|a|" becomes "a" and "||a" becomes "|a". The second
// emptiness test matters for a lone "|": the first step has already emptied the string, and back()
// on an empty string is undefined.
std::wstring trimItem(const std::wstring& raw) {
    std::wstring s = raw;
    if (!s.empty() && s.front() == L'|')
        s.erase(0, 1);
    if (!s.empty() && s.back() == L'|')
        s.pop_back();
    return s;
}

// Files whose text the checker reads to follow their references further.
bool isDataText(const std::wstring& path) {
    // Only what follows the last dot counts, compared in lower case: "dot.TEX" gives "tex" and is
    // followed, while "Level.dat" gives "dat" and is not. A new kind of data file has to be added
    // to the list below before its references are followed.
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring ext = path.substr(dot + 1);
    for (wchar_t& c : ext)
        c = wchar_t(std::towlower(c));
    for (const wchar_t* e : {L"gui", L"ani", L"tex", L"lng", L"tut", L"par", L"str", L"min", L"acv", L"fsp"})
        if (ext == e)
            return true;
    return false;
}

} // namespace

// Builds the printed form. For the kind "file" it reads like: a.gui: file "b.tex" not found. The
// three kinds tested first carry a whole message in the name, so they get neither quotes nor "not
// found".
std::wstring DataMiss::line() const {
    // A complaint of a reader or loader is its own line of text.
    if (kind == L"parse" || kind == L"load" || kind == L"goal")
        return file + L": " + kind + L": " + name;
    return file + L": " + kind + L" \"" + name + L"\" not found";
}

// Orders by file, then kind, then name. Two misses equal in all three are the same miss, which is
// what lets addMiss() drop repeats, so a field added to the struct for telling misses apart
// belongs here and in operator== alike.
bool DataMiss::operator<(const DataMiss& o) const {
    return std::tie(file, kind, name) < std::tie(o.file, o.kind, o.name);
}

bool DataMiss::operator==(const DataMiss& o) const {
    return file == o.file && kind == o.kind && name == o.name;
}

DataCheck::DataCheck() = default;
DataCheck::~DataCheck() = default;

bool DataCheck::addArchive(const std::string& path) {
    // Only tests that the archive can be read and remembers its path; it is handed to the archive
    // manager later, in mount(). A refused path is not stored, so the caller learns of it only
    // from the return value.
    if (access(path.c_str(), R_OK) != 0)
        return false;
    m_archives.push_back(path);
    return true;
}

bool DataCheck::addFolder(const std::string& path) {
    // On a folder the execute right is the right to enter it, which chdir() in mount() needs
    // besides the right to read.
    if (access(path.c_str(), R_OK | X_OK) != 0)
        return false;
    m_folders.push_back(path);
    return true;
}

// Passes may report the same thing repeatedly: m_seen lets only the first report through, and
// m_misses keeps the misses in the order they were found.
void DataCheck::addMiss(const std::wstring& file, const std::wstring& kind, const std::wstring& name) {
    DataMiss miss{file, kind, name};
    if (m_seen.insert(miss).second)
        m_misses.push_back(miss);
}

// Copies from m_seen rather than m_misses, so the result follows operator< and not the order in
// which the passes came upon the misses.
std::vector<DataMiss> DataCheck::sortedMisses() const {
    return std::vector<DataMiss>(m_seen.begin(), m_seen.end());
}

void DataCheck::mount() {
    // A folder is the plain file system: the process works in the first one,
    // so the game's relative paths ("data\...") land in it.
    if (!m_folders.empty() && chdir(m_folders.front().c_str()) != 0)
        logError(L"datacheck: cannot work in " + win32::hostToWide(m_folders.front()));
    GOBManager* manager = GOBManager::instance();
    int32_t priority = 10;
    for (const std::string& path : m_archives) {
        std::string absolute = path;
        if (!absolute.empty() && absolute.front() != '/') {
            char* cwd = getcwd(nullptr, 0);
            absolute = std::string(cwd ? cwd : ".") + "/" + path;
            std::free(cwd);
        }
        manager->addArchive(new GOBFile(L"DATACHECK", win32::hostToWide(absolute), priority++));
    }
    // Plain files first when a folder was given, the archives behind them.
    manager->buildDefaultOrder(m_folders.empty() ? 1000 : 0);
}

bool DataCheck::startEngine(uint32_t width, uint32_t height) {
    // A last argument of 0 keeps a value already in the environment, so a caller can choose other
    // drivers; the message box switch uses 1 and is forced. The SDL drivers must be set before
    // initVideo(), because SDL reads them when its subsystems start.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("OSTREL_NO_MESSAGEBOX", "1", 1);
    if (!win32::initVideo()) {
        logError(L"datacheck: no video driver");
        return false;
    }
    // The hook looks the GUI system up when it is called, so setting it does not create the system
    // yet.
    engineServiceHooks().guiSystem = [] { return GUISystem::getInstance(); };
    installFontServices(engineServiceHooks());
    OstrelEngine* engine = OstrelEngine::getInstance();
    // A reference into the engine's own parameters: the changes below reach init() only because
    // they are made before it is called. The display mode and the window are given the same size.
    D3DInitParams& d3d = engine->getParams().m_d3d;
    d3d.m_displayMode.Width = width;
    d3d.m_displayMode.Height = height;
    d3d.m_presentParams.Windowed = TRUE;
    d3d.m_window->setSize(int32_t(width), int32_t(height), false);
    // The sound settings (categories and global variables) come before the
    // banks, as the game's settings hook hands them over before the start.
    prepareGameSound(engine->getParams());
    return engine->init();
}

// Returns the cached tree of a file or parses it on first use; "from" only tells whom to blame
// when a required file is absent. Each entry lives in its own heap object, so the returned pointer
// stays valid while m_files grows. The cache compares paths exactly as spelled, so another
// spelling of the same path is parsed as a separate entry.
XMLNode* DataCheck::readFile(const std::wstring& path, const std::wstring& from, bool required) {
    for (const auto& f : m_files)
        if (f->path == path)
            return &f->root;
    if (!File::exists(path, nullptr)) {
        if (required)
            addMiss(from, L"file", path);
        return nullptr;
    }
    auto loaded = std::make_unique<LoadedFile>();
    loaded->path = path;
    LogCapture capture;
    // A load that succeeds but logs something still counts as broken. Only the first logged line
    // becomes the miss, since the later ones often follow from it. A tree that was read in part is
    // kept and used; one with neither a name nor content is dropped and not cached, so asking
    // again parses it again, and addMiss() swallows the repeated complaint.
    if (!loaded->root.load(path) || !capture.text().empty()) {
        // Read with complaints: the file is broken (cut off, no element, ...).
        addMiss(path, L"parse", trimItem(capture.text().substr(0, capture.text().find(L'\n'))));
        if (loaded->root.getName().empty() && loaded->root.isEmpty())
            return nullptr;
    }
    m_files.push_back(std::move(loaded));
    return &m_files.back()->root;
}

void DataCheck::runLoader(const std::wstring& path, bool required, const std::function<void(XMLNode&)>& read) {
    // An empty reader means the file is only parsed and cached, so that the later passes see its
    // names and references.
    XMLNode* root = readFile(path, L"load sequence", required);
    if (!root || !read)
        return;
    // The loaders say what they refuse or cannot find: each complaint is a miss.
    LogCapture capture;
    // Loaders take the tree by non-const reference and may change it. The copy keeps the cached
    // one whole for collectNames() and followReferences().
    XMLNode copy(*root);
    read(copy);
    size_t start = 0;
    const std::wstring& text = capture.text();
    while (start < text.size()) {
        // Splits the captured log into lines; the last one needs no line break. For "ERROR a", an
        // empty line and "b" it reports "a" and "b": the level word goes, so that the miss holds
        // the message alone, and empty lines are skipped.
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (line.rfind(L"ERROR ", 0) == 0)
            line.erase(0, 6);
        if (!line.empty())
            addMiss(path, L"load", line);
        start = end + 1;
    }
}

void DataCheck::loadAll() {
    // What the game object reads before its loading screen.
    runLoader(L"data\\FX\\effecte.fxf", true, [](XMLNode& r) { EffectManager::instance()->loadEffectFile(r); });
    // Not required: when this file is absent, nothing is reported.
    runLoader(L"data\\textures\\publisher.tex", false, loadTextureFile);
    runLoader(L"data\\tastaturlayout.lay", true, [](XMLNode& r) { TastaturLayoutManager::getInstance()->load(r); });
    runLoader(L"data\\GUI\\Loadscreen.gui", true, [](XMLNode& r) { GUISystem::getInstance()->loadGui(r); });
    // Behind the loading screen: the game's own list of files and readers.
    for (const DataLoadStep& step : dataLoadSteps(nullptr))
        for (const std::wstring& file : step.files)
            runLoader(file, file != L"data\\menu\\dot.tex", step.read);
    // The settings object's frame sheet.
    runLoader(L"Data\\Menu\\rects.tex", true, loadTextureFile);
}

void DataCheck::loadGameDefinitions() {
    // Every variant's game definition read by the rule engine, as a game start reads it.
    Kartenmanager& rules = Kartenmanager::instance();
    for (SolVariant* v : SolitaireManager::instance()->getAllVariants()) {
        const std::wstring from = L"data\\Level\\Level.dat";
        if (v->m_file.empty()) {
            addMiss(from, L"game definition", v->getName());
            continue;
        }
        // A definition shared by several variants is parsed once, as readFile() caches it, but it
        // is run through the rule engine for each variant.
        XMLNode* root = readFile(v->m_file, from, true);
        if (!root)
            continue;
        LogCapture capture;
        // The rule engine is a single shared object, so it is emptied before each load. Without
        // that, piles left from the previous variant would hide a definition that creates none.
        XMLNode copy(*root);
        rules.clear();
        rules.loadGameDefinition(copy);
        // The captured log is not read here: what a definition is judged by is whether it leaves
        // any piles behind.
        if (rules.getPiles().empty())
            addMiss(v->m_file, L"game definition", L"piles of " + v->getName());
        (void)capture;
        if (!v->m_previewFile.empty() && !File::exists(v->m_previewFile, nullptr))
            addMiss(from, L"file", v->m_previewFile);
        // The variant's own tutorial file, read as its start reads it: one it names must be there.
        const bool named = v->m_tutorialFileNamed;
        // A tutorial file the variant does not name itself is read only if it exists, so its
        // absence is no miss. Reading it through readFile() also puts it into m_files, where the
        // later passes find its tutorial names and references.
        if (!v->m_tutorialFile.empty() && (named || File::exists(v->m_tutorialFile, nullptr)))
            if (XMLNode* tutorials = readFile(v->m_tutorialFile, from, named)) {
                XMLNode tutorialCopy(*tutorials);
                SolTutorialManager::instance()->load(tutorialCopy);
            }
    }
    // Leaves the shared rule engine empty instead of holding the last variant's game.
    rules.clear();
}

namespace {

// A window takes clicks in some state it is shown in: its own or one of its goals.
bool clickable(GUIWindow& w) {
    // Both conditions must hold in the same state. A window that is visible but ignores input in
    // one goal, and accepts input but is hidden in another, can never be clicked.
    auto takes = [](const WindowOptions& o) { return o.m_visible && o.m_inputIgnore == 0; };
    if (takes(w.getDefaultGoal().m_options))
        return true;
    for (const GUIAnimationsGoal* goal : w.getAnimationGoals())
        if (takes(goal->m_options))
            return true;
    return false;
}

} // namespace

// Deals each level that needs it, compares the result with the level's goals, and adds up a
// chapter's stars on the way, so the chapter can only be judged after its last level.
void DataCheck::checkGoals() {
    // Every level's goals against what its game deals, over a few seeds; a
    // chapter's goals against its levels. Free games set no goals.
    const std::wstring from = L"data\\Level\\Level.dat";
    const std::vector<std::wstring> seeds = {L"1", L"2", L"3", L"Ostrel", L"4294967295"};
    for (SolCategorie* category : SolitaireManager::instance()->getCategories())
        for (SolSolitaire* game : category->m_games) {
            ChapterGoals chapter = goalsOf(*game);
            for (SolVariant* v : game->m_variants) {
                const LevelGoals goals = goalsOf(*v);
                // Goals count as set when any star was named, any of the three star values is not
                // 0, or any of the three rest card values differs from 0xFFFFFFFF. Rest cards of
                // 5, 0xFFFFFFFF and 0xFFFFFFFF are therefore enough on their own.
                const bool setsGoals = goals.starsNamed != 0 || goals.stars != std::array<uint32_t, 3>{} ||
                                       goals.restCards != std::array<uint32_t, 3>{0xFFFFFFFFu, 0xFFFFFFFFu,
                                                                                  0xFFFFFFFFu};
                // Story levels are dealt even without goals of their own, because the chapter
                // check needs their stars. Elsewhere a deal without goals would have nothing to be
                // compared with, and it is skipped.
                if (v->m_file.empty() || (!setsGoals && !category->m_isStory))
                    continue;
                XMLNode* root = readFile(v->m_file, from, true);
                if (!root)
                    continue;
                LogCapture capture;
                const DealFacts deal = dealGame(*root, seeds);
                (void)capture;
                // Sums the fewest stars of the chapter's levels, so the chapter is measured
                // against its poorest deals: levels with 3 and 5 give 8, however many more a
                // luckier deal would hold.
                chapter.starsDealt += deal.fewestStars;
                for (const std::wstring& problem : levelGoalProblems(goals, deal))
                    addMiss(from, L"goal", game->getName() + L"/" + v->getName() + L": " + problem);
            }
            if (category->m_isStory)
                for (const std::wstring& problem : chapterGoalProblems(chapter))
                    addMiss(from, L"goal", game->getName() + L": " + problem);
        }
}

// Fills m_names, which exists() consults for kinds it does not look up in a manager, and from it
// m_languages. Names are only added, so calling it again after more files were read extends the
// earlier result.
void DataCheck::collectNames() {
    // Window user ids: menu links react to clicks by them.
    std::vector<GUIWindow*> windows;
    GUISystem::getInstance()->collectAllWindows(windows);
    for (GUIWindow* w : windows)
        if (!w->getUserId().empty())
            m_names[L"window id"].insert(w->getUserId());
    // Tooltip parameters, by the names the code asks a window for.
    for (const auto& f : m_files) {
        // Held in a std::function because the lambda calls itself for the children; it captures by
        // reference and is used only within this round of the loop.
        std::function<void(const XMLNode&)> walk = [&](const XMLNode& n) {
            if (n.getName() == L"TOOLTIP")
                if (const XMLAttribute* name = n.findAttribute(L"NAME"))
                    m_names[L"tooltip"].insert(name->getValue());
            for (const XMLNode* c : n.getChildren())
                walk(*c);
        };
        walk(f->root);
    }
    // Names defined in the data trees themselves.
    for (const auto& f : m_files) {
        std::function<void(const XMLNode&)> walk = [&](const XMLNode& n) {
            // May be null. Every branch but the one for TEXT tests it first; a TEXT is looked at
            // for its LANG only.
            const XMLAttribute* name = n.findAttribute(L"NAME");
            if (n.getName() == L"TEXT") {
                if (const XMLAttribute* lang = n.findAttribute(L"LANG"))
                    m_names[L"language"].insert(lang->getValue());
            } else if (name && n.getName() == L"GUIMENULINK") {
                m_names[L"link"].insert(name->getValue());
            } else if (name && n.getName() == L"PART_PART") {
                m_names[L"story element"].insert(name->getValue());
            } else if (name && n.getName() == L"USER_TUTORIAL") {
                m_names[L"user tutorial"].insert(name->getValue());
            } else if (name && n.getName() == L"EXTENDED_TUTORIAL") {
                m_names[L"scripted tutorial"].insert(name->getValue());
            } else if (name && n.getName() == L"SOUND_BANK") {
                m_names[L"soundbank"].insert(name->getValue());
            } else if (name && f->path.size() > 4 && f->path.substr(f->path.size() - 4) == L".min") {
                // Reached only when no earlier branch took the element, so a named USER_TUTORIAL
                // in such a file still counts as a user tutorial. The length test keeps size() - 4
                // from wrapping round on very short paths.
                m_names[L"mini-game"].insert(name->getValue());
            }
            for (const XMLNode* c : n.getChildren())
                walk(*c);
        };
        walk(f->root);
    }
    m_languages.assign(m_names[L"language"].begin(), m_names[L"language"].end());
}

// Answers for one kind of name, either from a manager the loaders filled or from m_names. The kind
// strings are shared with the data references and the code names, so a new kind needs a branch
// here, or each look-up of it ends as a miss.
bool DataCheck::exists(const std::wstring& kind, const std::wstring& name) const {
    auto named = [&](const wchar_t* k) {
        // Uses find() because this method is const and operator[] would insert an empty entry for
        // an unknown kind.
        auto it = m_names.find(k);
        return it != m_names.end() && it->second.count(name) > 0;
    };
    OstrelEngine* engine = OstrelEngine::getInstance();
    GUISystem* gui = GUISystem::getInstance();
    if (kind == L"file")
        return File::exists(name, nullptr);
    if (kind == L"window")
        return gui->findWindow(name) != nullptr;
    if (kind == L"window id")
        return named(L"window id");
    if (kind == L"template")
        return gui->findTemplate(name) != nullptr;
    if (kind == L"goal") {
        // The name is "window:goal", split at the first colon, so "A:B:C" asks window "A" for goal
        // "B:C". Without a colon the whole string is taken as the window, and the answer is false
        // even if that window exists.
        const size_t colon = name.find(L':');
        GUIWindow* w = gui->findWindow(name.substr(0, colon));
        return w && colon != std::wstring::npos && w->hasAnimationGoal(name.substr(colon + 1));
    }
    if (kind == L"menu")
        return GUIMenuManagerN::getInstance()->findMenu(name) != nullptr;
    if (kind == L"link")
        return GUIMenuManagerN::getInstance()->findLink(name) != nullptr || named(L"link");
    if (kind == L"font") {
        D3DXFontInterface* fonts = engine->getFontInterface();
        return fonts && fonts->findFont(name);
    }
    if (kind == L"style") {
        D3DXFontInterface* fonts = engine->getFontInterface();
        return fonts && fonts->findFontStyle(name);
    }
    if (kind == L"font resource") {
        D3DXFontInterface* fonts = engine->getFontInterface();
        return fonts && fonts->findFontResource(name);
    }
    if (kind == L"text") {
        // A text must be present in every collected language; one gap is enough to fail. With no
        // languages the loop proves nothing, so the answer is then false. This relies on
        // collectNames() having filled m_languages.
        LanguageManager* texts = engine->getLanguageManager();
        for (const std::wstring& code : m_languages)
            if (!texts->getOrCreateLanguage(code).findText(name))
                return false;
        return !m_languages.empty();
    }
    if (kind == L"texture") {
        // Only receives the result; the answer is whether either the device's textures or the
        // animation library's own hold the name.
        Texture2D* found = nullptr;
        TextureManager* textures = D3DInterface::getInstance()->getTextureManager();
        return (textures && textures->findTexture2D(name, found)) ||
               AnimationLibrary::instance().getTextures().findTexture2D(name, found);
    }
    if (kind == L"animation")
        return AnimationLibrary::instance().findAnimation(name) != nullptr;
    if (kind == L"soundbank")
        return engine->getSoundInterface()->findSoundbank(name) != nullptr;
    if (kind == L"sound variable")
        return engine->getSoundInterface()->findGlobalVariable(name) != nullptr;
    if (kind == L"cue") {
        SoundInterface* sound = engine->getSoundInterface();
        // A cue without a bank is accepted if any bank named in the data trees has it. The bank
        // names come from collectNames(), and a named bank the engine does not know is skipped.
        auto it = m_names.find(L"soundbank");
        if (it == m_names.end())
            return false;
        for (const std::wstring& bank : it->second)
            if (Soundbank* b = sound->findSoundbank(bank); b && b->getCueIndex(name) != XACTINDEX_INVALID)
                return true;
        return false;
    }
    if (kind == L"particle")
        return PartikelManager::instance().findTemplate(name) || PartikelManager::instance().findEmitterTemplate(name);
    if (kind == L"flight path")
        return FlySplineList::instance().find(name) != nullptr;
    if (kind == L"strip")
        return TutorialRegistry::getInstance().findStrip(name) != nullptr;
    if (kind == L"strip template")
        return TutorialRegistry::getInstance().findStripTemplate(name) != nullptr;
    if (kind == L"page template")
        return TutorialRegistry::getInstance().findPageTemplate(name) != nullptr;
    if (kind == L"point template")
        return TutorialRegistry::getInstance().findPointTemplate(name) != nullptr;
    if (kind == L"story template")
        return StoryManager::instance().findTemplate(name) != nullptr;
    if (kind == L"story element")
        return named(L"story element");
    if (kind == L"story")
        return StoryManager::instance().findPart(name) != nullptr;
    if (kind == L"mini-game")
        return named(L"mini-game");
    if (kind == L"user tutorial")
        return named(L"user tutorial");
    if (kind == L"scripted tutorial")
        return named(L"scripted tutorial");
    if (kind == L"achievement")
        return AchivementList::instance()->find(name) != nullptr;
    if (kind == L"effect")
        return EffectManager::instance()->findEffect(name) != nullptr;
    if (kind == L"tooltip")
        return named(L"tooltip");
    if (kind == L"category")
        return SolitaireManager::instance()->findCategory(name) != nullptr;
    return false;
}

// Works in two passes: the first lets m_files grow until no reference leads to a new file, the
// second checks the references of all those files.
void DataCheck::followReferences() {
    // Files named by loaded files are read too, so their own references are
    // followed (screens of the menu file, animation and texture files, ...).
    for (size_t i = 0; i < m_files.size(); ++i) {
        // readFile() may append to m_files, which would invalidate the iterators of a range loop,
        // so this one goes by index and also reaches the files it adds. If A names B and B names
        // A, round 0 adds B, round 1 finds A cached, and the loop ends.
        const std::wstring path = m_files[i]->path;
        for (const DataReference& r : collectReferences(path, m_files[i]->root))
            if (r.kind == L"file" && isDataText(r.name))
                readFile(r.name, path, true);
    }
    for (const auto& f : m_files) {
        for (const DataReference& r : collectReferences(f->path, f->root)) {
            // A cue with a scope must be in that very bank, and the miss names both as "bank/cue".
            // One without a scope goes on to exists(), where any bank will do.
            if (r.kind == L"cue" && !r.scope.empty()) {
                Soundbank* bank = OstrelEngine::getInstance()->getSoundInterface()->findSoundbank(r.scope);
                if (!bank || bank->getCueIndex(r.name) == XACTINDEX_INVALID)
                    addMiss(f->path, L"cue", r.scope + L"/" + r.name);
                continue;
            }
            if (!exists(r.kind, r.name))
                addMiss(f->path, r.kind, r.name);
        }
    }
}

void DataCheck::checkCodeNames() {
    const std::wstring code = L"code";
    LanguageManager* texts = OstrelEngine::getInstance()->getLanguageManager();
    for (const CodeName& n : codeNames()) {
        // Skipping here also leaves the format of an optional text unchecked.
        if (n.optional)
            continue;
        if (!exists(n.kind, n.name)) {
            addMiss(code, n.kind, n.name);
            continue;
        }
        if (std::wstring(n.kind) != L"text")
            continue;
        // The text's directives must take the arguments the code passes.
        const std::wstring expected = n.arguments ? n.arguments : L"";
        // Tested per language, because a translation can change the directives while the others
        // still fit.
        for (const std::wstring& lang : m_languages) {
            Text* t = texts->getOrCreateLanguage(lang).findText(n.name);
            std::wstring kinds;
            if (!t)
                continue;
            const bool known = formatArgumentKinds(t->getText(), kinds);
            // A text may use fewer arguments than the code passes, but not more; this also keeps
            // expected[i] within range. Kinds are compared by position and only as text or number:
            // with "is" passed, "d" fits, while "s" fails at the first position.
            bool fits = known && kinds.size() <= expected.size();
            for (size_t i = 0; fits && i < kinds.size(); ++i)
                fits = (kinds[i] == L's') == (expected[i] == L's');
            if (!fits)
                addMiss(code, L"text format [" + lang + L"]", std::wstring(n.name) + L" (" + expected + L")");
        }
    }
}

void DataCheck::checkDerivedNames() {
    const std::wstring levels = L"data\\Level\\Level.dat";
    // A variant's tutorials, by name.
    for (SolVariant* v : SolitaireManager::instance()->getAllVariants()) {
        if (!v->m_showTutorial.empty() && !exists(L"strip", v->m_showTutorial))
            addMiss(levels, L"strip", v->m_showTutorial);
        if (!v->m_startTutorial.empty() && !exists(L"user tutorial", v->m_startTutorial))
            addMiss(levels, L"user tutorial", v->m_startTutorial);
        if (!v->m_extendedTutorial.empty() && !exists(L"scripted tutorial", v->m_extendedTutorial))
            addMiss(levels, L"scripted tutorial", v->m_extendedTutorial);
    }
    // A hands-on tutorial page that moves on when a window is clicked waits
    // for a window the player can click: one that ignores input never ends it.
    for (const ExtendedTutorial* tutorial : ExtendedTutorialList::instance()->getTutorials())
        for (const auto& page : tutorial->getPages())
            for (const auto& next : page.second->m_nextGui)
                if (GUIWindow* w = GUISystem::getInstance()->findWindow(next.first); w && !clickable(*w))
                    addMiss(L"data\\exttutorial.tut", L"clickable window", next.first);
    // Each point placement pins an arrow point on a page of its strip.
    for (const SolTutorialManager::UserCoords& c : SolTutorialManager::instance()->getUserCoords()) {
        TutorialStrip* strip = TutorialRegistry::getInstance().findStrip(c.m_strip);
        if (!strip)
            continue; // the strip itself is checked with the file's names
        // No break in the search: if two pages share the name, the last one is used.
        TutorialPage* page = nullptr;
        for (TutorialPage* p : strip->getPages())
            if (p->getName() == c.m_page)
                page = p;
        if (!page)
            addMiss(L"data\\loctutorials.tut", L"tutorial page", c.m_strip + L":" + c.m_page);
        else if (!page->findArrowPoint(c.m_point))
            addMiss(L"data\\loctutorials.tut", L"arrow point", c.m_strip + L":" + c.m_page + L":" + c.m_point);
    }
    // The campaign map shows each level in a window named by its chapter and level.
    const SolCategorie* campaign = SolitaireManager::instance()->findCategory(L"KAMPAGNE");
    if (campaign) {
        for (size_t c = 0; c < campaign->m_games.size(); ++c)
            for (size_t l = 0; l < campaign->m_games[c]->m_variants.size(); ++l) {
                // Both numbers count from 0 in the order of the catalogue, so the first level of
                // the first chapter needs the window LA_KAP_0_LEVEL_0. Reordering chapters or
                // levels changes which window belongs to which.
                const std::wstring w = L"LA_KAP_" + std::to_wstring(c) + L"_LEVEL_" + std::to_wstring(l);
                if (!exists(L"window", w))
                    addMiss(levels, L"window", w);
            }
    }
    // Scenes that start or name a campaign level name one that exists.
    for (const auto& f : m_files) {
        std::function<void(const XMLNode&)> walk = [&](const XMLNode& n) {
            if (n.getName() == L"START_END_PARAM") {
                const XMLAttribute* chapter = n.findAttribute(L"CHAPTER");
                const XMLAttribute* level = n.findAttribute(L"LEVEL");
                if (chapter || level) {
                    // A missing chapter counts as 0, while a missing level means that only the
                    // chapter is checked. With LEVEL 3 alone and three levels in chapter 0, 3 < 3
                    // fails and the miss reads KAPITEL_0/LEVEL_3.
                    const int32_t c = chapter ? chapter->asInt() : 0;
                    const int32_t l = level ? level->asInt() : 0;
                    // The order of the tests guards the accesses: the campaign is tested before
                    // its games are counted, and the chapter before its levels are. Without a
                    // campaign category each such scene is a miss.
                    const bool found = campaign && c >= 0 && size_t(c) < campaign->m_games.size() &&
                                       (!level || (l >= 0 && size_t(l) < campaign->m_games[size_t(c)]->m_variants.size()));
                    if (!found)
                        addMiss(f->path, L"campaign level",
                                L"KAPITEL_" + std::to_wstring(c) + (level ? L"/LEVEL_" + std::to_wstring(l) : L""));
                }
            }
            for (const XMLNode* child : n.getChildren())
                walk(*child);
        };
        walk(f->root);
    }
    // Windows named after their own animation or picture.
    std::vector<GUIWindow*> windows;
    GUISystem::getInstance()->collectAllWindows(windows);
    for (GUIWindow* w : windows) {
        const std::wstring& n = w->getName();
        // Label windows take part in neither naming rule: LA_ANI_OBJ_X needs an animation of its
        // own name, LA_ANI_OBJ_X_LABEL does not. The length test keeps size() - 6 from wrapping
        // round.
        const bool labelled = n.size() > 6 && n.compare(n.size() - 6, 6, L"_LABEL") == 0;
        if (n.rfind(L"LA_ANI_OBJ_", 0) == 0 && !labelled && !exists(L"animation", n))
            addMiss(L"code", L"animation", n);
        if (n.find(L"WALLPAPER") != std::wstring::npos && !labelled && !exists(L"texture", n))
            addMiss(L"code", L"texture", n);
    }
    // Catalogue entries are shown by their text ids.
    for (SolCategorie* c : SolitaireManager::instance()->getCategories()) {
        // Asking for the kind "text" demands the id in each collected language, so one missing
        // translation of a catalogue entry is already a miss.
        if (!exists(L"text", c->m_textId))
            addMiss(L"data\\Level\\Level.dat", L"text", c->m_textId);
        for (SolSolitaire* g : c->m_games) {
            if (!exists(L"text", g->m_textId))
                addMiss(L"data\\Level\\Level.dat", L"text", g->m_textId);
            for (SolVariant* v : g->m_variants) {
                if (!exists(L"text", v->m_textId))
                    addMiss(L"data\\Level\\Level.dat", L"text", v->m_textId);
                if (!exists(L"text", v->m_gameNameTextId))
                    addMiss(L"data\\Level\\Level.dat", L"text", v->m_gameNameTextId);
            }
        }
    }
    // Each achievement shows in its own window with a text label and four
    // medal animations.
    for (Achivement* a : AchivementList::instance()->getAll()) {
        const std::wstring& n = a->getName();
        const std::wstring file = L"data\\achivement.acv";
        // For an achievement named X this asks for the windows X and TEXT_X, and the loop after it
        // for the animations NIX_X, BRONZE_X, SILBER_X and GOLD_X.
        for (const std::wstring& w : {n, L"TEXT_" + n})
            if (!exists(L"window", w))
                addMiss(file, L"window", w);
        for (const wchar_t* medal : {L"NIX_", L"BRONZE_", L"SILBER_", L"GOLD_"})
            if (!exists(L"animation", medal + n))
                addMiss(file, L"animation", medal + n);
    }
}

bool DataCheck::load(uint32_t width, uint32_t height) {
    // Comes before the engine start so that the engine already finds the data through the mounted
    // folder and archives.
    mount();
    // Only warnings and errors reach the log while loading: each is a complaint.
    MyLogger_buff::getInstance().setPriority(1000, LOG_MASK_MISC);
    m_engineStarted = startEngine(width, height);
    // A failed start is recorded as a miss as well, so the report is not empty when nothing could
    // be checked.
    if (!m_engineStarted) {
        addMiss(L"datacheck", L"engine", L"headless start");
        return false;
    }
    loadAll();
    return true;
}

bool DataCheck::run() {
    // False means only that the engine did not start. Misses do not change the result; the caller
    // has to ask for them.
    if (!load(1024, 768))
        return false;
    // Comes before the names are collected, because it reads the variants' tutorial files, whose
    // names checkDerivedNames() looks for.
    loadGameDefinitions();
    checkGoals();
    // Needed before followReferences(), which calls exists(). The second call below takes in the
    // names from files that were read only while following references, ready for the two checks
    // after it.
    collectNames();
    followReferences();
    collectNames();
    checkCodeNames();
    checkDerivedNames();
    return true;
}

} // namespace Solitaire
