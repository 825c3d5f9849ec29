/*
 * Walks a loaded tree from the root down and turns the names its elements hold into a flat list of
 * references, each with a kind, a name and, for cues, the bank to look in. A table of rules,
 * picked by the file's extension, covers the plain cases; the walk itself adds file attributes,
 * textures, animations and names that must be composed from two values or a prefix. Nothing is
 * looked up here and repeats are kept, so the caller resolves the names. The only state passed
 * along is the output list, which the recursion appends to.
 */
#include "tools/datacheck/DataRules.h"

#include <cwctype>

namespace Solitaire {

using Ostrel::XMLAttribute;
using Ostrel::XMLNode;
using Ostrel::XMLProperty;

namespace {

// How the name is cut out of the element. Value and FirstWord read one attribute and give at most
// one reference; Items ignores the attribute and gives one reference per non-empty text item.
enum class Take {
    Value,     // the attribute's whole value
    FirstWord, // its first word (a template name followed by what it copies)
    Items,     // the element's text items
};

// One row of the table. Element and attribute names are compared exactly, case included, while the
// extension must be written in lower case because the path's extension is lowered before the
// comparison. The element "*" matches any element of that kind of file.
struct Rule {
    const wchar_t* extension; // lower case, without the dot
    const wchar_t* element;
    const wchar_t* attribute; // empty for text items
    const wchar_t* kind;
    Take take;
};

// Attributes of a draw options element that name a texture or an animation.
constexpr const wchar_t* kTextureKeys[] = {L"TEX_NORMAL", L"TEX_MARK",       L"TEX_PRESS",      L"TEX_PRESS_MARK",
                                           L"TEX_DISABLE", L"TEX_SHAPE",     L"TEX_BACKGROUND", L"TEX_FOREGROUND"};
// These keys and the texture keys count on any element of a gui or mnu file, not just on one
// element name, which is why they stand outside the rule table.
constexpr const wchar_t* kAnimationKeys[] = {L"ANI_NORMAL", L"ANI_MARK", L"ANI_BACKGROUND", L"ANI_FOREGROUND"};

// The whole table is scanned for each element, without stopping at the first match, so several
// rows may apply to one element: a tut START yields a window and a point template. The order of
// rows only affects the order of the references. A new row needs no other code unless its name has
// to be composed or needs a scope.
const Rule kRules[] = {
    // Menu file: menus, links, windows (by NAME) and clicked windows (by USER_ID).
    {L"mnu", L"GUIMENUS", L"ACTIVE_MENU", L"menu", Take::Value},
    {L"mnu", L"GUIMENU", L"ON_ACTIVATE_LINK", L"link", Take::Value},
    {L"mnu", L"LINKED_GUI_WINDOWS", L"", L"window", Take::Items},
    {L"mnu", L"GUIMENULINKS", L"", L"link", Take::Items},
    {L"mnu", L"TRIGGER_WINDOW_LCLICK", L"", L"window id", Take::Items},
    {L"mnu", L"TRIGGER_WINDOW_RCLICK", L"", L"window id", Take::Items},
    {L"mnu", L"ACTIVATE_MENUS", L"", L"menu", Take::Items},
    {L"mnu", L"SKIP_MENUES", L"", L"menu", Take::Items},
    {L"mnu", L"CAN_TRIGGER_IF_ACTIVE", L"", L"menu", Take::Items},
    {L"mnu", L"CANT_TRIGGER_IF_ACTIVE", L"", L"menu", Take::Items},
    {L"mnu", L"INVERT_STATE", L"", L"menu", Take::Items},
    {L"mnu", L"CREATE_LCLICK", L"", L"window", Take::Items},
    {L"mnu", L"CREATE_RCLICK", L"", L"window", Take::Items},
    {L"mnu", L"LABELS", L"", L"window", Take::Items},
    {L"mnu", L"MOUSE_OVER", L"", L"window", Take::Items},
    {L"mnu", L"BLENDGOAL", L"GUIWINDOW", L"window", Take::Value},
    {L"mnu", L"GUIMENULINK", L"SOUNDBANK", L"soundbank", Take::Value},

    // Screens: templates, fonts, styles, texts.
    {L"gui", L"WINDOW", L"VORLAGE_PRE", L"template", Take::FirstWord},
    {L"gui", L"LABEL_PARAMS", L"FONT_NAME", L"font", Take::Value},
    {L"gui", L"LABEL_PARAMS", L"FONT_STYLENAME", L"style", Take::Value},
    {L"gui", L"LABEL_PARAMS", L"FONT_STYLENAME_MARK", L"style", Take::Value},
    {L"gui", L"LABEL_PARAMS", L"FONT_STYLENAME_DISABLED", L"style", Take::Value},
    {L"gui", L"LABEL_PARAMS", L"TEXT_ID", L"text", Take::Value},

    // Tutorial overlays.
    {L"tut", L"PAGE_VORLAGE", L"GUIWINDOW", L"window", Take::Value},
    {L"tut", L"PAGE_VORLAGE", L"TEXT_LABEL", L"window", Take::Value},
    {L"tut", L"PTS_VORLAGE", L"GUIWINDOW", L"window", Take::Value},
    {L"tut", L"GOAL", L"GUIWINDOW", L"window", Take::Value},
    {L"tut", L"START", L"GUIWINDOW", L"window", Take::Value},
    {L"tut", L"PAGE", L"VORLAGE", L"page template", Take::Value},
    {L"tut", L"PAGE", L"TEXT_ID", L"text", Take::Value},
    {L"tut", L"START", L"VORLAGE", L"point template", Take::Value},
    {L"tut", L"GOAL", L"VORLAGE", L"point template", Take::Value},
    // Scripted and per-screen tutorials.
    {L"tut", L"*", L"TUTORIAL_MENU", L"menu", Take::Value},
    {L"tut", L"NEXT_ON_CLICK", L"", L"window id", Take::Items},
    {L"tut", L"EXTENDED_TUTORIALPAGE", L"STRIP_VORLAGE", L"strip template", Take::Value},
    {L"tut", L"NEXT_GUI", L"GUI", L"window", Take::Value},
    {L"tut", L"TUTORIAL_PAGE", L"PAGE_VORLAGE", L"page template", Take::Value},
    {L"tut", L"TUTORIAL_PAGE", L"PAGE", L"page template", Take::Value},
    {L"tut", L"TUTORIAL_PAGE", L"TEXT_ID", L"text", Take::Value},
    {L"tut", L"TUTORIAL_PAGE", L"PFEIL_VORLAGE_START", L"point template", Take::Value},
    {L"tut", L"TUTORIAL_PAGE", L"PFEIL_VORLAGE_END", L"point template", Take::Value},
    {L"tut", L"TUTORIAL_PAGE", L"PFEIL_VORLAGE_GOAL", L"point template", Take::Value},
    {L"tut", L"USER_TUTORIAL", L"STRIP", L"strip template", Take::Value},
    {L"tut", L"TEXT", L"TEXT_ID", L"text", Take::Value},
    {L"tut", L"TEXT_PART", L"TEXT_ID", L"text", Take::Value},
    // A placement names a strip, one of its pages and an arrow point there
    // (pages and points are checked with the loaded strips).
    {L"tut", L"USER_COORDS", L"STRIP", L"strip", Take::Value},

    // Animations and texture files.
    {L"ani", L"FRAMES", L"TEXTUR", L"texture", Take::Value},

    // Fonts.
    {L"fnt", L"D3DXFONT", L"USE_FONT_RESOURCE", L"font resource", Take::Value},
    {L"fnt", L"BITMAPFONT", L"USE_FONT_RESOURCE", L"font resource", Take::Value},

    // Styles: flight paths and the game styles' sounds.
    {L"sty", L"STYLE", L"KARTEN_FLY_WIN", L"flight path", Take::Value},
    {L"sty", L"STYLE", L"KARTEN_FLY_LOSE", L"flight path", Take::Value},

    // Particles.
    {L"par", L"PARTIKEL_VORLAGE", L"ANIMATION", L"animation", Take::Value},
    {L"par", L"PARTIKEL_VORLAGE", L"VORLAGE", L"particle", Take::Value},

    // Story.
    {L"str", L"PART_PART", L"ANIMATION", L"animation", Take::Value},
    {L"str", L"ANIMATION", L"ANIMATION", L"animation", Take::Value},
    {L"str", L"PART_PART", L"FONT_NAME", L"font", Take::Value},
    {L"str", L"PART_PART", L"FONT_STYLE", L"style", Take::Value},
    {L"str", L"PART_PART", L"TEXT_ID", L"text", Take::Value},
    {L"str", L"PART_PART", L"VORLAGE", L"story template", Take::Value},
    {L"str", L"PART_PART", L"RELATIV_TO", L"story element", Take::Value},
    {L"str", L"PART_PART", L"PARTIKEL_EMITTER", L"particle", Take::Value},
    {L"str", L"SWITCH_PARM", L"PART_PART_NAME", L"story element", Take::Value},
    {L"str", L"SWITCH", L"PLAY_SOUND", L"cue", Take::Value},
    {L"str", L"START_END_PARAM", L"ON_START_MENU", L"menu", Take::Value},
    {L"str", L"START_END_PARAM", L"ON_END_MENU", L"menu", Take::Value},
    {L"str", L"START_END_PARAM", L"TUTORIAL", L"strip", Take::Value},
    {L"str", L"START_END_PARAM", L"START_TUTORIAL", L"strip", Take::Value},

    // Achievements: their medal texts.
    {L"acv", L"POST_TEXT_ID", L"", L"text", Take::Items},

    // Sounds.
    {L"snd", L"SOUNDS", L"DEFAULT_SOUNDBANK", L"soundbank", Take::Value},

    // The washing game's layers: their masks, images, tools, pictures and messages.
    {L"min", L"PASS", L"MASK_NAME", L"texture", Take::Value},
    {L"min", L"PASS", L"BLEND_NAME", L"texture", Take::Value},
    {L"min", L"PASS", L"TOOL", L"template", Take::Value},
    {L"min", L"PASS", L"ANIMATION", L"animation", Take::Value},
    {L"min", L"PASS", L"TEXT_FERTIG", L"text", Take::Value},
    {L"min", L"PASS", L"TEXT_NFERTIG", L"text", Take::Value},
};

// Works on its own copy, so the caller's string is untouched.
std::wstring lower(std::wstring s) {
    for (wchar_t& c : s)
        c = wchar_t(std::towlower(c));
    return s;
}

// Gives "mnu" for "data\Main.MNU". A dot before the last slash belongs to a folder, so "v1.2/menu"
// has no extension; the result is then empty, no rule matches, and only file attributes are
// collected from that tree.
std::wstring extensionOf(const std::wstring& path) {
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return {};
    return lower(path.substr(dot + 1));
}

// Strips at most one bar from each end: "|main|" becomes "main", while bars inside stay. The
// second emptiness test is needed because an item that is just "|" is already empty after the
// first step, and back() must not be called on it.
std::wstring itemName(const std::wstring& raw) {
    std::wstring s = raw;
    if (!s.empty() && s.front() == L'|')
        s.erase(0, 1);
    if (!s.empty() && s.back() == L'|')
        s.pop_back();
    return s;
}

// Splits on spaces and tabs only: "  button copy size" gives "button". A blank value gives an
// empty string, which add() then drops.
std::wstring firstWord(const std::wstring& s) {
    const size_t start = s.find_first_not_of(L" \t");
    if (start == std::wstring::npos)
        return {};
    const size_t end = s.find_first_of(L" \t", start);
    return s.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

// The single gate into the list: an attribute that is present but empty asks for nothing and
// leaves no reference. Without a scope the reference is not tied to a bank.
void add(std::vector<DataReference>& out, const std::wstring& kind, const std::wstring& name,
         const std::wstring& scope = {}) {
    if (!name.empty())
        out.push_back({kind, name, scope});
}

// Appends the element's own references first, then those of its children, so the list follows the
// order of the tree. The extension is passed down unchanged, since one file has one set of rules.
void walk(const std::wstring& ext, const XMLNode& node, std::vector<DataReference>& out) {
    const std::wstring& element = node.getName();
    for (const Rule& rule : kRules) {
        // The rule's element is wrapped in a string so that "*" is compared by its characters; two
        // bare literals would be compared by address.
        if (ext != rule.extension || (element != rule.element && std::wstring(rule.element) != L"*"))
            continue;
        if (rule.take == Take::Items) {
            for (const XMLProperty* p : node.getProperties())
                add(out, rule.kind, itemName(p->getValue()));
        } else if (const XMLAttribute* a = node.findAttribute(rule.attribute)) {
            // A whole value is taken as written, without trimming, so surrounding spaces become
            // part of the name.
            add(out, rule.kind, rule.take == Take::FirstWord ? firstWord(a->getValue()) : a->getValue());
        }
    }
    for (const XMLAttribute* a : node.getAttributes()) {
        const std::wstring& key = a->getName();
        // File attributes are collected whatever the extension, even for a file type that has no
        // rows in the table.
        if (isFileAttribute(key))
            add(out, L"file", a->getValue());
        if (ext == L"gui" || ext == L"mnu") {
            for (const wchar_t* k : kTextureKeys)
                if (key == k)
                    add(out, L"texture", a->getValue());
            for (const wchar_t* k : kAnimationKeys)
                if (key == k)
                    add(out, L"animation", a->getValue());
        }
    }
    // A menu link's sound cue is played from the bank the link names.
    if (ext == L"mnu" && element == L"GUIMENULINK") {
        // The bank itself is already reported by the table's SOUNDBANK row; here it only narrows
        // where the cue is looked for. A link without a bank leaves the scope empty.
        if (const XMLAttribute* cue = node.findAttribute(L"CUE")) {
            const XMLAttribute* bank = node.findAttribute(L"SOUNDBANK");
            add(out, L"cue", cue->getValue(), bank ? bank->getValue() : std::wstring());
        }
    }
    // The game style's sounds are cues of the default bank.
    if (ext == L"sty" && element == L"SOUNDS")
        for (const XMLAttribute* a : node.getAttributes())
            add(out, L"cue", a->getValue());
    // A scene's mini-game is named by its number.
    if (ext == L"str" && element == L"START_END_PARAM")
        if (const XMLAttribute* n = node.findAttribute(L"MINIGAME"))
            add(out, L"mini-game", L"MINIGAME_" + n->getValue());
    // A blend goal names the goal on its window: "window:goal".
    if (ext == L"mnu" && element == L"BLENDGOAL") {
        // A goal means nothing without its window, so an element lacking GUIWINDOW adds no goal.
        // With window "map", the attribute "in" and a text item "|out|", this adds "map:in" and
        // "map:out"; the window alone comes from the table.
        if (const XMLAttribute* w = node.findAttribute(L"GUIWINDOW")) {
            if (const XMLAttribute* g = node.findAttribute(L"BLENDGOAL"))
                add(out, L"goal", w->getValue() + L":" + g->getValue());
            for (const XMLProperty* p : node.getProperties())
                add(out, L"goal", w->getValue() + L":" + itemName(p->getValue()));
        }
    }
    // Recursion goes as deep as the tree is nested, and elements without a matching rule are still
    // entered, so references below them are found.
    for (const XMLNode* child : node.getChildren())
        walk(ext, *child, out);
}

} // namespace

// The length test comes first because the subtraction after it is unsigned and would wrap for a
// shorter name. It asks for more than the suffix, so "_FILE" alone does not count, while
// "ICON_FILE" does. The comparison is case-sensitive.
bool isFileAttribute(const std::wstring& attribute) {
    static const std::wstring suffix = L"_FILE";
    return attribute == L"FILE" || attribute == L"FILENAME" ||
           (attribute.size() > suffix.size() &&
            attribute.compare(attribute.size() - suffix.size(), suffix.size(), suffix) == 0);
}

// Only the extension of the path is used; the file is not opened. The references hold copies of
// the strings, so they stay valid after the tree is gone.
std::vector<DataReference> collectReferences(const std::wstring& path, const XMLNode& root) {
    std::vector<DataReference> out;
    walk(extensionOf(path), root, out);
    return out;
}

} // namespace Solitaire
