/*
 * Turns font definitions read from XML into GDI or D3DX fonts and keeps the font files they use
 * installed. A Font built from a node takes a reference on its font resource, so the faces stay
 * installed while the font lives. D3DXFont holds the device object: createResources builds it
 * once, the setters rebuild it, and a device reset rebuilds it when the font scales with the
 * screen. Resources have to be registered before the fonts that name them, since the constructor
 * does the lookup.
 */
#include "gui/fonts/Font.h"

#include "core/Logger.h"
#include "core/data/XMLNode.h"
#include "core/files/File.h"
#include "engine/display/D3DInterface.h"
#include "gui/fonts/FontInterface.h"
#include "platform/d3dx9/D3DXFont.h"

namespace Ostrel {

// ---------------------------------------------------------------------------
// Font resources

FontResourceHandle::FontResourceHandle(XMLNode& node) : NamedObject(node) {
    File file(node);
    if (!file.isOpen()) {
        logWarning(L"Font file of \"" + getName() + L"\" not found: " + file.getFileName());
        return;
    }
    std::vector<uint8_t> bytes;
    if (!file.readBytes(bytes) || bytes.empty()) {
        logWarning(L"Font file of \"" + getName() + L"\" cannot be read: " + file.getFileName());
        return;
    }
    DWORD count = 0;
    // The system makes its own copy of the font data, so the buffer may go when the constructor
    // ends; the handle keeps the faces installed.
    m_handle = AddFontMemResourceEx(bytes.data(), DWORD(bytes.size()), nullptr, &count);
    m_fontCount = count;
    if (!m_handle)
        logError(L"Font file of \"" + getName() + L"\" is damaged (" + gdi::lastError() +
                 L"): its faces are not installed, texts fall back to \"Arial\": " + file.getFileName());
}

FontResourceHandle::~FontResourceHandle() {
    if (m_handle)
        RemoveFontMemResourceEx(m_handle);
}

// ---------------------------------------------------------------------------
// Font

Font::Font() {
    connectDevice();
}

Font::Font(XMLNode& node) : NamedObject(node) {
    if (XMLAttribute* a = node.findAttribute(L"FONT_NAME"))
        m_fontName = a->getValue();
    if (XMLAttribute* a = node.findAttribute(L"HEIGHT"))
        m_height = uint32_t(a->asInt());
    if (XMLAttribute* a = node.findAttribute(L"WIDTH"))
        m_width = uint32_t(a->asInt());
    if (XMLAttribute* a = node.findAttribute(L"ITALIC"))
        m_italic = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"SIZE"))
        m_size = uint32_t(a->asInt());
    if (XMLAttribute* a = node.findAttribute(L"SCALE_WITH_SCREEN"))
        m_scaleWithScreen = a->asBool();
    // Without USE_FONT_RESOURCE the face name doubles as the resource name. Finding none just
    // leaves m_resource null.
    std::wstring resource = m_fontName;
    if (XMLAttribute* a = node.findAttribute(L"USE_FONT_RESOURCE"))
        resource = a->getValue();
    m_resource = D3DXFontInterface::getInstance()->findFontResource(resource);
    if (m_resource)
        m_resource->addRef();
    connectDevice();
}

Font::Font(const Font& other)
    : NamedObject(other), m_fontName(other.m_fontName), m_height(other.m_height),
      m_width(other.m_width), m_italic(other.m_italic), m_size(other.m_size), m_created(other.m_created),
      m_scaleWithScreen(other.m_scaleWithScreen), m_resource(other.m_resource) {
    // The copy needs its own reference, as its destructor releases one. sigChanged is not copied,
    // so the copy starts without listeners.
    if (m_resource)
        m_resource->addRef();
    connectDevice();
}

Font::~Font() {
    if (m_resource)
        m_resource->release();
}

void Font::connectDevice() {
    D3DInterface* d3d = D3DInterface::getInstance();
    d3d->sigBeforeReset.connect(this, &Font::onBeforeReset);
    d3d->sigAfterReset.connect(this, &Font::onAfterReset);
}

