/*
 * Plays splash pictures through the engine and checks what can be seen from outside: the log, the
 * elapsed time, the device's count of presents, the run state and the pixels of the back buffer.
 * The fixture starts the engine with a test clock in place and gives the test a folder of its own,
 * which the test fills before calling showSplashImages. That call returns when the show is over,
 * so window messages and start work have to be queued before it. Plain tests call the placement,
 * brightness curve and colour packing functions directly, without an engine. The last test holds
 * the picture composed on the processor against the one the device draws.
 */
#include "core/Logger.h"
#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "engine/display/SplashPicture.h"
#include "platform/crt/TickCount.h"
#include "platform/d3dx9/ImageCodec.h"
#include "tests/engine/EngineTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace Ostrel;

// Replaces a file that already has this name. Binary mode matters because the contents are image
// data, in which no byte may be translated as a line end.
void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A one-coloured PNG of 32 x 24 pixels. That is 4:3, so on a 4:3 screen it leaves no bars. The
// encoder takes the pixels in the order blue, green, red, alpha, which is why r lands at offset 2.
std::vector<uint8_t> solidPng(uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> bgra(32 * 24 * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = b;
        bgra[i + 1] = g;
        bgra[i + 2] = r;
        bgra[i + 3] = 255;
    }
    std::vector<uint8_t> png;
    std::string error;
    d3dx::encodePng(bgra.data(), 32, 24, 32 * 4, false, png, error);
    return png;
}

// The JPEG counterpart of solidPng, made with libjpeg directly and with the same 4:3 size. The
// pixels go in as red, green, blue, three bytes each and without alpha.
std::vector<uint8_t> solidJpeg(uint8_t r, uint8_t g, uint8_t b) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error handler has to be in place before jpeg_create_compress, which can already report
    // errors. The standard handler ends the process on a fatal error, so no return codes are
    // checked below.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the memory and sets out and size for good in jpeg_finish_compress. The
    // bytes may therefore be copied only after that call, and the buffer is left for the caller to
    // free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = 32;
    c.image_height = 24;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Derives its settings from in_color_space, so the input format must be filled in before this
    // call.
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(32 * 3);
    for (size_t i = 0; i < row.size(); i += 3) {
        row[i] = r;
        row[i + 1] = g;
        row[i + 2] = b;
    }
    // jpeg_write_scanlines advances next_scanline, which ends the loop after 24 rows. The rows are
    // alike, so one buffer serves for the whole picture.
    while (c.next_scanline < c.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&c, &p, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// Fixture for the tests that need a running engine. The members are constructed before SetUp runs,
// so the test clock exists by the time the engine starts, and elapsed times can be compared with
// tight limits.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = enginetest::startEngine();
        ASSERT_NE(engine, nullptr);
        // A click, key or quit message left from an earlier test would cut the next show short.
        win32::resetMessageQueue();
        // The process id keeps test processes that run side by side in one directory out of each
        // other's pictures.
        folderName = "splash_" + std::to_string(getpid());
        fs::remove_all(folderName);
        fs::create_directories(folderName);
        // Widening character by character is enough because the name is plain ASCII. The engine
        // gets the folder with its closing backslash.
        folder = std::wstring(folderName.begin(), folderName.end()) + L"\\";
        logger.setPriority(0, LOG_MASK_MISC | LOG_MASK_WARNING | LOG_MASK_ERROR);
    }
    void TearDown() override {
        logger.setPriority(200, LOG_MASK_MISC | LOG_MASK_WARNING | LOG_MASK_ERROR);
        fs::remove_all(folderName);
    }
    // The back buffer as 0x00RRGGBB values, row by row from the top.
    std::vector<uint32_t> backBuffer(UINT& width, UINT& height) {
        IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
        IDirect3DSurface9* back = nullptr;
        std::vector<D3DCOLOR> pixels;
        // If the buffer cannot be fetched, the caller sees a size of zero and an empty vector, so
        // callers check one of them before they index.
        width = height = 0;
        if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)))
            return pixels;
        device->readPixels(back, pixels, width, height);
        // GetBackBuffer adds a reference to the surface. Keeping it would stand in the way of a
        // later device reset.
        back->Release();
        // Clears the top byte so that pixels compare equal to plain colour values such as
        // 0xE61414.
        for (D3DCOLOR& p : pixels)
            p &= 0x00FFFFFFu;
        return pixels;
    }
    // On a 640 x 480 screen this reads index 240 * 640 + 320 = 153920. An empty buffer gives 0,
    // the same as black, so a test that expects a colour fails instead of reading out of range.
    uint32_t centrePixel() {
        UINT w = 0, h = 0;
        const std::vector<uint32_t> pixels = backBuffer(w, h);
        return pixels.empty() ? 0 : pixels[size_t(h / 2) * w + w / 2];
    }

    crt::TestClock clock{1000000};
    OstrelEngine* engine = nullptr;
    MyLogger_buff& logger = MyLogger_buff::getInstance();
    std::string folderName;
    std::wstring folder;
};

