/*
 * Carries the player's settings between the configuration node and the running game, and lays out
 * and draws nine-cell frames. The engine's hooks run the base class first and then hand over to
 * load(), save(), initAudio() or loadFrameRects(). Volumes from the file and from the setters are
 * brought into 0..100 and stored before applyVolumes() passes them on. The language is only stored
 * by load(); applyLanguage() has to follow once the texts are read. Frames need loadFrameRects()
 * to have found the sheet, after which drawFrame() draws the geometry that layoutFrame() computes.
 */
#include "game/MyGlobals.h"

#include "core/Logger.h"
#include "core/text/LanguageManager.h"
#include "engine/EngineParams.h"
#include "engine/sound/SoundGameSettings.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "game/MediaPlayer.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/BaseSprite.h"
#include "graphics2d/Texture.h"
#include "graphics2d/TextureManager.h"
#include "gui/GUISprite.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace Solitaire {

namespace {

const wchar_t* const kSection = L"API_PARAMS";
const wchar_t* const kVolume = L"VOLUME";
const wchar_t* const kSoundVolume = L"SOUNDVOLUME";
const wchar_t* const kMusicVolume = L"MUSICVOLUME";
const wchar_t* const kCursor = L"MOUSE_CURSOR";
const wchar_t* const kStyleSelection = L"SOLITAIRE";
const wchar_t* const kLanguage = L"LANGUAGE";

// A language code as the text files name languages: one to eight letters A to Z.
bool isLanguageCode(const std::wstring& code) {
    if (code.empty() || code.size() > 8)
        return false;
    // Only capitals pass: a lower-case "de" is refused, not converted.
    for (const wchar_t c : code)
        if (c < L'A' || c > L'Z')
            return false;
    return true;
}

// The whole text as a number (blanks around it allowed), or nothing.
template <typename T>
std::optional<T> parseWhole(const std::wstring& text) {
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return std::nullopt;
    const size_t last = text.find_last_not_of(L" \t\r\n");
    std::string narrow;
    for (size_t i = first; i <= last; ++i) {
        // Narrowing keeps only the low byte, so without this test the letter U+0131 would pass as
        // the digit 1 (0x31).
        if (text[i] > 0x7F)
            return std::nullopt;
        narrow.push_back(static_cast<char>(text[i]));
    }
    // std::from_chars does not accept a leading plus sign, so one is dropped first and "+50" reads
    // as 50.
    if (!narrow.empty() && narrow[0] == '+')
        narrow.erase(0, 1);
    T value{};
    const char* end = narrow.data() + narrow.size();
    const auto r = std::from_chars(narrow.data(), end, value);
    // Requiring the parse to reach the end refuses partly numeric text: "50%" stops at the percent
    // sign and gives nothing. A number too large for T reports an error and gives nothing either.
    if (r.ec != std::errc() || r.ptr != end)
        return std::nullopt;
    return value;
}

std::wstring describe(const Ostrel::XMLAttribute& attribute) {
    return std::wstring(L"\"") + kSection + L"\": " + attribute.getName() + L"=\"" + attribute.getValue() + L"\"";
}

// A volume of the section: the value when it is a number in 0..100,
// otherwise the default with a log line.
float readVolume(const Ostrel::XMLAttribute& attribute, float fallback) {
    const std::optional<float> value = parseWhole<float>(attribute.getValue());
    // std::from_chars reads "nan" and "inf" as valid floats. NaN would also slip through the range
    // test below, because both of its comparisons are false.
    if (!value || !std::isfinite(*value)) {
        Ostrel::logWarning(L"The configuration holds a broken volume " + describe(attribute) +
                           L"; the default is used.");
        return fallback;
    }
    if (*value < 0.0f || *value > 100.0f) {
        Ostrel::logWarning(L"The configuration holds a volume outside 0..100 " + describe(attribute) +
                           L"; the default is used.");
        return fallback;
    }
    return *value;
}

// NaN needs its own branch since std::clamp would return it unchanged. So 130 becomes 100, -5
// becomes 0 and NaN becomes 0.
float clampVolume(float volume) {
    if (std::isnan(volume))
        return 0.0f;
    return std::clamp(volume, 0.0f, 100.0f);
}

} // namespace

