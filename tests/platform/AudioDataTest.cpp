// The sound engine's file formats, and how the engine takes broken files.
#include "AudioTestUtil.h"

#include <cstring>
#include <fstream>
#include <iterator>

using namespace audiotest;
using namespace xact::data;

namespace {

// Overwrites four bytes in place, lowest byte first, whatever the byte order of the machine. The
// vector must already reach to at + 4; nothing is appended.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

} // namespace

// Halfway between two points the value is halfway too: 25 gives 0.4 between 0 and 0.8, and 75
// gives 0.9 between 0.8 and 1. Outside the points the nearest end holds, and a curve without
// points gives 1, not 0.
TEST(AudioData, CurveIsLinearBetweenPointsAndHoldsItsEnds) {
    Curve c;
    c.points = {{0, 0}, {50, 0.8f}, {100, 1}};
    const std::pair<float, float> cases[] = {{-10, 0},   {0, 0},   {25, 0.4f}, {50, 0.8f},
                                             {75, 0.9f}, {100, 1}, {500, 1}};
    for (const auto& [x, y] : cases)
        EXPECT_NEAR(c.evaluate(x), y, 1e-6f) << x;
    EXPECT_EQ(Curve{}.evaluate(3), 1.0f);
}

TEST(AudioData, SettingsMergeIntoTheBuiltIns) {
    Settings s;
    std::string error;
    // The extra category comes after the common settings, so it meets a list that already has a
    // Music entry if the merge works in order.
    const auto text = bytesOf(std::string(kSettings) + "category Music volume=0.5\n# a comment\n");
    ASSERT_TRUE(parseSettings(text.data(), text.size(), s, error)) << error;
    auto find = [](auto& list, const char* n) {
        for (auto& x : list)
            if (x.name == n)
                return &x;
        // Both returns of the lambda must have the same type, so the null pointer is cast to a
        // pointer to the list's element.
        return static_cast<std::remove_reference_t<decltype(list[0])>*>(nullptr);
    };
    ASSERT_TRUE(find(s.globals, "SpeedOfSound"));
    ASSERT_TRUE(find(s.globals, "SoundVolume"));
    EXPECT_EQ(find(s.globals, "SoundVolume")->defaultValue, 100.0f);
    ASSERT_TRUE(find(s.cueVariables, "Distance"));
    ASSERT_TRUE(find(s.cueVariables, "Fade"));
    // A redeclared built-in category is replaced, not doubled.
    int music = 0;
    // Counted by hand because find stops at the first match and would not notice a second Music.
    for (const auto& c : s.categories)
        music += c.name == "Music";
    EXPECT_EQ(music, 1);
    EXPECT_EQ(find(s.categories, "Music")->volume, 0.5f);
    EXPECT_EQ(find(s.categories, "Sound")->parent, "Default");
    EXPECT_EQ(find(s.categories, "Sound")->rpcs.size(), 1u);
}

TEST(AudioData, TextFilesMayBeUtf16WithMark) {
    const std::string text = kSettings;
    // FF FE is the mark of little-endian UTF-16. Adding a zero byte after each character is a
    // correct conversion only while the texts are plain ASCII.
    std::vector<uint8_t> wide = {0xFF, 0xFE};
    for (char c : text) {
        wide.push_back(uint8_t(c));
        wide.push_back(0);
    }
    Settings s;
    std::string error;
    EXPECT_TRUE(parseSettings(wide.data(), wide.size(), s, error)) << error;
    SoundBankDef b;
    const std::string bank = kBank;
    std::vector<uint8_t> wideBank = {0xFF, 0xFE};
    for (char c : bank) {
        wideBank.push_back(uint8_t(c));
        wideBank.push_back(0);
    }
    ASSERT_TRUE(parseSoundBank(wideBank.data(), wideBank.size(), b, error)) << error;
    // The bank's contents are checked in detail, so a conversion that parses but loses characters
    // in names or numbers is noticed.
    EXPECT_EQ(b.cues.size(), 8u);
    EXPECT_EQ(b.cues[1].loopCount, 2);
    EXPECT_EQ(b.cues[2].loopCount, 255);
    EXPECT_EQ(b.cues[2].category, "Music");
    EXPECT_TRUE(b.cues[5].ordered);
}

