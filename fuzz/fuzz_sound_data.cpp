// fuzz-link: ostrel_audio
// The sound engine's file readers: settings, sound banks, wave banks and the
// waves inside them (WAV and Ogg Vorbis). Each reader refuses what is not its
// own, so every input goes through all of them.
#include "platform/audio/SoundData.h"
#include "platform/audio/XACT.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xact::setLogHandler([](bool, const char*) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace xact::data;
    std::string error;
    Settings settings;
    parseSettings(data, size, settings, error);
    SoundBankDef bank;
    parseSoundBank(data, size, bank, error);
    Wave wave;
    decodeWave(data, size, wave, error);
    WaveBankDef waves;
    if (parseWaveBank(data, size, waves, error)) {
        for (const auto& e : waves.entries)
            decodeWave(data + e.offset, e.size, wave, error);
    }
    return 0;
}