bool MyGlobals::readUserParams(Ostrel::XMLNode& node) {
    Ostrel::UserGlobals::readUserParams(node);
    load(node);
    return true;
}

bool MyGlobals::writeUserParams(Ostrel::XMLNode& node) {
    Ostrel::UserGlobals::writeUserParams(node);
    save(node);
    return true;
}

bool MyGlobals::preInit(Ostrel::EngineParams& params) {
    Ostrel::UserGlobals::preInit(params);
    initAudio(params);
    return true;
}

bool MyGlobals::postInit(Ostrel::EngineParams& params) {
    Ostrel::UserGlobals::postInit(params);
    loadFrameRects(params);
    return true;
}

void MyGlobals::load(const Ostrel::XMLNode& section) {
    // The volumes are applied only when the section has this element; without it the stored values
    // stay and nothing is passed on here.
    if (const Ostrel::XMLNode* volume = section.findChild(kVolume)) {
        if (const Ostrel::XMLAttribute* sound = volume->findAttribute(kSoundVolume))
            m_soundVolume = readVolume(*sound, kDefaultSoundVolume);
        if (const Ostrel::XMLAttribute* music = volume->findAttribute(kMusicVolume))
            m_musicVolume = readVolume(*music, kDefaultMusicVolume);
        applyVolumes();
    }
    if (const Ostrel::XMLAttribute* cursor = section.findAttribute(kCursor)) {
        // Parsed as a whole integer, so "2.5" is refused along with text; of the numbers, 0 to 3
        // are accepted and "4" already gives the default.
        const std::optional<int32_t> value = parseWhole<int32_t>(cursor->getValue());
        if (value && *value >= 0 && *value < kCursorCount) {
            m_cursor = *value;
        } else {
            Ostrel::logWarning(L"The configuration holds an unknown mouse cursor " + describe(*cursor) +
                               L"; the default is used.");
            m_cursor = kDefaultCursor;
        }
    }
    if (const Ostrel::XMLNode* selection = section.findChild(kStyleSelection)) {
        m_styleSelection.clear();
        m_styleSelection = *selection;
    }
    if (const Ostrel::XMLAttribute* language = section.findAttribute(kLanguage)) {
        if (isLanguageCode(language->getValue())) {
            m_language = language->getValue();
        } else {
            Ostrel::logWarning(L"The configuration holds a broken language code " + describe(*language) +
                               L"; the texts' own language is used.");
            m_language.clear();
        }
    }
}

void MyGlobals::applyLanguage(Ostrel::LanguageManager& texts) const {
    // Nothing to do without a choice or when the choice is already current; this also spares the
    // texts a needless load.
    if (m_language.empty() || texts.getCurrentCode() == m_language)
        return;
    // Read as a text file that adds no text and names its default language:
    // the language becomes current only when the texts have it.
    Ostrel::XMLNode choice(L"TEXTE");
    choice.addAttribute(new Ostrel::XMLAttribute(L"DEF_LANGUAGE", m_language));
    texts.load(choice);
    // The request can be turned down without an error, so comparing the current code again is how
    // a missing language is noticed.
    if (texts.getCurrentCode() != m_language)
        Ostrel::logWarning(L"The configuration asks for the language \"" + m_language +
                           L"\", which the texts do not have; \"" + texts.getCurrentCode() + L"\" is used.");
}

