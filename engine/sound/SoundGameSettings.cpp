/*
 * Switches positional sound off in the start parameters and loads the settings file into a buffer
 * whose ownership passes to the sound engine.
 */
#include "engine/sound/SoundGameSettings.h"

#include "core/files/File.h"
#include "core/Logger.h"
#include "engine/EngineParams.h"

#include <cstring>

namespace Ostrel {

bool prepareGameSound(EngineParams& params, const std::wstring& settingsFile) {
    SoundInitParams& sound = params.m_sound;
    // Cleared before the file is tried, so it holds on the fallback path too.
    sound.init3D = false;
    File file(L"SoundSettings");
    std::vector<uint8_t> bytes;
    if (!file.open(settingsFile, GOBManager::instance()->findOrder(L"DEFAULT")) || !file.readBytes(bytes) ||
        bytes.empty()) {
        logWarning(L"The sound settings \"" + settingsFile +
                   L"\" cannot be read; the built-in settings are used.");
        return true;
    }
    // With XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA the engine frees the buffer through CoTaskMemFree,
    // so it must come from CoTaskMemAlloc and not from new or the vector.
    void* buffer = CoTaskMemAlloc(bytes.size());
    std::memcpy(buffer, bytes.data(), bytes.size());
    XACT_RUNTIME_PARAMETERS& runtime = sound.runtimeParameters;
    // A copy handed over before and not yet taken by the engine is replaced.
    if (runtime.pGlobalSettingsBuffer && (runtime.globalSettingsFlags & XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA))
        CoTaskMemFree(runtime.pGlobalSettingsBuffer);
    runtime.pGlobalSettingsBuffer = buffer;
    runtime.globalSettingsBufferSize = static_cast<DWORD>(bytes.size());
    runtime.globalSettingsFlags = XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA;
    return true;
}

} // namespace Ostrel