TEST(AudioData, BrokenSettingsAndBanksAreRejectedWithTheLine) {
    const std::pair<const char*, const char*> settings[] = {
        {"", "not a sound file"},
        {"ostrel-soundbank 1\n", "not a sound file"},
        {"ostrel-sound-settings 2\n", "not a sound file"},
        {"ostrel-sound-settings 1\nglobal X min=5 max=1\n", "line 2"},
        {"ostrel-sound-settings 1\nglobal X min=abc\n", "line 2"},
        {"ostrel-sound-settings 1\n\nglobal X size=3\n", "line 3"},
        {"ostrel-sound-settings 1\nrpc volume X 0:0\n", "outside a category"},
        {"ostrel-sound-settings 1\ncategory A\nrpc volume Nope 0:0\n", "unknown global variable"},
        {"ostrel-sound-settings 1\nglobal V\ncategory A\nrpc volume V 5:0 1:1\n", "ascend"},
        {"ostrel-sound-settings 1\ncategory A parent=B\n", "unknown parent"},
        {"ostrel-sound-settings 1\ncategory A parent=B\ncategory B parent=A\n", "own ancestor"},
        {"ostrel-sound-settings 1\nglobal \"X\n", "unclosed quote"},
        {"ostrel-sound-settings 1\nvolume 3\n", "unknown statement"},
    };
    for (const auto& [text, why] : settings) {
        Settings s;
        std::string error;
        const auto b = bytesOf(text);
        EXPECT_FALSE(parseSettings(b.data(), b.size(), s, error)) << text;
        // Checking the reason keeps a case from passing because the text was refused for something
        // else.
        EXPECT_NE(error.find(why), std::string::npos) << text << " -> " << error;
    }
    const std::pair<const char*, const char*> banks[] = {
        {"ostrel-soundbank 1\ncue A\n", "no wave"},
        {"ostrel-soundbank 1\ncue A\ncue B\n  wave W x\n", "line 2"},
        {"ostrel-soundbank 1\nwave W x\n", "outside a cue"},
        {"ostrel-soundbank 1\ncue A loop=300\n wave W x\n", "loop=300"},
        {"ostrel-soundbank 1\ncue A loop=1.5\n wave W x\n", "loop=1.5"},
        {"ostrel-soundbank 1\ncue A volume=-1\n wave W x\n", "volume=-1"},
        {"ostrel-soundbank 1\ncue A variations=shuffle\n wave W x\n", "variations"},
        {"ostrel-soundbank 1\ncue A\n wave W x weight=0\n", "weight=0"},
        {"ostrel-soundbank 1\ncue A\n wave W\n", "wave bank and a wave name"},
        {"ostrel-soundbank 1\ncue A\n wave W x\n rpc loudness V 0:1\n", "rpc target"},
        {"ostrel-soundbank 1\ncue A\n wave W x\n rpc volume V 0-1\n", "curve point"},
    };
    for (const auto& [text, why] : banks) {
        SoundBankDef s;
        std::string error;
        const auto b = bytesOf(text);
        EXPECT_FALSE(parseSoundBank(b.data(), b.size(), s, error)) << text;
        EXPECT_NE(error.find(why), std::string::npos) << text << " -> " << error;
    }
}

TEST(AudioData, WaveBankDirectoryIsCheckedAgainstTheFile) {
    // The intact bank must parse first, otherwise the refusals below would prove nothing about the
    // single change made in each copy.
    const auto good = testWaveBank();
    WaveBankDef def;
    std::string error;
    ASSERT_TRUE(parseWaveBank(good.data(), good.size(), def, error)) << error;
    EXPECT_EQ(def.name, "Test");
    ASSERT_EQ(def.entries.size(), 5u);
    EXPECT_EQ(def.entries[0].name, "ramp");

    // Header: magic, version, count at 8, name length at 12, "Test", first entry name at 18.
    const size_t firstOffset = 18 + 2 + 4;
    std::vector<std::vector<uint8_t>> broken;
    broken.push_back({good.begin(), good.begin() + 10});         // cut in the header
    broken.push_back({good.begin(), good.begin() + 30});         // cut in the directory
    // The comma runs the copy first and the change second, so put32 works on the copy just added
    // and the good bank stays as it is.
    broken.push_back(good), put32(broken.back(), 8, 0x7FFFFFFF); // a count the file cannot hold
    broken.push_back(good), put32(broken.back(), 4, 2);          // unknown version
    // The first entry starts at 18 with a two-byte name length and the four letters of "ramp", so
    // its data offset is at 24 and its size at 28. An offset equal to the file's size leaves no
    // room for data.
    broken.push_back(good), put32(broken.back(), firstOffset, uint32_t(good.size())); // data past the end
    // In 32 bits, adding 0xFFFFFFF0 is the same as subtracting 16, so the end would seem to lie
    // inside the file. The check has to hold without relying on that sum.
    broken.push_back(good), put32(broken.back(), firstOffset + 4, 0xFFFFFFF0u);       // offset + size wraps
    broken.push_back(good), broken.back()[0] = 'X';
    for (const auto& b : broken) {
        WaveBankDef d;
        EXPECT_FALSE(parseWaveBank(b.data(), b.size(), d, error));
    }
}