// The files are written with b before a, so the order in the log shows sorting by name and not by
// creation.
TEST_F(SplashTest, ShowsImagesInNameOrderEachForItsTime) {
    writeBytes(fs::path(folderName) / "b.png", solidPng(230, 20, 20));
    writeBytes(fs::path(folderName) / "a.jpg", solidJpeg(20, 20, 230));
    writeBytes(fs::path(folderName) / "c.png", {1, 2, 3, 4, 5}); // broken: skipped
    // Holds a valid PNG under another extension: the name decides whether a file is taken, not its
    // contents.
    writeBytes(fs::path(folderName) / "d.txt", solidPng(0, 255, 0));
    LogCapture log;
    const uint64_t start = clock.micros();
    engine->showSplashImages(folder, 100, 0, 0);
    const double elapsedMs = double(clock.micros() - start) / 1000.0;
    // Two pictures of 100 ms each. The broken c.png and the skipped d.txt must not use up display
    // time.
    EXPECT_NEAR(elapsedMs, 200.0, 10.0);
    const size_t jpg = log.text().find(L"a.jpg\"");
    const size_t png = log.text().find(L"b.png\"");
    ASSERT_NE(jpg, std::wstring::npos) << log.text();
    ASSERT_NE(png, std::wstring::npos);
    EXPECT_LT(jpg, png);
    EXPECT_TRUE(log.contains(L"c.png\" cannot be loaded"));
    EXPECT_FALSE(log.contains(L"d.txt"));
    // The last image drawn fills the screen.
    const uint32_t centre = centrePixel();
    // b.png is red with 230 and blue with 20. Had the blue a.jpg been shown last, both limits
    // would fail.
    EXPECT_GT((centre >> 16) & 0xFF, 200u) << std::hex << centre;
    EXPECT_LT(centre & 0xFF, 60u);
    // A show that runs to its end leaves the run state at 0; a quit message turns it into -1, as a
    // later test checks.
    EXPECT_EQ(engine->getRunState(), 0);
}

TEST_F(SplashTest, PresentsAtTheRenderRateWhileFadingAndOnceWhileStill) {
    writeBytes(fs::path(folderName) / "1.png", solidPng(230, 20, 20));
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    // The time between two pictures, kept so that the rate can be put back at the end.
    const double step = engine->getRenderStep();
    for (const double rate : {60.0, 25.0}) {
        SCOPED_TRACE(rate);
        engine->setRenderRate(rate);
        // A second of fading, half in and half out: a new picture every step.
        uint64_t before = device->stats().presents;
        engine->showSplashImages(folder, 1000, 500, 500);
        const double presents = double(device->stats().presents - before);
        // The tolerance is a tenth of the rate plus one picture: 60 presents may be off by 7, and
        // 25 by 3.5.
        EXPECT_NEAR(presents, rate, rate * 0.1 + 1.0);
        // A second of the picture standing still: presented once.
        before = device->stats().presents;
        engine->showSplashImages(folder, 1000, 0, 0);
        EXPECT_EQ(device->stats().presents - before, 1u);
    }
    // The step is the reciprocal of the rate. The checks above are EXPECT and not ASSERT, so this
    // line is reached even when one of them fails.
    engine->setRenderRate(1.0 / step);
}

