// Texture description nodes (TEXTUR2D with TEX_PART, TEXTUR3D, TEXTURCUBE and
// their FILE_INFO) and bare image files.

#include "core/Logger.h"
#include "core/files/File.h"
#include "core/data/FormatNames.h"
#include "graphics2d/Texture.h"
#include "platform/crt/Utf16.h"

namespace Ostrel {

namespace {

template <class T> void releaseLoadCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Smallest power of two not below v: 100 gives 128, 64 stays 64 and 0 gives 1. The bound at
// 0x80000000 stops the shift before it would run out to 0 and loop forever.
uint32_t nextPow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

DWORD filterFromName(const std::wstring& name, DWORD fallback) {
    if (name == L"NONE")
        return D3DX_FILTER_NONE;
    if (name == L"POINT")
        return D3DX_FILTER_POINT;
    if (name == L"LINEAR")
        return D3DX_FILTER_LINEAR;
    if (name == L"TRIANGLE")
        return D3DX_FILTER_TRIANGLE;
    if (name == L"BOX")
        return D3DX_FILTER_BOX;
    return fallback;
}

// The keys every FILE_INFO has.
void readCommon(XMLNode& n, TextureFileParams& p) {
    // Fields whose key is absent keep the values the caller preset.
    if (XMLAttribute* a = n.findAttribute(L"MipLevels"))
        p.MipLevels = static_cast<UINT>(a->asInt());
    if (XMLNode* usage = n.findChild(L"Usage")) {
        for (uint32_t i = 0; i < usage->getPropertyCount(); ++i) {
            const std::wstring& item = usage->getProperty(i)->getValue();
            if (item == L"RENDERTARGET")
                p.Usage |= D3DUSAGE_RENDERTARGET;
            else if (item == L"DEPTHSTENCIL")
                p.Usage |= D3DUSAGE_DEPTHSTENCIL;
            else if (item == L"DYNAMIC")
                p.Usage |= D3DUSAGE_DYNAMIC;
            else if (item == L"AUTOGENMIPMAP")
                p.Usage |= D3DUSAGE_AUTOGENMIPMAP;
        }
    }
    if (XMLAttribute* a = n.findAttribute(L"Pool")) {
        const std::wstring& v = a->getValue();
        if (v == L"DEFAULT")
            p.Pool = D3DPOOL_DEFAULT;
        else if (v == L"MANAGED")
            p.Pool = D3DPOOL_MANAGED;
        else if (v == L"SYSTEMMEM")
            p.Pool = D3DPOOL_SYSTEMMEM;
        else if (v == L"SCRATCH")
            p.Pool = D3DPOOL_SCRATCH;
    }
    if (XMLAttribute* a = n.findAttribute(L"MipFilter"))
        p.MipFilter = filterFromName(a->getValue(), p.MipFilter);
    if (XMLAttribute* a = n.findAttribute(L"Filter"))
        p.Filter = filterFromName(a->getValue(), p.Filter);
    if (XMLAttribute* a = n.findAttribute(L"ColorKey"))
        p.ColorKey = static_cast<D3DCOLOR>(a->asHex());
    if (XMLAttribute* a = n.findAttribute(L"Format"))
        p.Format = formatFromName(a->getValue());
}

void readSize(XMLNode& n, const wchar_t* key, UINT& out) {
    if (XMLAttribute* a = n.findAttribute(key))
        out = static_cast<UINT>(a->asInt());
}

std::wstring lastImageError() {
    const std::string& e = d3dx::lastImageError();
    return e.empty() ? L"unknown reason" : crt::utf8ToWide(e);
}

} // namespace

// Starts from the defaults, so nothing from an earlier description survives; loadPart has to
// restore the parent's format for that reason.
void Texture2DParams::read(XMLNode& fileInfo) {
    *this = Texture2DParams();
    readCommon(fileInfo, *this);
    readSize(fileInfo, L"Width", Width);
    readSize(fileInfo, L"Height", Height);
}

void Texture3DParams::read(XMLNode& fileInfo) {
    *this = Texture3DParams();
    readCommon(fileInfo, *this);
    readSize(fileInfo, L"Width", Width);
    readSize(fileInfo, L"Height", Height);
    readSize(fileInfo, L"DEpth", Depth);
}

void TextureCubeParams::read(XMLNode& fileInfo) {
    *this = TextureCubeParams();
    readCommon(fileInfo, *this);
    readSize(fileInfo, L"Size", Size);
}

// ---------------------------------------------------------------------------
// Texture2D

void Texture2D::adoptLoadedImage(IDirect3DTexture9* texture) {
    m_object = texture;
    m_params.Format = m_params.ImageInfo.Format;
    m_loaded = true;
    // The scaled size replaces the file's size in ImageInfo as well: 256 by 128 at a scale of 0.5
    // is stored as 128 by 64. A second call on the same ImageInfo would scale again.
    m_width = uint32_t(float(m_params.ImageInfo.Width) * m_scale.x);
    m_height = uint32_t(float(m_params.ImageInfo.Height) * m_scale.y);
    m_params.ImageInfo.Width = m_params.Width = m_width;
    m_params.ImageInfo.Height = m_params.Height = m_height;
    m_rect = RECT{0, 0, LONG(m_width), LONG(m_height)};
    finishDefaultPool();
}

// Loads the image named by FILE with the settings of FILE_INFO. The source and description are
// stored before the file is opened, so they are set even when the load fails.
bool Texture2D::loadFromNode(XMLNode& node, const TextureSizeLimits&) {
    reset(false);
    BaseTexture::load(node);
    if (XMLNode* info = node.findChild(L"FILE_INFO"))
        m_params.read(*info);
    m_source = TextureSource::Description;
    if (&node != &m_description)
        m_description = node;
    XMLNode* fileNode = node.findChild(L"FILE");
    if (!fileNode)
        return false;
    File file(*fileNode);
    m_fileName = file.getFileName();
    std::vector<uint8_t> bytes;
    if (!file.isOpen() || !file.readBytes(bytes)) {
        logError(L"texture \"" + getName() + L"\": image file \"" + m_fileName + L"\" cannot be read");
        return false;
    }
    D3DXIMAGE_INFO info;
    // The size in the image header replaces Width and Height from FILE_INFO, which therefore count
    // only if this query fails. It also makes the size known before the D3D object exists.
    if (SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), &info))) {
        m_params.Width = info.Width;
        m_params.Height = info.Height;
        m_width = info.Width;
        m_height = info.Height;
        m_rect = RECT{0, 0, LONG(info.Width), LONG(info.Height)};
        m_sizeKnown = true;
    }
    // A suspended texture counts as loaded with its size alone; no D3D object is created here.
    if (m_suspended) {
        m_loaded = true;
        return true;
    }
    IDirect3DTexture9* t = nullptr;
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(
            textureDevice(), bytes.data(), UINT(bytes.size()), m_params.Width, m_params.Height,
            m_params.MipLevels, m_params.Usage, m_params.Format, m_params.Pool, m_params.Filter,
            m_params.MipFilter, m_params.ColorKey, &m_params.ImageInfo, m_params.Palette, &t))) {
        logError(L"texture \"" + getName() + L"\": image file \"" + m_fileName + L"\" cannot be loaded: " +
                 lastImageError());
        return false;
    }
    adoptLoadedImage(t);
    return m_loaded;
}

