#pragma once
// Font definitions of the font file: a face with a height (at 768 display
// lines), a width (at 1024 columns), italic and weight, scaled with the
// display mode, optionally keeping a font file installed for the process
// alive. D3DXFont draws through a D3DX font object; BitmapFont (BitmapFont.h)
// through a glyph atlas.

#include "core/NamedObject.h"
#include "core/Sigslot.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <string>

class ID3DXFont;

namespace Ostrel {

class XMLNode;

// A font file installed for this process from memory, found by NAME.
class FontResourceHandle : public NamedObject {
public:
    // From a FONT_RESOURCE element: opens the file (NAME, FILENAME, GOBORDER)
    // and installs its faces. A file that is missing or holds no readable
    // font leaves the handle null (with a log line); the object still exists.
    explicit FontResourceHandle(XMLNode& node);
    ~FontResourceHandle() override;
    FontResourceHandle(const FontResourceHandle&) = delete;
    FontResourceHandle& operator=(const FontResourceHandle&) = delete;

    HANDLE getHandle() const { return m_handle; }
    uint32_t getFontCount() const { return m_fontCount; }

private:
    HANDLE m_handle = nullptr;
    uint32_t m_fontCount = 0;
};

class Font : public NamedObject {
public:
    // Named by its id, every key at its default.
    Font();
    // From a D3DXFONT or BITMAPFONT element.
    explicit Font(XMLNode& node);
    Font(const Font& other);
    Font& operator=(const Font&) = delete;
    ~Font() override;

    virtual void createResources() = 0;
    virtual void releaseResources() = 0;
    virtual void onBeforeReset() {}
    virtual void onAfterReset() {}
    // The height in pixels: scaled to the display mode when asked and the
    // font scales with the screen.
    virtual float getHeight(const bool& scaled);
    virtual uint32_t getSize() { return m_size; }
    virtual void setFontName(const std::wstring& name) { m_fontName = name; }
    virtual void setHeight(const uint32_t& height) { m_height = height; }
    virtual void setSize(const uint32_t& size) { m_size = size; }
    virtual void preloadText(const std::wstring&) {}

    // A new GDI font of this definition (the caller deletes it); null when
    // the face is unknown.
    HFONT createGdiFont(const bool& scaled);

    // trunc((H / 768) x HEIGHT) and trunc((W x (1 / 1024)) x WIDTH), in single
    // precision, for the current display mode.
    uint32_t scaledHeight() const;
    uint32_t scaledWidth() const;

    const std::wstring& getFontName() const { return m_fontName; }
    uint32_t getUnscaledHeight() const { return m_height; }
    uint32_t getWidth() const { return m_width; }
    bool isItalic() const { return m_italic; }
    bool isCreated() const { return m_created; }
    bool scalesWithScreen() const { return m_scaleWithScreen; }
    void setScaleWithScreen(const bool& on) { m_scaleWithScreen = on; }
    FontResourceHandle* getFontResource() const { return m_resource; }

    sigslot::signal1<Font&> sigChanged;

protected:
    void connectDevice();

    std::wstring m_fontName = L"Arial";
    uint32_t m_height = 15;
    uint32_t m_width = 0;
    bool m_italic = false;
    uint32_t m_size = 400;
    bool m_created = false;
    bool m_scaleWithScreen = true;
    FontResourceHandle* m_resource = nullptr;
};

class D3DXFont : public Font {
public:
    explicit D3DXFont(XMLNode& node);
    // A copy of any font's definition (the run-time atlas draws with one),
    // not created, without a device font.
    explicit D3DXFont(const Font& other);
    ~D3DXFont() override;

    void createResources() override;
    void releaseResources() override;
    void onBeforeReset() override;
    void onAfterReset() override;
    void setFontName(const std::wstring& name) override;
    void setHeight(const uint32_t& height) override;
    void setSize(const uint32_t& size) override;
    void preloadText(const std::wstring& text) override;

    ID3DXFont* getD3DXFont() const { return m_font; }
    bool hasCreateFailed() const { return m_createFailed; }

private:
    void recreate();

    bool m_createFailed = false;
    ID3DXFont* m_font = nullptr;
};

} // namespace Ostrel
