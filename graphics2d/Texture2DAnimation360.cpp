/*
 * Keeps one frame list for each view angle and copies the list nearest to the requested angle into
 * the inherited m_frames. Entries come from ANGLE children, cut from textures found by name, and
 * from LOAD_PARAMS children, whose image files are loaded by a name pattern. The constructor fills
 * m_entries first and selects afterwards, because setAngle only searches what is already stored.
 * m_selected points into m_entries, so a copy has to make its own selection.
 */
#include "graphics2d/Texture2DAnimation360.h"

#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/AnimationLibrary.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "platform/crt/Format.h"

#include <cmath>
#include <limits>

namespace Ostrel {

namespace {

// File names a LOAD_PARAMS entry may produce (the pattern's buffer held 1024 characters).
constexpr size_t kMaxFileName = 1023;
// Texture files one LOAD_PARAMS entry may try; bad counts cannot stall the program.
constexpr uint64_t kMaxFileLoads = 65536;

// The library's textures, then the engine's; the animation's own are not asked here.
Texture2D* findAngleTexture(const std::wstring& name) {
    if (Texture2D* t = AnimationLibrary::instance().getTextures().getTexture2D(name))
        return t;
    if (TextureManager* engineTextures = D3DInterface::getInstance()->getTextureManager())
        return engineTextures->getTexture2D(name);
    return nullptr;
}

struct CellParams {
    int32_t count = 1;
    int32_t columns = 1;
    bool reverse = false;
    bool hasRectStart = false;
    std::vector<float> rectStart;
};

// SPALTEN is raised to at least 1 because cutCells divides by it, and ANZ_FRAMES is capped to
// bound the cell loops. A zero or negative ANZ_FRAMES passes through and yields no cells.
CellParams readCellParams(const XMLNode& params, const std::wstring& owner) {
    CellParams p;
    if (const XMLAttribute* a = params.findAttribute(L"ANZ_FRAMES"))
        p.count = a->asInt();
    if (const XMLAttribute* a = params.findAttribute(L"SPALTEN"))
        p.columns = a->asInt();
    if (const XMLAttribute* a = params.findAttribute(L"REVERSE"))
        p.reverse = a->asBool();
    if (const XMLAttribute* a = params.findAttribute(L"RECT_START")) {
        p.hasRectStart = true;
        p.rectStart = readAnimationNumbers(a);
    }
    if (p.columns < 1) {
        logWarning(L"Animation \"" + owner + L"\": SPALTEN below 1 read as 1");
        p.columns = 1;
    }
    if (p.count > int32_t(kMaxAnimationFrames)) {
        logWarning(L"Animation \"" + owner + L"\": ANZ_FRAMES cut to " +
                   std::to_wstring(kMaxAnimationFrames));
        p.count = int32_t(kMaxAnimationFrames);
    }
    return p;
}

// Cells of equal size from the first cell on, row by row; integers throughout.
void cutCells(Texture2D* texture, const CellParams& p, const RECT& first, AnimationFrameList& out) {
    const int64_t width = int64_t(first.right) - first.left, height = int64_t(first.bottom) - first.top;
    for (int32_t k = 0; k < p.count; ++k) {
        const int32_t index = p.reverse ? p.count - 1 - k : k;
        // With 6 cells in 4 columns, index 5 gives row 1 and column 1, so a first cell of 32 by 32
        // at (0, 0) leads to the rectangle 32, 32, 64, 64. REVERSE walks the same cells from the
        // last to the first.
        const int64_t row = index / p.columns, column = index % p.columns;
        RECT cell;
        cell.left = truncateToInt32(double(column * width + first.left));
        cell.top = truncateToInt32(double(row * height + first.top));
        cell.right = truncateToInt32(double((column + 1) * width + first.left));
        cell.bottom = truncateToInt32(double((row + 1) * height + first.top));
        out.emplace_back(texture, cell);
    }
}

// Values replace left, top, right and bottom in that order, and sides without a value keep those
// of base. The values 16, 8 over 0, 0, 64, 64 give 16, 8, 64, 64, a cell of 48 by 56.
RECT rectStartOver(const std::vector<float>& values, const RECT& base) {
    RECT r = base;
    LONG* edges[4] = {&r.left, &r.top, &r.right, &r.bottom};
    for (size_t i = 0; i < values.size() && i < 4; ++i)
        *edges[i] = truncateToInt32(values[i]);
    return r;
}

} // namespace

Texture2DAnimation360::Texture2DAnimation360(XMLNode& node) : Texture2DAnimation(node) {
    // ANGLE children are stored before those from LOAD_PARAMS wherever they stand in the node,
    // which matters when two entries are equally near, since the first one stored wins.
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"ANGLE")
            readAngle(*child);
    }
    for (XMLNode* child : node.getChildren()) {
        if (child->getName() == L"LOAD_PARAMS")
            readLoadParams(*child);
    }
    if (const XMLAttribute* angle = node.findAttribute(L"ANGLE"))
        setAngle(angle->asFloat());
    // Read last, so it overrides the size that readAngle took from a frame; a single number
    // replaces only x.
    const std::vector<float> desired = readAnimationNumbers(node.findAttribute(L"DESIRED_SIZE"));
    if (!desired.empty())
        m_desiredSize.x = desired[0];
    if (desired.size() > 1)
        m_desiredSize.y = desired[1];
}