bool Texture2D::loadFromFile(const std::wstring& fileName, const TextureSizeLimits&,
                             const Texture2DParams& params) {
    const std::wstring name = fileName; // may be this texture's own file name, which reset clears
    const Texture2DParams p = params;
    reset(false);
    m_params = p;
    m_params.Usage |= D3DUSAGE_AUTOGENMIPMAP;
    File file(name);
    if (!file.open(name, nullptr)) {
        logError(L"texture: image file \"" + name + L"\" cannot be opened");
        return false;
    }
    m_fileName = file.getFileName();
    setName(m_fileName);
    m_source = TextureSource::File;
    std::vector<uint8_t> bytes;
    if (!file.readBytes(bytes)) {
        logError(L"texture: image file \"" + m_fileName + L"\" cannot be read");
        return false;
    }
    D3DXIMAGE_INFO info;
    if (SUCCEEDED(D3DXGetImageInfoFromFileInMemory(bytes.data(), UINT(bytes.size()), &info))) {
        m_params.Width = info.Width;
        m_params.Height = info.Height;
        m_width = info.Width;
        m_height = info.Height;
        m_rect = RECT{0, 0, LONG(info.Width), LONG(info.Height)};
    }
    if (m_suspended) {
        m_loaded = true;
        return true;
    }
    IDirect3DTexture9* t = nullptr;
    // D3DFMT_UNKNOWN makes D3DX take the format from the file, so a Format in params has no effect
    // on the created object; adoptLoadedImage records the one found.
    if (FAILED(D3DXCreateTextureFromFileInMemoryEx(
            textureDevice(), bytes.data(), UINT(bytes.size()), m_params.Width, m_params.Height,
            m_params.MipLevels, m_params.Usage, D3DFMT_UNKNOWN, m_params.Pool, m_params.Filter,
            m_params.MipFilter, m_params.ColorKey, &m_params.ImageInfo, m_params.Palette, &t))) {
        logError(L"texture: image file \"" + m_fileName + L"\" cannot be loaded: " + lastImageError());
        return false;
    }
    adoptLoadedImage(t);
    return m_loaded;
}