TEST_F(SplashTest, KeepsTheImageAspectOnTheSplashColour) {
    // Wider than the 4:3 screen: bars above and below. Narrower: bars beside.
    struct Case {
        int width, height;
        bool barsAbove;
    } cases[] = {{64, 16, true}, {16, 32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> bgra(size_t(c.width) * size_t(c.height) * 4);
        for (size_t i = 0; i < bgra.size(); i += 4) {
            // Blue 20, green 230, red 20, which reads as 0x14E614 in the checks below.
            bgra[i] = 20;
            bgra[i + 1] = 230;
            bgra[i + 2] = 20;
            bgra[i + 3] = 255;
        }
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(d3dx::encodePng(bgra.data(), c.width, c.height, c.width * 4, false, png, error));
        fs::remove_all(folderName);
        fs::create_directories(folderName);
        writeBytes(fs::path(folderName) / "1.png", png);
        engine->showSplashImages(folder, 100, 0, 0);
        UINT w = 0, h = 0;
        const std::vector<uint32_t> pixels = backBuffer(w, h);
        // The lambda below indexes without a range check, so the size has to be right before it is
        // used.
        ASSERT_EQ(pixels.size(), size_t(w) * h);
        ASSERT_GT(w, 0u);
        // On a 1024 x 768 screen the 64 x 16 picture is scaled by 16 to 1024 x 256 and starts at y
        // = 256. The 16 x 32 picture is scaled by 24 to 384 x 768 and starts at x = 320.
        const FRECT placed = splashDestination(float(w), float(h), float(c.width), float(c.height));
        const float aspect = (placed.right - placed.left) / (placed.bottom - placed.top);
        EXPECT_NEAR(aspect, float(c.width) / float(c.height), 0.02f);
        auto at = [&](int x, int y) { return pixels[size_t(y) * w + size_t(x)]; };
        const int cx = int(w / 2), cy = int(h / 2);
        EXPECT_EQ(at(cx, cy), 0x14E614u) << std::hex << at(cx, cy);
        // The corners are the splash colour; the picture reaches the other two edges.
        for (const auto& [x, y] : {std::pair{0, 0}, {int(w) - 1, 0}, {0, int(h) - 1}, {int(w) - 1, int(h) - 1}})
            EXPECT_EQ(at(x, y), kSplashBackground & 0xFFFFFFu) << x << "," << y;
        if (c.barsAbove) {
            EXPECT_EQ(at(1, cy), 0x14E614u);
            // Two pixels to either side of the edge keep the check clear of rounding and filtering
            // at the border. Comparing with 0 ties this to a black kSplashBackground, so another
            // splash colour needs a change here and in the other branch.
            EXPECT_EQ(at(cx, int(placed.top) - 2), 0u);
            EXPECT_EQ(at(cx, int(placed.top) + 2), 0x14E614u);
        } else {
            EXPECT_EQ(at(cx, 1), 0x14E614u);
            EXPECT_EQ(at(int(placed.left) - 2, cy), 0u);
            EXPECT_EQ(at(int(placed.left) + 2, cy), 0x14E614u);
        }
    }
}

// The smaller of the two scales wins and the rest is split evenly. For 1024 x 768 on 1280 x 1024
// these are 1.25 and 1.33, so the height becomes 960 and a bar of 32 is left above and below. On
// 1920 x 1080 the height decides with 1.40625, the width is 1440 and the bars are 240 wide.
TEST(SplashPlacement, FitsAndCentres) {
    const FRECT same = splashDestination(1024, 768, 800, 600);
    EXPECT_FLOAT_EQ(same.left, 0.0f);
    EXPECT_FLOAT_EQ(same.right, 1024.0f);
    EXPECT_FLOAT_EQ(same.bottom, 768.0f);
    const FRECT wide = splashDestination(1280, 1024, 1024, 768);
    EXPECT_FLOAT_EQ(wide.left, 0.0f);
    EXPECT_FLOAT_EQ(wide.right, 1280.0f);
    EXPECT_FLOAT_EQ(wide.top, 32.0f);
    EXPECT_FLOAT_EQ(wide.bottom, 992.0f);
    const FRECT tall = splashDestination(1920, 1080, 1024, 768);
    EXPECT_FLOAT_EQ(tall.top, 0.0f);
    EXPECT_FLOAT_EQ(tall.left, 240.0f);
    EXPECT_FLOAT_EQ(tall.right, 1680.0f);
    // A picture without a size has no aspect and would lead to a division by zero; the full screen
    // width is expected instead.
    const FRECT empty = splashDestination(640, 480, 0, 0);
    EXPECT_FLOAT_EQ(empty.right, 640.0f);
}

// One message per picture: the click ends the first, the key the second. If the first picture used
// up both, the second would stand for its full 2000 ms and break the limit of 20 ms.
TEST_F(SplashTest, ClickOrKeySkipsToTheNextImage) {
    writeBytes(fs::path(folderName) / "1.png", solidPng(230, 20, 20));
    writeBytes(fs::path(folderName) / "2.png", solidPng(20, 230, 20));
    const HWND window = engine->getMainWindow()->getHandle();
    PostMessageW(window, WM_LBUTTONDOWN, 0, 0);
    PostMessageW(window, WM_KEYDOWN, 0x20, 0);
    const uint64_t start = clock.micros();
    engine->showSplashImages(folder, 2000, 0, 0);
    EXPECT_LT(clock.micros() - start, 20000u);
}

// Unlike a click, a quit message ends the whole show, so 2.png must not even appear in the log.
// The run state of -1 lasts, and a following run() returns it.
TEST_F(SplashTest, QuitMessageEndsTheSplashAndTheProgram) {
    writeBytes(fs::path(folderName) / "1.png", solidPng(230, 20, 20));
    writeBytes(fs::path(folderName) / "2.png", solidPng(20, 230, 20));
    LogCapture log;
    PostQuitMessage(0);
    const uint64_t start = clock.micros();
    engine->showSplashImages(folder, 2000, 0, 0);
    EXPECT_LT(clock.micros() - start, 20000u);
    EXPECT_FALSE(log.contains(L"2.png"));
    EXPECT_EQ(engine->getRunState(), -1);
    EXPECT_EQ(engine->run(), -1);
}

// With a display time of zero the fades of 300 ms must not add time of their own. A folder that
// does not exist takes no time either, although 2000 ms were asked for.
TEST_F(SplashTest, DisplayTimeZeroAndEmptyFolder) {
    writeBytes(fs::path(folderName) / "1.png", solidPng(230, 20, 20));
    const uint64_t start = clock.micros();
    engine->showSplashImages(folder, 0, 300, 300);
    engine->showSplashImages(L"no_such_folder\\", 2000, 0, 0);
    EXPECT_LT(clock.micros() - start, 5000u);
}

TEST_F(SplashTest, StartWorkRunsOnceTheFirstPictureIsOnTheScreenWithinItsTime) {
    writeBytes(fs::path(folderName) / "1.png", solidPng(230, 20, 20));
    writeBytes(fs::path(folderName) / "2.png", solidPng(20, 230, 20));
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    const uint64_t presentsBefore = device->stats().presents;
    std::vector<std::string> ran;
    uint64_t presentsAtWork = 0;
    uint32_t pixelAtWork = 0;
    // The work captures locals by reference, so it has to run before the test returns. It records
    // what is on the screen at the moment it is called.
    engine->afterFirstFrame([&] {
        presentsAtWork = device->stats().presents - presentsBefore;
        pixelAtWork = centrePixel();
        ran.push_back("first");
        // Slow work (compiling programs) and work it hands in.
        clock.advanceMs(60);
        // Work queued by running work is carried out during the same show, after the work that
        // queued it.
        engine->afterFirstFrame([&] { ran.push_back("second"); });
    });
    EXPECT_TRUE(ran.empty()) << "nothing runs before the first picture";
    const uint64_t start = clock.micros();
    engine->showSplashImages(folder, 200, 0, 0);
    const double elapsedMs = double(clock.micros() - start) / 1000.0;
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    // The one present so far is that of the first picture: the work starts after it, not before.
    EXPECT_EQ(presentsAtWork, 1u);
    EXPECT_EQ(pixelAtWork, 0xE61414u) << "the first picture stands while the work runs";
    // The work's time is part of the picture's time, not added to it.
    EXPECT_NEAR(elapsedMs, 400.0, 10.0);
    // Without a picture the work waits for runStartWork, once.
    int count = 0;
    engine->afterFirstFrame([&] { ++count; });
    engine->showSplashImages(L"no_such_folder\\", 2000, 0, 0);
    EXPECT_EQ(count, 0);
    // The first call empties the queue, so the second finds nothing to do and count stays at 1.
    engine->runStartWork();
    engine->runStartWork();
    EXPECT_EQ(count, 1);
}

// For 1000, 400 and 200 the brightness rises from 0 to 400 ms, holds until 800 and falls until
// 1000. A skip moves the time into the falling part instead of ending the picture abruptly.
TEST(SplashCurve, FadesAndSkips) {
    MultiInterpolation<D3DXCOLOR> curve;
    buildSplashCurve(curve, 1000, 400, 200);
    EXPECT_FLOAT_EQ(curve.m_totalTime, 1000.0f);
    curve.setTime(0.0f);
    EXPECT_FLOAT_EQ(curve.getValue().r, 0.0f);
    curve.setTime(500.0f);
    EXPECT_FLOAT_EQ(curve.getValue().r, 1.0f);

    // A press a quarter into the fade-in continues at that brightness downwards.
    curve.setTime(100.0f);
    const float before = curve.getValue().r;
    skipSplashToFadeOut(curve);
    // At 100 of 400 ms the brightness is 0.25. The fade-out has fallen to 0.25 after three
    // quarters of its 200 ms, so the time jumps to 950.
    EXPECT_FLOAT_EQ(curve.m_time, 800.0f + 0.75f * 200.0f);
    curve.setTime(curve.m_time);
    EXPECT_NEAR(curve.getValue().r, before, 1e-5f);

    // In the hold: the start of the fade-out.
    curve.setTime(600.0f);
    skipSplashToFadeOut(curve);
    EXPECT_FLOAT_EQ(curve.m_time, 800.0f);

    // Without fades a press ends the image.
    buildSplashCurve(curve, 2000, 0, 0);
    curve.setTime(5.0f);
    skipSplashToFadeOut(curve);
    EXPECT_FLOAT_EQ(curve.m_time, curve.m_totalTime);

    // Fades longer than the display time share it.
    buildSplashCurve(curve, 300, 400, 200);
    // The fades add up to 600 ms but the total stays at 300: the display time is the limit and
    // fades cannot stretch it.
    EXPECT_FLOAT_EQ(curve.m_totalTime, 300.0f);
    buildSplashCurve(curve, 0, 400, 200);
    EXPECT_FLOAT_EQ(curve.m_totalTime, 0.0f);
}

// Arguments come as red, green, blue, alpha and are packed with alpha in the top byte. 0.5 becomes
// 127.5 and rounds up to 0x80; 0.2 becomes 51, which is 0x33. Values outside 0 to 1 are clamped,
// so 2.0 gives 0xFF and -1.0 gives 0.
TEST(SplashCurve, ColourPacking) {
    EXPECT_EQ(packSplashColour(1.0f, 0.5f, 0.0f, 1.0f), 0xFFFF8000u);
    EXPECT_EQ(packSplashColour(2.0f, -1.0f, 0.2f, 0.0f), 0x00FF0033u);
}

} // namespace