// At 1080 lines a height of 15 gives 1080 / 768 x 15 = 21.09, so 21.
uint32_t Font::scaledHeight() const {
    const float h = float(D3DInterface::getInstance()->getHeight());
    return uint32_t(h / 768.f * float(m_height));
}

// A width of 8 at 1920 columns becomes 15; 0 stays 0, which leaves the width to the font mapper.
uint32_t Font::scaledWidth() const {
    const float w = float(D3DInterface::getInstance()->getWidth());
    return uint32_t(w * (1.f / 1024.f) * float(m_width));
}

float Font::getHeight(const bool& scaled) {
    if (scaled && m_scaleWithScreen)
        return float(scaledHeight());
    return float(m_height);
}

HFONT Font::createGdiFont(const bool& scaled) {
    uint32_t height = m_height, width = m_width;
    if (scaled && m_scaleWithScreen) {
        height = scaledHeight();
        width = scaledWidth();
    }
    // m_size goes in as the weight (400 is normal), not as a size.
    return CreateFontW(int(height), int(width), 0, 0, int(m_size), m_italic, 0, 0, 0, 0, 0, 0, 0, m_fontName.c_str());
}

// ---------------------------------------------------------------------------
// D3DX font

D3DXFont::D3DXFont(XMLNode& node) : Font(node) {}

D3DXFont::D3DXFont(const Font& other) : Font(other) {
    // The base copies the created flag but no device font comes along: left set, it would make
    // createResources return without building one.
    m_created = false;
}

D3DXFont::~D3DXFont() {
    if (m_font)
        m_font->Release();
}

void D3DXFont::createResources() {
    if (m_created)
        return;
    if (m_font) {
        m_font->Release();
        m_font = nullptr;
    }
    uint32_t height = m_height, width = m_width;
    m_createFailed = false;
    if (m_scaleWithScreen) {
        height = scaledHeight();
        width = scaledWidth();
    }
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    if (FAILED(D3DXCreateFontW(device, INT(height), width, m_size, 1, m_italic, DEFAULT_CHARSET, 0, 0, 0,
                               m_fontName.c_str(), &m_font)) &&
        FAILED(D3DXCreateFontW(device, INT(height), width, m_size, 1, m_italic, DEFAULT_CHARSET, 0, 0, 0, L"Arial",
                               &m_font))) {
        m_font = nullptr;
        m_createFailed = true;
    }
    // Set even when both tries failed, so that further calls do not try again; releaseResources
    // and recreate clear it.
    m_created = true;
    sigChanged(*this);
}

void D3DXFont::releaseResources() {
    if (m_font) {
        m_font->Release();
        m_font = nullptr;
    }
    m_created = false;
}

// A D3DX font must let its video memory go before the device is reset, or the reset fails.
void D3DXFont::onBeforeReset() {
    if (m_font)
        m_font->OnLostDevice();
}

void D3DXFont::onAfterReset() {
    if (m_font)
        m_font->OnResetDevice();
    // A font of fixed size goes on with the same object; one that scales needs a new one for the
    // new display size.
    if (!m_scaleWithScreen)
        return;
    if (m_font) {
        m_font->Release();
        m_font = nullptr;
    }
    recreate();
}

void D3DXFont::recreate() {
    // Before the first createResources a changed setting just waits in its field.
    if (!m_created)
        return;
    m_created = false;
    createResources();
}

void D3DXFont::setFontName(const std::wstring& name) {
    m_fontName = name;
    recreate();
}

void D3DXFont::setHeight(const uint32_t& height) {
    m_height = height;
    recreate();
}

void D3DXFont::setSize(const uint32_t& size) {
    m_size = size;
    recreate();
}

void D3DXFont::preloadText(const std::wstring& text) {
    if (m_font)
        m_font->PreloadTextW(text.c_str(), INT(text.size()));
}

} // namespace Ostrel