TEST(AudioData, WavesDecodeFromWavFormatsAndOgg) {
    // 8-bit, 24-bit and float WAV files of the same two samples.
    auto riff = [](uint16_t tag, uint16_t bits, std::vector<uint8_t> pcm) {
        // The four bytes after RIFF, the file's total length, stay 0, so the decoder must find the
        // chunks without it.
        std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0,   0,   0,  0, 'W', 'A',
                                  'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0,   0};
        auto w16 = [&](uint16_t x) { f.push_back(uint8_t(x)), f.push_back(uint8_t(x >> 8)); };
        auto w32 = [&](uint32_t x) { w16(uint16_t(x)), w16(uint16_t(x >> 16)); };
        // The fields of the format chunk in file order: format tag, one channel, sample rate,
        // bytes a second, bytes a frame and bits a sample.
        w16(tag), w16(1), w32(8000), w32(8000 * bits / 8), w16(bits / 8), w16(bits);
        // The chunk states 3 bytes but takes 4, as WAV chunks are padded to an even length. A
        // reader that skips only 3 would miss the data chunk after it.
        f.insert(f.end(), {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0}); // odd chunk, padded
        f.insert(f.end(), {'d', 'a', 't', 'a'});
        w32(uint32_t(pcm.size()));
        f.insert(f.end(), pcm.begin(), pcm.end());
        return f;
    };
    // 8-bit samples are unsigned around 0x80, so 0xC0 is 0x40 above the middle and becomes 0x4000.
    // The 24-bit ones keep their upper two bytes, and the floats 0.5 and -0.5 become half of
    // 32768. Tag 1 is integer PCM, tag 3 float.
    const std::pair<std::vector<uint8_t>, std::vector<int16_t>> cases[] = {
        {riff(1, 8, {0xC0, 0x40}), {0x4000, -0x4000}},
        {riff(1, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}), {0x4000, -0x4000}},
        {riff(3, 32, {0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00, 0xBF}), {16384, -16384}},
    };
    for (const auto& [file, want] : cases) {
        Wave w;
        std::string error;
        ASSERT_TRUE(decodeWave(file.data(), file.size(), w, error)) << error;
        EXPECT_EQ(w.sampleRate, 8000u);
        EXPECT_EQ(w.samples, want);
    }
    // A cut-off data chunk keeps its whole frames.
    auto cut = riff(1, 16, {1, 0, 2, 0, 3, 0});
    // Three of the six data bytes remain while the header still promises six: one whole sample and
    // half of the next, which must be dropped.
    cut.resize(cut.size() - 3); // one and a half samples are lost
    Wave w;
    std::string error;
    ASSERT_TRUE(decodeWave(cut.data(), cut.size(), w, error));
    EXPECT_EQ(w.samples, (std::vector<int16_t>{1}));

    const auto ogg = readFixture("chime.ogg");
    ASSERT_FALSE(ogg.empty());
    ASSERT_TRUE(decodeWave(ogg.data(), ogg.size(), w, error)) << error;
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.sampleRate, 44100u);
    // 0.9 seconds at 44100 Hz are 39690 frames; the margin of 100 leaves room at the ends of the
    // compressed stream.
    EXPECT_NEAR(double(w.frames()), 0.9 * 44100, 100);
    int peak = 0;
    for (int16_t s : w.samples)
        peak = std::max(peak, std::abs(int(s)));
    // A decoder that gives silence of the right length would pass the checks above; the peak shows
    // that there is sound.
    EXPECT_GT(peak, 10000);

    // Damaged streams are refused, not crashed on.
    std::vector<uint8_t> damaged(ogg.begin(), ogg.begin() + 60);
    EXPECT_FALSE(decodeWave(damaged.data(), damaged.size(), w, error));
    const std::vector<uint8_t> junk = {'R', 'I', 'F', 'F', 1, 2, 3};
    EXPECT_FALSE(decodeWave(junk.data(), junk.size(), w, error));
    EXPECT_FALSE(decodeWave(nullptr, 0, w, error));
    auto mono6 = riff(1, 16, {1, 0});
    // Byte 22 is the low byte of the channel count: 12 bytes of file header, 8 of chunk header and
    // 2 of format tag come before it.
    mono6[22] = 6; // six channels
    EXPECT_FALSE(decodeWave(mono6.data(), mono6.size(), w, error));
}