Texture2DAnimation360::Texture2DAnimation360(const Texture2DAnimation360& other) : Texture2DAnimation(other) {
    // Each entry is copied, so the two animations share no lists, and setAngle then points
    // m_selected at this object's own entry instead of one owned by other.
    for (const auto& entry : other.m_entries)
        m_entries.push_back(std::make_unique<AngleFrames>(*entry));
    setAngle(other.m_angle);
}

Texture2DAnimation360::~Texture2DAnimation360() {
    m_entries.clear();
    m_frames.clear();
    m_selected = nullptr;
}

Texture2DAnimation* Texture2DAnimation360::clone() {
    return new Texture2DAnimation360(*this);
}

// The FRAMES children of one ANGLE add to the same entry, in node order. A child whose texture is
// not found is skipped, and the entry is stored even if it ends up without frames.
void Texture2DAnimation360::readAngle(XMLNode& node) {
    auto entry = std::make_unique<AngleFrames>();
    if (const XMLAttribute* angle = node.findAttribute(L"ANGLE"))
        entry->m_angle = angle->asFloat();
    for (XMLNode* frames : node.getChildren()) {
        if (frames->getName() != L"FRAMES")
            continue;
        const XMLAttribute* name = frames->findAttribute(L"TEXTUR");
        if (!name)
            continue;
        Texture2D* texture = findAngleTexture(name->getValue());
        if (!texture) {
            logWarning(L"Animation \"" + getName() + L"\": no texture \"" + name->getValue() +
                       L"\" for an angle");
            continue;
        }
        RECT full;
        texture->getRect(full);
        const XMLNode* params = frames->findChild(L"FRAME_PARAMS");
        if (!params) {
            entry->m_frames.emplace_back(texture, full);
            continue;
        }
        const CellParams p = readCellParams(*params, getName());
        cutCells(texture, p, p.hasRectStart ? rectStartOver(p.rectStart, full) : full, entry->m_frames);
    }
    if (!entry->m_frames.empty()) {
        // Each ANGLE with frames overwrites the desired size, so the last one read decides it
        // unless DESIRED_SIZE is given.
        const RECT& r = entry->m_frames.front().m_rect;
        m_desiredSize = D3DXVECTOR2(float(r.right - r.left), float(r.bottom - r.top));
    }
    m_entries.push_back(std::move(entry));
}