// Makes this texture a rectangle of the parent's image. Without CUT it shares the parent's D3D
// object and m_rect tells which area is meant; with CUT it gets an object of its own and copies
// the pixels. The rectangle is given in unscaled image coordinates and then multiplied by the
// parent's scale.
bool Texture2D::loadPart(XMLNode& node, Texture2D* parent) {
    if (!parent)
        return false;
    if (!m_suspended)
        parent->getD3DTextureRef();
    reset(false);
    m_scale = parent->m_scale;
    bool cut = false, pow2 = true;
    m_fileName = parent->m_fileName;
    BaseTexture::load(node);
    if (XMLAttribute* a = node.findAttribute(L"CUT"))
        cut = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"POW2"))
        pow2 = a->asBool();

    // The rectangle in the parent's image; sides that nothing sets are 0.
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Tells whether the key exists and leaves out untouched if not, which lets the code below see
    // which sides were really given.
    auto value = [](XMLNode& n, const wchar_t* key, int32_t& out) {
        if (XMLAttribute* a = n.findAttribute(key)) {
            out = a->asInt();
            return true;
        }
        return false;
    };
    if (XMLNode* r = node.findChild(L"TEX_RECT")) {
        int32_t w = 0, h = 0;
        value(*r, L"L", left);
        value(*r, L"T", top);
        const bool hasR = value(*r, L"R", right), hasW = value(*r, L"W", w);
        const bool hasB = value(*r, L"B", bottom), hasH = value(*r, L"H", h);
        // In TEX_RECT an edge beats a size: L 10 and W 20 give right 30, but with R 50 present W
        // is ignored.
        if (!hasR && hasW)
            right = left + w;
        if (!hasB && hasH)
            bottom = top + h;
    } else {
        int32_t w = 0, h = 0;
        value(node, L"L", left);
        value(node, L"T", top);
        // LC and TC are read into left and top, so they override L and T. They are centres only
        // until W or H below turns them into edges.
        const bool hasLC = value(node, L"LC", left);
        const bool hasTC = value(node, L"TC", top);
        const bool hasR = value(node, L"R", right);
        const bool hasB = value(node, L"B", bottom);
        // W is measured from R if given, else around LC, else from L: R 200 with W 50 gives left
        // 150, and LC 100 with W 40 gives 80 to 120. Unlike in TEX_RECT, W counts when R is
        // present.
        if (value(node, L"W", w)) {
            if (hasR) {
                left = right - w;
            } else if (hasLC) {
                left = left - w / 2;
                right = left + w;
            } else {
                right = left + w;
            }
        }
        // The same order holds for the height, B before TC before T. Integer halving puts an odd
        // pixel below the centre: TC 50 with H 21 gives 40 to 61.
        if (value(node, L"H", h)) {
            if (hasB) {
                top = bottom - h;
            } else if (hasTC) {
                top = top - h / 2;
                bottom = top + h;
            } else {
                bottom = top + h;
            }
        }
    }

    m_params = parent->m_params;
    if (XMLNode* info = node.findChild(L"FILE_INFO")) {
        // The read resets all parameters first, so a FILE_INFO replaces the parent's settings
        // completely; only the format falls back to the parent's when it stays unknown.
        m_params.read(*info);
        if (m_params.Format == D3DFMT_UNKNOWN)
            m_params.Format = parent->m_params.Format;
    }
    // Each edge is scaled and truncated by itself, so two parts that share an edge still meet. At
    // 0.5, the edges 5 and 12 become 2 and 6, a width of 4.
    left = int32_t(float(left) * m_scale.x);
    right = int32_t(float(right) * m_scale.x);
    top = int32_t(float(top) * m_scale.y);
    bottom = int32_t(float(bottom) * m_scale.y);
    m_width = m_params.Width = uint32_t(right - left);
    m_height = m_params.Height = uint32_t(bottom - top);
    const RECT partRect{left, top, right, bottom};

    // Without CUT the rectangle in the parent is already final; with CUT the part's own rectangle
    // is set only once the copy is made, so m_sizeKnown is false until then.
    if (m_suspended) {
        m_loaded = true;
        m_sizeKnown = !cut;
        if (!cut)
            m_rect = partRect;
    } else if (cut) {
        uint32_t tw = m_width, th = m_height;
        // A part of 100 by 60 asks for a texture of 128 by 64; the pixels go to its upper left
        // corner and m_rect marks the used area.
        if (pow2) {
            tw = nextPow2(tw);
            th = nextPow2(th);
        }
        // With automatic mipmaps, 0 lets Direct3D make the whole chain; otherwise one level is
        // enough, as only level 0 is written below.
        const UINT mips = (m_params.Usage & D3DUSAGE_AUTOGENMIPMAP) ? 0 : 1;
        if (!createD3DTexture(tw, th, mips, m_params.Usage, m_params.Format, m_params.Pool))
            return false;
        D3DLOCKED_RECT from, to;
        // Only the part's rectangle of the parent is locked. From here on each failure must undo
        // what was done so far: the new object, and later the parent's lock as well.
        if (!parent->lockRect(0, from, partRect, D3DLOCK_READONLY)) {
            releaseLoadCom(m_object);
            return false;
        }
        m_rect = RECT{0, 0, LONG(m_width), LONG(m_height)};
        m_loaded = true;
        m_sizeKnown = true;
        if (!lockRect(0, to, m_rect, D3DLOCK_DISCARD)) {
            parent->unlockRect(0);
            releaseLoadCom(m_object);
            m_loaded = false;
            return false;
        }
        // Writing pixels makes a texture unsuspendable; a cut copy can still be made again.
        const bool canSuspend = m_canSuspend;
        // x and y count from 0 in both textures, for the parent from the corner of the locked
        // rectangle. Pixels pass through D3DXCOLOR instead of raw bytes, which matters when
        // FILE_INFO gives the copy another format. A pixel that cannot be read is left unwritten.
        D3DXCOLOR c;
        for (uint32_t x = 0; x < m_width; ++x)
            for (uint32_t y = 0; y < m_height; ++y)
                if (parent->readLockedPixel(c, x, y))
                    writeLockedPixel(c, x, y);
        m_canSuspend = canSuspend;
        // Both unlocks run before either result is looked at, so a failure on this texture does
        // not leave the parent locked.
        const bool ownUnlocked = unlockRect(0);
        const bool parentUnlocked = parent->unlockRect(0);
        if (!ownUnlocked || !parentUnlocked) {
            releaseLoadCom(m_object);
            m_locked = false;
            m_loaded = false;
            return false;
        }
    } else {
        m_object = parent->getD3DTextureRef();
        if (m_object)
            m_object->AddRef();
        m_loaded = true;
        m_sizeKnown = true;
        m_rect = partRect;
    }
    m_source = TextureSource::Part;
    if (&node != &m_description)
        m_description = node;
    // The new parent is referenced before the old one is released, in case the old one was keeping
    // it alive. A rebuild with the same parent adds no second reference.
    if (m_parent != parent) {
        parent->addRef();
        if (m_parent)
            m_parent->release();
        m_parent = parent;
    }
    finishDefaultPool();
    return m_loaded;
}