TEST(AudioData, EngineLogsBrokenFilesAndCarriesOn) {
    // Made before the rig, so that it catches what the engine logs while it loads the broken
    // settings and the bank.
    LogCapture log;
    Rig rig(XACT_RENDERER_NONE, nullptr, "ostrel-sound-settings 1\nglobal X min=9 max=1\n",
            "ostrel-soundbank 1\ncue ramp category=Sound\n wave Test ramp\n");
    EXPECT_TRUE(log.contains("line 2"));
    // The built-in settings are in force; the bank names an unknown category and still loads.
    EXPECT_EQ(rig.engine->GetGlobalVariableIndex("SoundVolume"), XACTVARIABLEINDEX_INVALID);
    // The broken file is dropped as a whole and the built-in settings remain, which know
    // SpeedOfSound but not SoundVolume.
    EXPECT_NE(rig.engine->GetGlobalVariableIndex("SpeedOfSound"), XACTVARIABLEINDEX_INVALID);
    ASSERT_NE(rig.soundBank, nullptr);
    EXPECT_TRUE(log.contains("unknown category"));
    IXACT3Cue* cue = rig.play("ramp");
    // The output holds two values a frame, left and right, so index 2 is the left value of the
    // second frame, which is sample 1 of the ramp.
    EXPECT_EQ(rig.render(10)[2], rampSample(1));
    cue->Release();

    // A bank whose cue follows an unknown variable is rejected whole.
    const auto text = bytesOf("ostrel-soundbank 1\ncue A\n wave Test ramp\n rpc volume Nope 0:0\n");
    // Starting from a pointer that is not null shows that the failing call itself sets it to null.
    IXACT3SoundBank* bank = reinterpret_cast<IXACT3SoundBank*>(1);
    EXPECT_EQ(rig.engine->CreateSoundBank(text.data(), DWORD(text.size()), 0, 0, &bank),
              XACTENGINE_E_INVALIDDATA);
    EXPECT_EQ(bank, nullptr);
    EXPECT_TRUE(log.contains("Nope"));

    IXACT3WaveBank* waves = nullptr;
    const auto junk = bytesOf("not a wave bank at all");
    EXPECT_EQ(rig.engine->CreateInMemoryWaveBank(junk.data(), DWORD(junk.size()), 0, 0, &waves),
              XACTENGINE_E_INVALIDDATA);
    EXPECT_EQ(waves, nullptr);

    // A bank with one unusable wave loads; only that wave is missing.
    std::vector<NamedWaveData> list = {{"good", encodeWav(rampWave(10))}, {"bad", bytesOf("RIFF....WAVE")}};
    // The second wave has the right first and last letters but no chunks, so the bank's directory
    // is valid and only decoding that wave fails.
    const auto mixed = writeWaveBank("Mixed", list);
    ASSERT_EQ(rig.engine->CreateInMemoryWaveBank(mixed.data(), DWORD(mixed.size()), 0, 0, &waves), S_OK);
    EXPECT_TRUE(log.contains("\"bad\""));
    XACTINDEX n = 0;
    waves->GetNumWaves(&n);
    // The unusable wave still counts and keeps its place, so the indices of the other waves do not
    // shift.
    EXPECT_EQ(n, 2);
    EXPECT_EQ(waves->GetWaveIndex("good"), 0);
}

TEST(AudioData, SettingsBufferGivenAwayIsFreedByTheEngine) {
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(XACT3CreateEngine(XACT_FLAG_API_DEBUG_MODE, &engine), S_OK);
    const std::string text = kSettings;
    // The buffer comes from the COM allocator because the engine is to free it; memory from new or
    // a vector could not be handed over this way.
    void* buffer = CoTaskMemAlloc(text.size());
    std::memcpy(buffer, text.data(), text.size());
    XACT_RUNTIME_PARAMETERS p;
    p.pGlobalSettingsBuffer = buffer;
    p.globalSettingsBufferSize = DWORD(text.size());
    // This flag passes the ownership of the buffer to the engine, so the test must not free it
    // after Initialize.
    p.globalSettingsFlags = XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA;
    p.pRendererID = XACT_RENDERER_NONE;
    ASSERT_EQ(engine->Initialize(&p), S_OK); // the leak checker sees whether it was freed
    EXPECT_NE(engine->GetGlobalVariableIndex("MusicVolume"), XACTVARIABLEINDEX_INVALID);
    // p still points to the buffer given away by the first call, so the refused second call must
    // neither read it nor free it again.
    EXPECT_EQ(engine->Initialize(&p), XACTENGINE_E_ALREADYINITIALIZED);
    engine->Release();
}