void Texture2DAnimation360::readLoadParams(XMLNode& node) {
    std::wstring pattern;
    float startAngle = 0.0f, incAngle = 10.0f;
    uint32_t angles = 36, files = 10;
    if (const XMLAttribute* a = node.findAttribute(L"FILE"))
        pattern = a->getValue();
    if (const XMLAttribute* a = node.findAttribute(L"START_ANGLE"))
        startAngle = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"INC_ANGLE"))
        incAngle = a->asFloat();
    if (const XMLAttribute* a = node.findAttribute(L"ANZ_ANGLES"))
        angles = uint32_t(a->asLong());
    if (const XMLAttribute* a = node.findAttribute(L"ANZ_FRAMES"))
        files = uint32_t(a->asLong());
    const XMLAttribute* canSuspend = node.findAttribute(L"CAN_SUSPEND");
    const XMLAttribute* autoSuspend = node.findAttribute(L"AUTO_SUSPEND");
    bool autoOn = true;
    uint32_t autoTime = 5000;
    if (autoSuspend) {
        const std::vector<std::wstring> words = splitAnimationWords(autoSuspend->getValue());
        if (!words.empty())
            autoOn = XMLProperty(words[0]).asBool();
        if (words.size() > 1)
            autoTime = uint32_t(XMLProperty(words[1]).asLong());
    }
    const XMLNode* params = node.findChild(L"FRAME_PARAMS");
    CellParams cells;
    if (params)
        cells = readCellParams(*params, getName());
    // The product is 64-bit because 65536 angles times 65536 files would wrap to 0 in 32 bits and
    // pass the check.
    if (uint64_t(angles) * files > kMaxFileLoads) {
        logWarning(L"Animation \"" + getName() + L"\": LOAD_PARAMS asks for " +
                   std::to_wstring(uint64_t(angles) * files) + L" files; only the first " +
                   std::to_wstring(kMaxFileLoads) + L" are tried");
    }
    uint64_t tried = 0;
    for (uint32_t a = 0; a < angles && tried < kMaxFileLoads; ++a) {
        auto entry = std::make_unique<AngleFrames>();
        entry->m_angle = float(a) * incAngle + startAngle;
        const int32_t wholeAngle = truncateToInt32(entry->m_angle);
        for (uint32_t f = 0; f < files && tried < kMaxFileLoads; ++f, ++tried) {
            // The pattern comes from data: our formatter never lets it read or write memory.
            const std::wstring fileName = crt::format(pattern, wholeAngle, int32_t(f));
            if (fileName.size() > kMaxFileName) {
                logWarning(L"Animation \"" + getName() + L"\": file name from LOAD_PARAMS too long, skipped");
                continue;
            }
            auto* texture = new Texture2D();
            if (!texture->loadFromFile(fileName, TextureSizeLimits(0, 0xFFFFFFFFu, true, true),
                                       Texture2DParams())) {
                texture->release();
                continue;
            }
            if (canSuspend)
                texture->setCanSuspend(canSuspend->asBool());
            if (autoSuspend)
                texture->setAutoSuspend(autoOn, autoTime);
            RECT full;
            texture->getRect(full);
            // Without RECT_START the whole image is repeated ANZ_FRAMES times: a count of 3 gives
            // three equal frames, which hold the picture for three frame steps.
            if (!params || !cells.hasRectStart) {
                const int32_t count = params ? cells.count : 1;
                for (int32_t k = 0; k < count; ++k)
                    entry->m_frames.emplace_back(texture, full);
            } else {
                // Sides missing from RECT_START are 0 here, whereas readAngle falls back to the
                // texture's edges.
                cutCells(texture, cells, rectStartOver(cells.rectStart, RECT{0, 0, 0, 0}), entry->m_frames);
            }
            texture->release(); // the frames hold it now
        }
        // An angle for which no image yielded a frame is dropped, so a request for it goes to the
        // nearest stored one.
        if (!entry->m_frames.empty())
            m_entries.push_back(std::move(entry));
    }
}

// Brings the angle into one turn, so -30 becomes 330 and 725 becomes 5, then searches all entries.
// Entry angles are compared as stored, without this step: with entries at 0 and 300, an angle of
// 350 selects 300 at distance 50.
void Texture2DAnimation360::setAngle(const float& angle) {
    double a = angle;
    if (a < 0.0) {
        a = std::fmod(a, 360.0);
        if (a < 0.0)
            a += 360.0;
    }
    m_angle = float(std::fmod(a, 360.0));
    m_selected = nullptr;
    float best = std::numeric_limits<float>::max();
    for (const auto& entry : m_entries) {
        const float distance = std::fabs(entry->m_angle - m_angle);
        if (distance < best) {
            m_selected = entry.get();
            best = distance;
        }
    }
    // The list is copied while m_position stays, so playback goes on from the same position at the
    // new angle. With no entries, m_frames is left as it was.
    if (m_selected)
        m_frames = m_selected->m_frames;
}

} // namespace Ostrel