// ---------------------------------------------------------------------------
// Volume and cube textures

bool BaseTexture::readDescribedFile(XMLNode& node, const wchar_t* kind, std::vector<uint8_t>& bytes) {
    if (XMLAttribute* a = node.findAttribute(L"NAME"))
        setName(a->getValue());
    XMLNode* fileNode = node.findChild(L"FILE");
    if (!fileNode)
        return false;
    File file(*fileNode);
    if (file.isOpen())
        m_fileName = file.getFileName();
    if (!file.isOpen() || !file.readBytes(bytes)) {
        logError(std::wstring(kind) + L" \"" + getName() + L"\": image file \"" + file.getFileName() +
                 L"\" cannot be read");
        return false;
    }
    return true;
}

// Must follow the failed D3DX call directly, as it reports the last error, and relies on
// m_fileName having been set before the bytes were loaded.
void BaseTexture::logLoadFailure(const wchar_t* kind) const {
    logError(std::wstring(kind) + L" \"" + getName() + L"\": image file \"" + m_fileName +
             L"\" cannot be loaded: " + lastImageError());
}

// Common to volume and cube textures: the bytes are read here, and the cast to Kind reaches the
// loadBytes of the concrete class. Source and description are stored only after success, unlike in
// Texture2D::loadFromNode.
template <class Kind, class Object, class Params, D3DRESOURCETYPE Type>
bool TextureOf<Kind, Object, Params, Type>::loadDescription(XMLNode& node) {
    const XMLNode description(node); // the node may be this texture's own description (a rebuild)
    reset();
    if (XMLNode* info = node.findChild(L"FILE_INFO"))
        m_params.read(*info);
    std::vector<uint8_t> bytes;
    if (!readDescribedFile(node, Kind::kKindName, bytes) || !static_cast<Kind*>(this)->loadBytes(bytes))
        return false;
    m_source = TextureSource::Description;
    m_description = description;
    return true;
}

