/*
 * Supplies the defaults of the start parameters and converts the Direct3D block to and from its
 * XML element. The constructors fill a block with defaults, and read then lays the file's values
 * over them, so what the file leaves out mostly keeps its default. The display mode and the
 * present parameters are the exception: their elements replace the whole record. Read accepts
 * numbers without a range check, and checkStartParams judges them afterwards.
 */
#include "engine/EngineParams.h"

#include "graphics2d/TexInitParams.h"

namespace Ostrel {

// Every field is assigned, so the result does not depend on what the bare declaration leaves in
// the record. A new field needs its own line here.
D3DPRESENT_PARAMETERS D3DInitParams::defaultPresentParams() {
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 1;
    pp.MultiSampleType = D3DMULTISAMPLE_NONE;
    pp.MultiSampleQuality = 0;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = nullptr;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    pp.Flags = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return pp;
}

std::vector<D3DFORMAT> D3DInitParams::defaultSearchFormats() {
    return {D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5,
            D3DFMT_A8R8G8B8,    D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
}

// Stored in the file as SKIP_AFTER. Both formats also stand in the default search list.
std::vector<D3DFORMAT> D3DInitParams::defaultStopAfterFormats() {
    return {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
}

// The window is only pointed to, not owned, and must outlive the block. The saved present
// parameters start equal to the current ones.
D3DInitParams::D3DInitParams(MainWindow* window)
    : m_presentParams(defaultPresentParams()), m_window(window), m_searchFormats(defaultSearchFormats()),
      m_stopAfterFormats(defaultStopAfterFormats()), m_savedPresentParams(defaultPresentParams()) {}

DInputInitParams::DInputInitParams(MainWindow* window) : m_window(window) {}

// The Direct3D and input blocks share the same window pointer. The texture block is created here,
// which needs its full type and so the include above.
EngineParams::EngineParams(MainWindow* window)
    : m_d3d(window), m_dinput(window), m_tex(std::make_shared<TexInitParams>()) {}

EngineParams::~EngineParams() {
    m_d3d.m_includeList.clear();
    m_d3d.m_excludeList.clear();
    m_d3d.m_searchFormats.clear();
    m_d3d.m_stopAfterFormats.clear();
    sigAfterInit.disconnect_all();
    sigBeforeInit.disconnect_all();
}

} // namespace Ostrel

// ---------------------------------------------------------------------------
// "D3DINITPARAMS"

#include "core/data/FormatNames.h"
#include "core/data/XMLNode.h"
#include "engine/display/MainWindow.h"

namespace Ostrel {

namespace {

// Only the space character separates; runs of spaces and spaces at either end give no empty
// entries, so " A  B " yields "A" and "B".
std::vector<std::wstring> splitBlanks(const std::wstring& text) {
    std::vector<std::wstring> out;
    std::wstring cur;
    for (wchar_t c : text) {
        if (c == L' ') {
            if (!cur.empty()) {
                out.push_back(cur);
                cur.clear();
            }
        } else {
            cur.push_back(c);
        }
    }
    // The last word has no space after it to push it out, so it is added here.
    if (!cur.empty()) {
        out.push_back(cur);
    }
    return out;
}

// The counterpart of splitBlanks for format lists. An empty list gives an empty text, which reads
// back as an empty list.
std::wstring joinFormats(const std::vector<D3DFORMAT>& formats) {
    std::wstring t;
    for (size_t i = 0; i < formats.size(); ++i) {
        if (i) {
            t += L" ";
        }
        t += formatName(formats[i]);
    }
    return t;
}

XMLNode* addChild(XMLNode& parent, const wchar_t* name) {
    return parent.addChild(new XMLNode(name));
}

void addInt(XMLNode& node, const wchar_t* name, int32_t v) {
    node.addAttribute(new XMLAttribute(name, v));
}

void addUnsigned(XMLNode& node, const wchar_t* name, uint32_t v) {
    node.addAttribute(new XMLAttribute(name, v));
}

void addText(XMLNode& node, const wchar_t* name, const std::wstring& v) {
    node.addAttribute(new XMLAttribute(name, v));
}

// A missing attribute leaves out untouched, so whatever the caller put there beforehand is the
// default. The cast wraps negative numbers for unsigned fields: -1 becomes 4294967295.
template <class T> void readInt(XMLNode& node, const wchar_t* name, T& out) {
    if (XMLAttribute* a = node.findAttribute(name)) {
        out = T(a->asInt());
    }
}

void readBool(XMLNode& node, const wchar_t* name, bool& out) {
    if (XMLAttribute* a = node.findAttribute(name)) {
        out = a->asBool();
    }
}

// The children replace the whole list, but when there are none the present list stays.
void readList(XMLNode& node, const wchar_t* childName, std::vector<ResolutionEntry>& list) {
    const uint32_t n = node.countChildren(childName);
    if (n == 0) {
        return;
    }
    list.clear();
    for (uint32_t i = 0; i < n; ++i) {
        // The index counts children of this name only and stays below n, so the node is found and
        // needs no null check.
        XMLNode* c = node.findChild(childName, int32_t(i));
        // A fresh entry per child: a missing side is 0 and not the value of the entry before.
        ResolutionEntry e;
        readInt(*c, L"WIDTH", e.width);
        readInt(*c, L"HEIGHT", e.height);
        list.push_back(e);
    }
}

} // namespace

// Writes the current state into new child elements of node. WINDOW is created even when the block
// has no window, and is then empty.
bool D3DInitParams::write(XMLNode& node) {
    XMLNode* window = addChild(node, L"WINDOW");
    if (m_window) {
        m_window->saveSize(*window);
    }
    // An unconfirmed mode change never reaches the file.
    const D3DDISPLAYMODE& mode = m_confirmPending ? m_savedDisplayMode : m_displayMode;
    // The mode and the present parameters switch to their saved copies under the same condition,
    // so the file never mixes the old one with the new other.
    const D3DPRESENT_PARAMETERS& pp = m_confirmPending ? m_savedPresentParams : m_presentParams;

    XMLNode* disp = addChild(node, L"DISP_MODE");
    addUnsigned(*disp, L"RES_X", mode.Width);
    addUnsigned(*disp, L"RES_Y", mode.Height);
    addText(*disp, L"FORMAT", formatName(mode.Format));
    addUnsigned(*disp, L"REFRESH_RATE", mode.RefreshRate);

    XMLNode* formats = addChild(node, L"BACKBUFFER_FORMATS");
    addText(*formats, L"SEARCH_FOR", joinFormats(m_searchFormats));
    addText(*formats, L"SKIP_AFTER", joinFormats(m_stopAfterFormats));

    XMLNode* sizes = addChild(node, L"BACKBUFFER_SIZES");
    sizes->addAttribute(new XMLAttribute(L"USE_LARGER_RES", m_allowLargerThanDesktop));
    sizes->addAttribute(new XMLAttribute(L"USE_INCLUDE_RES_LIST", m_useIncludeList));
    sizes->addAttribute(new XMLAttribute(L"USE_EXCLUDE_RES_LIST", m_useExcludeList));
    // Entries of both lists become siblings under one element, told apart by name alone. Comparing
    // the address of the list picks that name.
    for (const auto* list : {&m_includeList, &m_excludeList}) {
        for (const ResolutionEntry& e : *list) {
            XMLNode* c = addChild(*sizes, list == &m_includeList ? L"INCLUDE_RES" : L"EXCLUDE_RES");
            addUnsigned(*c, L"WIDTH", uint32_t(e.width));
            addUnsigned(*c, L"HEIGHT", uint32_t(e.height));
        }
    }

    XMLNode* present = addChild(node, L"PRESENTER_PARAMS");
    // The file stores the opposite of Windowed; read turns it back.
    present->addAttribute(new XMLAttribute(L"FULLSCREEN", !pp.Windowed));
    addInt(*present, L"BACKBUFFER_COUNT", int32_t(pp.BackBufferCount));
    addInt(*present, L"SWAP_EFFECT", int32_t(pp.SwapEffect));
    addInt(*present, L"PRESENTATION_INTERVAL", int32_t(pp.PresentationInterval));
    addInt(*present, L"FLAGS", int32_t(pp.Flags));
    XMLNode* depth = addChild(*present, L"AUTO_DEPTH_STENCIL");
    addInt(*depth, L"ENABLE", int32_t(pp.EnableAutoDepthStencil));
    addText(*depth, L"FORMAT", formatName(pp.AutoDepthStencilFormat));
    XMLNode* ms = addChild(*present, L"MULTISAMPLE");
    addInt(*ms, L"TYPE", int32_t(pp.MultiSampleType));
    addInt(*ms, L"QUALITY", int32_t(pp.MultiSampleQuality));

    XMLNode* misc = addChild(node, L"MISC");
    // The limits go out as signed numbers: the "no limit" value 0xFFFFFFFF is written as -1, and
    // the cast in readInt turns it back into 0xFFFFFFFF.
    addInt(*misc, L"MIN_RES_X", int32_t(m_minWidth));
    addInt(*misc, L"MIN_RES_Y", int32_t(m_minHeight));
    addInt(*misc, L"MAX_RES_X", int32_t(m_maxWidth));
    addInt(*misc, L"MAX_RES_Y", int32_t(m_maxHeight));
    // Two flags share one attribute: "1 0" means m_autoDegrade on and m_reapplyOnChange off. The
    // order must match the parts taken in read.
    addText(*misc, L"AUTO_DEGRADE",
            std::wstring(m_autoDegrade ? L"1" : L"0") + L" " + (m_reapplyOnChange ? L"1" : L"0"));
    return true;
}

// Each element is optional, and one that is missing changes nothing. Some values set here may be
// unusable until checkStartParams has run.
bool D3DInitParams::read(XMLNode& node) {
    if (XMLNode* window = node.findChild(L"WINDOW")) {
        if (m_window) {
            m_window->loadSize(*window);
        }
    }
    if (XMLNode* disp = node.findChild(L"DISP_MODE")) {
        // Reset first, so an attribute missing from the element does not keep a value from the
        // previous mode.
        m_displayMode = D3DDISPLAYMODE{};
        readInt(*disp, L"RES_X", m_displayMode.Width);
        readInt(*disp, L"RES_Y", m_displayMode.Height);
        readInt(*disp, L"REFRESH_RATE", m_displayMode.RefreshRate);
        if (XMLAttribute* a = disp->findAttribute(L"FORMAT")) {
            m_displayMode.Format = formatFromName(a->getValue());
        }
    }
    if (XMLNode* formats = node.findChild(L"BACKBUFFER_FORMATS")) {
        for (auto [key, list] :
             {std::pair{L"SEARCH_FOR", &m_searchFormats}, std::pair{L"SKIP_AFTER", &m_stopAfterFormats}}) {
            if (XMLAttribute* a = formats->findAttribute(key)) {
                // Cleared only once the attribute is found: a missing attribute keeps the list,
                // while an empty one empties it.
                list->clear();
                for (const std::wstring& name : splitBlanks(a->getValue())) {
                    list->push_back(formatFromName(name));
                }
            }
        }
    }
    if (XMLNode* sizes = node.findChild(L"BACKBUFFER_SIZES")) {
        readBool(*sizes, L"USE_LARGER_RES", m_allowLargerThanDesktop);
        readBool(*sizes, L"USE_INCLUDE_RES_LIST", m_useIncludeList);
        readBool(*sizes, L"USE_EXCLUDE_RES_LIST", m_useExcludeList);
        readList(*sizes, L"INCLUDE_RES", m_includeList);
        readList(*sizes, L"EXCLUDE_RES", m_excludeList);
    }
    if (XMLNode* present = node.findChild(L"PRESENTER_PARAMS")) {
        // The element stands for the whole record: it starts from zero.
        D3DPRESENT_PARAMETERS& pp = m_presentParams;
        pp = D3DPRESENT_PARAMETERS{};
        // A count and a swap effect of 0 lie outside what checkStartParams accepts, so leaving
        // these attributes out leads to a logged repair. An interval of 0 is
        // D3DPRESENT_INTERVAL_DEFAULT and passes.
        pp.BackBufferCount = 0;
        pp.SwapEffect = D3DSWAPEFFECT(0);
        pp.Windowed = FALSE;
        pp.PresentationInterval = 0;
        if (XMLNode* depth = present->findChild(L"AUTO_DEPTH_STENCIL")) {
            // readBool needs a real bool while the field is a Windows BOOL, hence the local. It
            // starts false, so a missing ENABLE turns the depth buffer off.
            bool enable = false;
            readBool(*depth, L"ENABLE", enable);
            pp.EnableAutoDepthStencil = enable ? TRUE : FALSE;
            if (XMLAttribute* a = depth->findAttribute(L"FORMAT")) {
                pp.AutoDepthStencilFormat = formatFromName(a->getValue());
            }
        }
        // Without a FULLSCREEN attribute this stays false and the program runs windowed, replacing
        // the FALSE put into Windowed above.
        bool fullscreen = false;
        readBool(*present, L"FULLSCREEN", fullscreen);
        pp.Windowed = fullscreen ? FALSE : TRUE;
        readInt(*present, L"BACKBUFFER_COUNT", pp.BackBufferCount);
        readInt(*present, L"PRESENTATION_INTERVAL", pp.PresentationInterval);
        if (XMLAttribute* a = present->findAttribute(L"SWAP_EFFECT")) {
            // The number is cast without a check, so the field may briefly hold a value that is no
            // enumerator. The multisample type below is taken the same way.
            pp.SwapEffect = D3DSWAPEFFECT(a->asInt());
        }
        if (XMLNode* ms = present->findChild(L"MULTISAMPLE")) {
            if (XMLAttribute* a = ms->findAttribute(L"TYPE")) {
                pp.MultiSampleType = D3DMULTISAMPLE_TYPE(a->asInt());
            }
            readInt(*ms, L"QUALITY", pp.MultiSampleQuality);
        }
    }
    if (XMLNode* misc = node.findChild(L"MISC")) {
        readInt(*misc, L"MIN_RES_X", m_minWidth);
        readInt(*misc, L"MIN_RES_Y", m_minHeight);
        readInt(*misc, L"MAX_RES_X", m_maxWidth);
        readInt(*misc, L"MAX_RES_Y", m_maxHeight);
        if (XMLAttribute* a = misc->findAttribute(L"AUTO_DEGRADE")) {
            const auto parts = splitBlanks(a->getValue());
            if (!parts.empty()) {
                // The first part sets both flags, so a lone "1" turns both on. A second part then
                // overrides m_reapplyOnChange alone. An attribute holding only spaces changes
                // neither.
                m_autoDegrade = m_reapplyOnChange = XMLProperty(parts[0]).asBool();
            }
            if (parts.size() > 1) {
                m_reapplyOnChange = XMLProperty(parts[1]).asBool();
            }
        }
    }
    return true;
}

} // namespace Ostrel
