#pragma once
// A sound service on an engine that mixes on request, with banks written to
// a scratch folder below the working directory.

#include "../platform/AudioTestUtil.h"

#include "core/data/XMLNode.h"
#include "engine/sound/SoundBanks.h"
#include "engine/sound/SoundCue.h"
#include "engine/sound/SoundInterface.h"
#include "engine/sound/SoundVariables.h"
#include "platform/win32/FileSystem.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace soundtest {

// The test banks in a folder of the working directory (data names are
// relative), removed afterwards.
class ScratchFolder : public testsupport::ScratchFolder {
public:
    ScratchFolder() : testsupport::ScratchFolder("soundtest") {
        write("test.xwb", audiotest::testWaveBank());
        write("test.xsb", audiotest::bytesOf(audiotest::kBank));
    }
    // The data name of a file in the folder.
    std::wstring dataName(const std::string& file) const { return name(file); }
};

inline std::unique_ptr<Ostrel::XMLNode> parse(const std::wstring& text) {
    auto node = std::make_unique<Ostrel::XMLNode>();
    EXPECT_TRUE(node->load(text, 1));
    return node;
}

// The usual definition: one wave bank, one sound bank (default), the volume
// variables and muting of SoundVolume.
inline std::wstring definition(const ScratchFolder& dir, const std::wstring& extra = L"") {
    return L"<SOUNDS DEFAULT_SOUNDBANK=\"Bank\">"
           L"<WAVE_BANK NAME=\"Waves\"><FILE FILENAME=\"" +
           dir.dataName("test.xwb") +
           L"\"/></WAVE_BANK>"
           L"<SOUND_BANK NAME=\"Bank\" UPDATE_TICKS=\"0\"><FILE FILENAME=\"" +
           dir.dataName("test.xsb") +
           L"\"/></SOUND_BANK>"
           L"<GLOBAL_VARIABLE NAME=\"Sound\" VAR_NAME=\"SoundVolume\"/>"
           L"<GLOBAL_VARIABLE NAME=\"Music\" VAR_NAME=\"MusicVolume\" VAR_VALUE=\"80\"/>"
           L"<VOLUME_OFF_VARIABLE NAME=\"Sound\" VOLUME_OFF=\"10\"/>" +
           extra + L"</SOUNDS>";
}

struct Service {
    Ostrel::SoundInterface sound;
    std::vector<uint8_t> settings = audiotest::bytesOf(audiotest::kSettings);
    XACT_RUNTIME_PARAMETERS runtime;

    explicit Service(bool init3D = false) {
        runtime.pGlobalSettingsBuffer = settings.data();
        runtime.globalSettingsBufferSize = DWORD(settings.size());
        runtime.pRendererID = XACT_RENDERER_NONE;
        EXPECT_TRUE(sound.start(0, runtime, init3D));
    }
    std::vector<float> render(size_t frames) {
        std::vector<float> out(frames * 2);
        EXPECT_EQ(sound.getEngine()->Render(out.data(), uint32_t(frames)), S_OK);
        return out;
    }
    Ostrel::Soundbank* bank() { return sound.findSoundbank(L"Bank"); }
};

// Counts a cue's signals.
struct CueWatcher : sigslot::has_slots {
    int stopped = 0, paused = 0, resumed = 0, destroyed = 0;
    void watch(Ostrel::PlayingSoundCue* cue) {
        cue->sigStopped.connect(this, &CueWatcher::onStopped);
        cue->sigPaused.connect(this, &CueWatcher::onPaused);
        cue->sigResumed.connect(this, &CueWatcher::onResumed);
        cue->sigDestroyed.connect(this, &CueWatcher::onDestroyed);
    }
    void onStopped(Ostrel::PlayingSoundCue&) { ++stopped; }
    void onPaused(Ostrel::PlayingSoundCue&) { ++paused; }
    void onResumed(Ostrel::PlayingSoundCue&) { ++resumed; }
    void onDestroyed(Ostrel::NamedObject*) { ++destroyed; }
};

} // namespace soundtest