void MyGlobals::save(Ostrel::XMLNode& section) const {
    Ostrel::XMLNode* volume = section.addChild(new Ostrel::XMLNode(kVolume));
    volume->addAttribute(new Ostrel::XMLAttribute(kSoundVolume, m_soundVolume));
    volume->addAttribute(new Ostrel::XMLAttribute(kMusicVolume, m_musicVolume));
    section.addAttribute(new Ostrel::XMLAttribute(kCursor, m_cursor));
    // An empty code is left out, so the next start finds no attribute and keeps its initial empty
    // value, meaning the texts' own default.
    if (!m_language.empty())
        section.addAttribute(new Ostrel::XMLAttribute(kLanguage, m_language));
    // The element is a copy of the stored selection and may carry another name. It is renamed
    // because load() finds it by this name alone.
    Ostrel::XMLNode* selection = section.addChild(new Ostrel::XMLNode(m_styleSelection));
    selection->setName(kStyleSelection);
}

bool MyGlobals::initAudio(Ostrel::EngineParams& params) {
    return Ostrel::prepareGameSound(params);
}

void MyGlobals::setSoundVolume(const float& volume) {
    m_soundVolume = clampVolume(volume);
    applyVolumes();
}

void MyGlobals::setMusicVolume(const float& volume) {
    m_musicVolume = clampVolume(volume);
    applyVolumes();
}

// The sound variables receive the plain 0..100 values, while the file player gets its level
// converted to hundredths of a decibel. The player is a raw pointer owned elsewhere, so its owner
// must reset it through setMusicPlayer() before destroying the player.
void MyGlobals::applyVolumes() {
    Ostrel::SoundInterface* sound = Ostrel::SoundInterface::getInstance();
    if (Ostrel::GlobalSoundVariable* music = sound->findGlobalVariable(L"MusicVolume"))
        music->setValue(m_musicVolume);
    if (Ostrel::GlobalSoundVariable* effects = sound->findGlobalVariable(L"SoundVolume"))
        effects->setValue(m_soundVolume);
    if (m_musicPlayer)
        m_musicPlayer->setVolume(musicPlayerVolume(m_musicVolume));
}

// The level is the tenth root of the volume's share, stretched over 10000 steps and truncated
// towards zero. A volume of 50 gives 0.5^0.1 = 0.93303, then 9330.3 - 10000 = -669.7, so -669; a
// volume of 1 gives -3690 and 100 gives 0.
int32_t MyGlobals::musicPlayerVolume(float musicVolume) {
    // Written as a negated comparison so that NaN also ends up silent.
    if (!(musicVolume > 0.0f))
        return -10000;
    const double share = std::min(static_cast<double>(musicVolume), 100.0) / 100.0;
    const double level = std::trunc(std::pow(share, 0.1) * 10000.0 - 10000.0);
    return static_cast<int32_t>(std::clamp(level, -10000.0, 0.0));
}