// The template body is in this source file, so other files can link to it only for the kinds
// instantiated here; a further kind needs its own instantiation.
template bool
TextureOf<Texture3D, IDirect3DVolumeTexture9, Texture3DParams, D3DRTYPE_VOLUMETEXTURE>::loadDescription(
    XMLNode& node);
template bool
TextureOf<TextureCube, IDirect3DCubeTexture9, TextureCubeParams, D3DRTYPE_CUBETEXTURE>::loadDescription(
    XMLNode& node);

// Expects the caller to have reset the object and filled m_params. m_object is assigned only after
// D3DX succeeds; then format and size in m_params become those of the image.
bool Texture3D::loadBytes(const std::vector<uint8_t>& bytes) {
    IDirect3DVolumeTexture9* t = nullptr;
    if (FAILED(D3DXCreateVolumeTextureFromFileInMemoryEx(
            textureDevice(), bytes.data(), UINT(bytes.size()), m_params.Width, m_params.Height,
            m_params.Depth, m_params.MipLevels, m_params.Usage, m_params.Format, m_params.Pool,
            m_params.Filter, m_params.MipFilter, m_params.ColorKey, &m_params.ImageInfo, m_params.Palette,
            &t))) {
        logLoadFailure(kKindName);
        return false;
    }
    m_object = t;
    m_params.Format = m_params.ImageInfo.Format;
    m_width = m_params.Width = m_params.ImageInfo.Width;
    m_height = m_params.Height = m_params.ImageInfo.Height;
    m_depth = m_params.Depth = m_params.ImageInfo.Depth;
    m_loaded = true;
    connectForPool(m_params.Pool);
    return true;
}

bool Texture3D::loadFromFile(const std::wstring& fileName) {
    const std::wstring name = fileName;
    reset();
    m_params = Texture3DParams();
    File file(name);
    if (!file.open(name, nullptr)) {
        logError(L"volume texture: image file \"" + name + L"\" cannot be opened");
        return false;
    }
    m_fileName = file.getFileName();
    setName(m_fileName);
    std::vector<uint8_t> bytes;
    if (!file.readBytes(bytes)) {
        logError(L"volume texture: image file \"" + m_fileName + L"\" cannot be read");
        return false;
    }
    // With D3DFMT_UNKNOWN D3DX picks the file's own format, and loadBytes then writes it back into
    // m_params.
    m_params.Format = D3DFMT_UNKNOWN;
    if (!loadBytes(bytes))
        return false;
    m_source = TextureSource::File;
    return true;
}

// A cube has one edge length, so D3DX gets Size in place of width and height. On success m_object
// takes over the reference D3DX returned.
bool TextureCube::loadBytes(const std::vector<uint8_t>& bytes) {
    IDirect3DCubeTexture9* t = nullptr;
    if (FAILED(D3DXCreateCubeTextureFromFileInMemoryEx(
            textureDevice(), bytes.data(), UINT(bytes.size()), m_params.Size, m_params.MipLevels,
            m_params.Usage, m_params.Format, m_params.Pool, m_params.Filter, m_params.MipFilter,
            m_params.ColorKey, &m_params.ImageInfo, m_params.Palette, &t))) {
        logLoadFailure(kKindName);
        return false;
    }
    m_object = t;
    m_loaded = true;
    connectForPool(m_params.Pool);
    return true;
}

} // namespace Ostrel
