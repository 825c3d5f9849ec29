#pragma once
// What the game's settings hook does for sound before the sound engine
// starts: positional sound off (so no 3D set-up), and the game's sound
// settings file handed to the engine.

#include <string>

namespace Ostrel {

class EngineParams;

// The game's sound settings file.
inline constexpr const wchar_t* kGameSoundSettingsFile = L"data\\Sounds\\solitaire.xgs";

// Turns 3D sound off and, when the settings file can be read through the
// search order "DEFAULT", gives the engine a copy of it (the engine frees
// it). A missing file is logged; the engine then starts with its built-in
// settings. Always true.
bool prepareGameSound(EngineParams& params, const std::wstring& settingsFile = kGameSoundSettingsFile);

} // namespace Ostrel
