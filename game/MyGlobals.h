#pragma once
// The game's settings object, hooked into the engine: it reads and writes the
// game's "API_PARAMS" section of the configuration file (volumes, mouse
// cursor, the player's style selection), hands the sound engine its settings
// before the sound starts, applies the volumes, and draws the nine-cell
// frames behind labels from the frame sheet "RECTS".

#include "core/data/XMLNode.h"
#include "engine/UserGlobals.h"
#include "platform/d3d9/d3d9types.h"
#include "platform/win32/Win32Types.h"

#include <array>
#include <cstdint>
#include <string>

namespace Ostrel {
class LanguageManager;
class Texture2D;
}

namespace Solitaire {

class MediaPlayer;

class MyGlobals : public Ostrel::UserGlobals {
public:
    static constexpr float kDefaultMusicVolume = 50.0f;
    static constexpr float kDefaultSoundVolume = 75.0f;
    static constexpr int32_t kDefaultCursor = 0;
    // Cursor choices: 0 to 2 the game's own cursors, 3 the system arrow.
    static constexpr int32_t kCursorCount = 4;

    MyGlobals() = default;
    ~MyGlobals() override = default;

    bool readUserParams(Ostrel::XMLNode& node) override;
    bool writeUserParams(Ostrel::XMLNode& node) override;
    bool preInit(Ostrel::EngineParams& params) override;
    bool postInit(Ostrel::EngineParams& params) override;

    // Reads the section: every item is optional and a missing one keeps the
    // current value; a broken or out-of-range one is logged and gives the
    // default.
    void load(const Ostrel::XMLNode& section);
    // Appends the settings to the (empty) section node.
    void save(Ostrel::XMLNode& section) const;
    // Before the sound engine starts: no positional sound, and the game's
    // sound settings file handed over.
    bool initAudio(Ostrel::EngineParams& params);

    float getSoundVolume() const { return m_soundVolume; }
    float getMusicVolume() const { return m_musicVolume; }
    // Clamped to 0..100, then applied.
    void setSoundVolume(const float& volume);
    void setMusicVolume(const float& volume);
    int32_t getCursor() const { return m_cursor; }
    void setCursor(const int32_t& cursor) { m_cursor = cursor; }
    // The language of the texts ("DE", "EN"; "LANGUAGE" in the section);
    // empty: the texts' own default.
    const std::wstring& getLanguage() const { return m_language; }
    void setLanguage(const std::wstring& code) { m_language = code; }
    // Makes the chosen language current once the texts are read; a language
    // the texts lack is logged and the current one kept.
    void applyLanguage(Ostrel::LanguageManager& texts) const;
    uint32_t getGodCount() const { return m_godCount; }
    void setGodCount(uint32_t count) { m_godCount = count; }

    // The player's style selection (card set, style, game style,
    // background), kept as the "SOLITAIRE" element of the section.
    Ostrel::XMLNode& getStyleSelection() { return m_styleSelection; }
    const Ostrel::XMLNode& getStyleSelection() const { return m_styleSelection; }

    // Hands the volumes to the sound engine's variables "MusicVolume" and
    // "SoundVolume" (each only when the sound data defines it), and the music
    // volume to the music file player.
    void applyVolumes();

    // The music file player while a music file plays (owned by the game's music).
    MediaPlayer* getMusicPlayer() const { return m_musicPlayer; }
    void setMusicPlayer(MediaPlayer* player) { m_musicPlayer = player; }

    // The music file player's volume for a music volume of 0..100, in
    // hundredths of a decibel (-10000 silent .. 0 full): a gentle curve so
    // that the slider's upper half still sounds loud.
    static int32_t musicPlayerVolume(float musicVolume);

    // The frame sheet: 90 x 90 blocks of 3 x 3 cells of 30 x 30 pixels on a
    // 100-pixel grid.
    static constexpr int32_t kFrameCell = 30;
    static constexpr int32_t kFrameGrid = 100;

    // Loads "Data\Menu\rects.tex" and takes its texture "RECTS" as the frame
    // texture (none when the file or the texture is missing); sets the nine
    // base cells.
    bool loadFrameRects(Ostrel::EngineParams& params);
    Ostrel::Texture2D* getFrameTexture() const { return m_frameTexture; }

    // One cell of a frame: where it comes from in the sheet, where it goes.
    struct FrameCell {
        RECT source;
        RECT destination;
    };
    // One tinted layer: nine cells in the order top-left, top, top-right,
    // left, centre, right, bottom-left, bottom, bottom-right.
    struct FrameLayer {
        D3DCOLOR colour;
        std::array<FrameCell, 9> cells;
    };
    // The three layers of a frame in drawing order: c1 from column block k1,
    // c3 from block k3 + 3, c2 from block k2 + 6, all in row block `row`. The
    // rectangle is normalised; a border wider than half the rectangle is cut
    // to the smaller half, a negative one counts as 0.
    static std::array<FrameLayer, 3> layoutFrame(const RECT& target, int32_t border, D3DCOLOR c1, D3DCOLOR c2,
                                                 D3DCOLOR c3, int32_t row, int32_t k1, int32_t k2, int32_t k3);
    // Draws the frame into the GUI's current sprite batch with the frame
    // texture, each cell scaled into its destination and tinted with its
    // layer's colour; nothing without a texture or a batch.
    void drawFrame(const RECT& target, int32_t border, D3DCOLOR c1, D3DCOLOR c2, D3DCOLOR c3, int32_t row,
                   int32_t k1, int32_t k2, int32_t k3) override;

private:
    Ostrel::XMLNode m_styleSelection;
    float m_musicVolume = kDefaultMusicVolume;
    float m_soundVolume = kDefaultSoundVolume;
    int32_t m_cursor = kDefaultCursor;
    std::wstring m_language;
    uint32_t m_godCount = 3;
    MediaPlayer* m_musicPlayer = nullptr;
    Ostrel::Texture2D* m_frameTexture = nullptr;
    // The cells of block 0 and those of the block in use.
    std::array<RECT, 9> m_baseCells{};
    std::array<RECT, 9> m_cells{};
};

} // namespace Solitaire
