// soundgen: writes the game's synthesised sounds.
//   soundgen DATA_DIR                DATA_DIR/Sounds/default.xwb, the default wave bank,
//                                    and DATA_DIR/Sounds/music.xwb, the music
//   soundgen --bank OUT.xwb          the same bank to another file
//   soundgen --wave NAME OUT.wav|ogg one sound as a file (for listening, fixtures)
#include "Music.h"
#include "OggWriter.h"
#include "Synth.h"

#include "platform/audio/SoundData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Writes beside the target and then renames, so a failure while opening or writing the temporary
// file leaves an existing target untouched.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = path + ".tmp";
    {
        // The inner block closes the stream before the rename, which flushes what is still
        // buffered.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f)
            return false;
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!f)
            return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// The format is a parameter of its own because a bank follows the sound's flag, while --wave
// follows the extension of the output file.
bool encode(const soundgen::Sound& s, bool ogg, std::vector<uint8_t>& out) {
    if (ogg)
        return soundgen::encodeOgg(s.wave, out);
    out = xact::data::encodeWav(s.wave);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: soundgen DATA_DIR | --bank OUT.xwb | --wave NAME OUT.wav|OUT.ogg\n");
    return 2;
}

// Encodes every sound before touching the file, so one that fails to encode leaves an older bank
// in place. The result is used directly as the exit code.
int writeBank(const std::vector<soundgen::Sound>& sounds, const std::string& path, const char* bankName) {
    std::vector<xact::data::NamedWaveData> waves;
    for (const auto& s : sounds) {
        xact::data::NamedWaveData w{s.name, {}};
        if (!encode(s, s.ogg, w.bytes)) {
            std::fprintf(stderr, "soundgen: could not encode %s\n", s.name.c_str());
            return 1;
        }
        waves.push_back(std::move(w));
    }
    if (!writeFile(path, xact::data::writeWaveBank(bankName, waves))) {
        std::fprintf(stderr, "soundgen: could not write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return usage();
    const std::string mode = argv[1];
    const auto sounds = soundgen::makeAllSounds();
    // The rfind call tests for a leading "--", so a lone "--bank" ends in the usage text instead
    // of becoming a folder name.
    if (argc == 2 && mode.rfind("--", 0) != 0) {
        std::error_code ec;
        const auto dir = std::filesystem::path(mode) / "Sounds";
        // The error code is not looked at: if the folder is missing, writing the bank fails and
        // reports it.
        std::filesystem::create_directories(dir, ec);
        if (const int failed = writeBank(sounds, (dir / "default.xwb").string(), "Wavebank_Default"))
            return failed;
        return writeBank(soundgen::makeMusic(), (dir / "music.xwb").string(), "Wavebank_Music");
    }
    if (mode == "--bank" && argc == 3)
        return writeBank(sounds, argv[2], "Wavebank_Default");
    if (mode == "--wave" && argc == 4) {
        const std::string out = argv[3];
        // The comparison is case-sensitive and needs a name before the extension: "a.ogg" gives
        // Ogg Vorbis, while ".ogg" or "a.OGG" gives WAV.
        const bool ogg = out.size() > 4 && out.compare(out.size() - 4, 4, ".ogg") == 0;
        // Only the short sounds are searched; the music pieces are not in this list.
        for (const auto& s : sounds) {
            if (s.name != argv[2])
                continue;
            std::vector<uint8_t> bytes;
            if (!encode(s, ogg, bytes) || !writeFile(out, bytes)) {
                std::fprintf(stderr, "soundgen: could not write %s\n", out.c_str());
                return 1;
            }
            return 0;
        }
        std::fprintf(stderr, "soundgen: no sound named %s\n", argv[2]);
        return 1;
    }
    return usage();
}