namespace {

// The picture put on the window before the device exists is the one the
// device draws: every pixel within a few steps of the back buffer's. A
// picture the device shrinks is not made.
TEST_F(SplashTest, PictureMadeOnTheProcessorMatchesTheDrawnOne) {
    // Called here just for the screen size, from which the cases are derived.
    UINT w = 0, h = 0;
    backBuffer(w, h);
    ASSERT_GT(w, 0u);
    // In turn: drawn one to one, enlarged four times, larger than the screen, and wider in shape
    // than the screen so that bars appear. On 640 x 480 the last one is 213 x 96.
    struct Case {
        int width, height;
    } cases[] = {{int(w), int(h)}, {int(w) / 4, int(h) / 4}, {int(w) * 3 / 2, int(h) * 3 / 2}, {int(w) / 3, int(h) / 5}};
    uint32_t seed = 12345;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Blocks of 2 x 2 pixels of random colours: a shift or a flip by
        // one pixel moves half the picture off its colours.
        std::vector<uint8_t> image(size_t(c.width) * size_t(c.height) * 4);
        for (int y = 0; y < c.height; y += 2) {
            for (int x = 0; x < c.width; x += 2) {
                // The fixed seed makes a failure repeatable. The unsigned product wraps by design,
                // and the colours come from bits 8 and up because the lowest bits of such a
                // generator repeat quickly.
                seed = seed * 1664525u + 1013904223u;
                // The limits cut the blocks at the right and lower edge when a side is odd, as
                // with a width of 213.
                for (int dy = 0; dy < 2 && y + dy < c.height; ++dy)
                    for (int dx = 0; dx < 2 && x + dx < c.width; ++dx) {
                        uint8_t* p = &image[(size_t(y + dy) * size_t(c.width) + size_t(x + dx)) * 4];
                        p[0] = uint8_t(seed >> 8);
                        p[1] = uint8_t(seed >> 16);
                        p[2] = uint8_t(seed >> 24);
                        p[3] = 255;
                    }
            }
        }
        std::vector<uint8_t> png;
        std::string error;
        ASSERT_TRUE(d3dx::encodePng(image.data(), uint32_t(c.width), uint32_t(c.height), size_t(c.width) * 4, false,
                                    png, error));
        fs::remove_all(folderName);
        fs::create_directories(folderName);
        writeBytes(fs::path(folderName) / "1.png", png);
        engine->showSplashImages(folder, 100, 0, 0);
        const std::vector<uint32_t> drawn = backBuffer(w, h);
        ASSERT_EQ(drawn.size(), size_t(w) * h);
        std::vector<uint8_t> made;
        // One side beyond the screen is enough to need shrinking. The function must then return
        // false and leave the output empty.
        const bool larger = c.width > int(w) || c.height > int(h);
        ASSERT_EQ(composeSplashPicture(image.data(), c.width, c.height, int(w), int(h), made), !larger);
        if (larger) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_EQ(made.size(), drawn.size() * 4);
        int worst = 0;
        size_t worstAt = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Byte k of a made pixel is blue, green or red for 0, 1 and 2, matching the shift by 8
            // * k in the drawn value. The fourth byte is not compared.
            for (int k = 0; k < 3; ++k) {
                const int d = std::abs(int((drawn[i] >> (8 * k)) & 0xFF) - int(made[i * 4 + size_t(k)]));
                if (d > worst) {
                    worst = d;
                    worstAt = i;
                }
            }
        }
        // Three steps of 255 leave room for rounding that differs between the device's filter and
        // the processor's. The message turns the index of the worst pixel back into column and
        // row.
        EXPECT_LE(worst, 3) << "at " << worstAt % w << "," << worstAt / w << std::hex << ": drawn " << drawn[worstAt]
                            << ", made " << int(made[worstAt * 4 + 2]) << " " << int(made[worstAt * 4 + 1]) << " "
                            << int(made[worstAt * 4]);
    }
}

} // namespace