namespace {

// Cells are numbered row by row: index 5 is column 2, row 1, which gives the rectangle 60, 30, 90,
// 60.
RECT baseCell(int index) {
    const LONG left = (index % 3) * MyGlobals::kFrameCell, top = (index / 3) * MyGlobals::kFrameCell;
    return RECT{left, top, left + MyGlobals::kFrameCell, top + MyGlobals::kFrameCell};
}

RECT moved(const RECT& r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

} // namespace

bool MyGlobals::loadFrameRects(Ostrel::EngineParams&) {
    // Cleared first, so that an early return leaves no texture pointer from a previous load. The
    // cell rectangles below are set even without a display device.
    m_frameTexture = nullptr;
    for (int i = 0; i < 9; ++i)
        m_baseCells[size_t(i)] = m_cells[size_t(i)] = baseCell(i);
    Ostrel::D3DInterface* d3d = Ostrel::D3DInterface::getInstance();
    Ostrel::TextureManager* textures = d3d ? d3d->getTextureManager() : nullptr;
    if (!textures)
        return true;
    Ostrel::XMLNode file;
    if (file.load(L"Data\\Menu\\rects.tex"))
        textures->load(file, Ostrel::TextureSizeLimits(1, 0xFFFFFFFFu, true, true));
    // The lookup does not depend on the file having loaded: a texture of this name that the
    // manager already holds is used as well. A missing one is only logged, and the start-up goes
    // on.
    m_frameTexture = textures->getTexture2D(L"RECTS");
    if (!m_frameTexture)
        Ostrel::logWarning(L"The frame texture \"RECTS\" is missing; framed labels are drawn without their frames.");
    return true;
}

std::array<MyGlobals::FrameLayer, 3> MyGlobals::layoutFrame(const RECT& target, int32_t border, D3DCOLOR c1,
                                                           D3DCOLOR c2, D3DCOLOR c3, int32_t row, int32_t k1,
                                                           int32_t k2, int32_t k3) {
    const LONG l = std::min(target.left, target.right), r = std::max(target.left, target.right);
    const LONG t = std::min(target.top, target.bottom), b = std::max(target.top, target.bottom);
    const LONG halfW = (r - l) / 2, halfH = (b - t) / 2;
    // The corners must not overlap. For a target of 100 x 20 and a border of 15 the halves are 50
    // and 10, so the border becomes 10 and the middle row has no height left.
    LONG e = std::max<LONG>(border, 0);
    if (e >= halfW || e >= halfH)
        e = std::min(halfW, halfH);
    // Corners keep the border's size in both directions, edges stretch along one axis and the
    // centre takes the rest. The order must match baseCell(), since source and destination are
    // paired by index.
    const std::array<RECT, 9> destinations = {
        RECT{l, t, l + e, t + e},         RECT{l + e, t, r - e, t + e},     RECT{r - e, t, r, t + e},
        RECT{l, t + e, l + e, b - e},     RECT{l + e, t + e, r - e, b - e}, RECT{r - e, t + e, r, b - e},
        RECT{l, b - e, l + e, b},         RECT{l + e, b - e, r - e, b},     RECT{r - e, b - e, r, b}};
    const struct {
        D3DCOLOR colour;
        int32_t column;
    } layers[3] = {{c1, k1}, {c3, k3 + 3}, {c2, k2 + 6}};
    std::array<FrameLayer, 3> out{};
    for (size_t layer = 0; layer < 3; ++layer) {
        out[layer].colour = layers[layer].colour;
        // Sources are the cells of block 0 shifted by whole grid steps. With k3 = 1 and row = 1
        // the second layer uses column 4, so its centre cell 30, 30, 60, 60 moves to 430, 130,
        // 460, 160.
        for (int i = 0; i < 9; ++i)
            out[layer].cells[size_t(i)] = {moved(baseCell(i), LONG(kFrameGrid) * layers[layer].column,
                                                 LONG(kFrameGrid) * row),
                                           destinations[size_t(i)]};
    }
    return out;
}

void MyGlobals::drawFrame(const RECT& target, int32_t border, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3, int32_t row,
                          int32_t k1, int32_t k2, int32_t k3) {
    Ostrel::BaseSprite* sprite = Ostrel::guiSpriteRenderer();
    if (!m_frameTexture || !sprite)
        return;
    for (const FrameLayer& layer : layoutFrame(target, border, c1, c2, c3, row, k1, k2, k3)) {
        // The cells are stored before the transparency test, so after a call m_cells holds the
        // last layer's sources even if that layer was skipped.
        for (size_t i = 0; i < 9; ++i)
            m_cells[i] = layer.cells[i].source;
        // A transparent layer would draw nothing visible.
        if ((layer.colour >> 24) == 0)
            continue;
        for (size_t i = 0; i < 9; ++i) {
            const RECT& d = layer.cells[i].destination;
            // Cells without area are passed over; a border of 0 leaves only the centre to draw,
            // and a border cut to half the height empties the middle row when the height is even.
            if (d.right <= d.left || d.bottom <= d.top)
                continue;
            const FRECT destination(float(d.left), float(d.top), float(d.right), float(d.bottom));
            sprite->DrawTiledInRect(m_frameTexture, &m_cells[i], &destination, Ostrel::SDP_SCALE,
                                    Ostrel::SDP_SCALE, layer.colour);
        }
    }
}

} // namespace Solitaire
