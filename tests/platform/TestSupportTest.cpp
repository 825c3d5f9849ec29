// The support library the drawing and input tests stand on: frames read back
// and compared, failed frames saved, scripted input reaching a window.

#include "platform/d3dx9/ImageCodec.h"
#include "platform/dinput/DInput.h"
#include "platform/win32/ComPtr.h"
#include "platform/win32/Window.h"
#include "tests/support/Device.h"
#include "tests/support/ImageFiles.h"
#include "tests/support/Input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

namespace {

using namespace testsupport::colours;

// Checks the helpers that other tests rely on, so that a failure elsewhere can be blamed on the
// code under test. A small headless frame is read back, compared and saved as a PNG; scripted
// input is pumped through a real window whose procedure records it in a shared list; files are
// written and counted; and a reference-counting pointer is followed step by step. The file tests
// write under the working directory and remove their folders at the end.
TEST(TestSupport, BackBufferReadsBackAndMismatchesAreSavedAsPng) {
    testsupport::HeadlessDevice headless(8, 4);
    ASSERT_TRUE(headless.ok());
    IDirect3DDevice9* dev = headless.device();
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.f, 0);
    // The right and bottom edges are exclusive, so this is columns 4 to 7, the right half of the
    // frame.
    const D3DRECT right{4, 0, 8, 4};
    dev->Clear(1, &right, D3DCLEAR_TARGET, kBlue, 1.f, 0);
    const testsupport::Image got = headless.readBackBuffer();
    ASSERT_EQ(got.width, 8u);
    ASSERT_EQ(got.height, 4u);
    EXPECT_PIXEL(got, 0, 0, kRed);
    EXPECT_PIXEL(got, 7, 3, kBlue);
    // Column 8 is one past the last. at() answers with a marker value there instead of reading
    // beyond the pixels.
    EXPECT_EQ(got.at(8, 0), 0xDEADBEEFu) << "outside the frame";
    const std::vector<uint8_t> rgba = got.rgba();
    EXPECT_EQ((std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4)), (std::vector<uint8_t>{255, 0, 0, 255}));

    testsupport::Image want = got;
    EXPECT_TRUE(testsupport::imagesNear(got, want, 0, "same"));
    // The frame is 8 wide, so index 5 is the pixel (5, 0) that the message has to name.
    want.px[5] = kGreen;
    want.px[6] = 0xFF0000F0; // within a tolerance of 15
    // The blue of pixel 6 is off by 0xFF - 0xF0 = 15, exactly the tolerance, and must still pass,
    // which leaves one differing pixel. The last argument becomes the name of the saved PNG.
    const ::testing::AssertionResult differs = testsupport::imagesNear(got, want, 15, "support-self-test");
    ASSERT_FALSE(differs);
    EXPECT_NE(std::string(differs.message()).find("1 pixels differ"), std::string::npos) << differs.message();
    EXPECT_NE(std::string(differs.message()).find("(5, 0)"), std::string::npos) << differs.message();

    // The saved frame is the frame.
    std::ifstream in("test-failures/support-self-test.png", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    d3dx::DecodedImage decoded;
    std::string error;
    ASSERT_TRUE(d3dx::decodeImage(file.data(), file.size(), decoded, error)) << error;
    EXPECT_EQ(decoded.header.width, 8u);
    EXPECT_EQ(decoded.pixels[0], 0x00); // B, G, R, A of red
    EXPECT_EQ(decoded.pixels[2], 0xFF);
    // Pixel 7 of the top row starts at byte 28, and blue comes first in each pixel.
    EXPECT_EQ(decoded.pixels[7 * 4], 0xFF); // blue on the right
    // This mismatch was provoked, so its picture is not left among the failures.
    std::filesystem::remove_all("test-failures");
}

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// A window procedure has no parameter for test data, so the record is global and the test clears
// it before use.
std::vector<Seen> g_seen;

// Keeps only input messages, so that painting or activation cannot upset the exact sequence the
// test compares. Every message still goes on to the default procedure.
LRESULT record(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_RBUTTONDOWN ||
        m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_MOUSEWHEEL)
        g_seen.push_back({m, w, l});
    return DefWindowProcW(h, m, w, l);
}

TEST(TestSupport, ScriptedInputReachesTheWindowAsMessages) {
    ASSERT_TRUE(win32::initVideo());
    WNDCLASSEXW wc;
    wc.lpfnWndProc = record;
    wc.lpszClassName = L"SUPPORTINPUT";
    RegisterClassExW(&wc);
    HWND window =
        CreateWindowExW(0, L"SUPPORTINPUT", L"in", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // Handles the messages left from creating the window, so that the list cleared next holds
    // scripted input alone.
    testsupport::ScriptedInput::pump();
    g_seen.clear();

    testsupport::ScriptedInput input(window);
    input.click(5, 6);
    input.buttonDown(testsupport::ScriptedInput::RIGHT, 7, 8);
    input.keyDown(DIK_A);
    // Each character arrives as its own WM_CHAR; the second one, 0xE4, lies outside ASCII.
    input.type(L"a\xE4");
    input.keyUp(DIK_A);
    input.wheel(-1);
    testsupport::ScriptedInput::pump();

    // The click accounts for the first three entries. The right button press gives no move message
    // of its own, although its position differs.
    const std::vector<UINT> want{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_KEYDOWN,
                                 WM_CHAR,      WM_CHAR,        WM_KEYUP,     WM_MOUSEWHEEL};
    std::vector<UINT> got;
    for (const Seen& s : g_seen)
        got.push_back(s.message);
    EXPECT_EQ(got, want);
    // The fixed indices below are only valid when the whole sequence matched.
    if (got == want) {
        EXPECT_EQ(g_seen[1].lParam, MAKELPARAM(5, 6));
        EXPECT_EQ(g_seen[3].lParam, MAKELPARAM(7, 8));
        // The script gave a DirectInput key code, and the message must carry the virtual key.
        EXPECT_EQ(g_seen[4].wParam, WPARAM('A'));
        EXPECT_EQ(g_seen[5].wParam, WPARAM(L'a'));
        EXPECT_EQ(g_seen[6].wParam, WPARAM(0xE4));
        EXPECT_LT(GET_WHEEL_DELTA_WPARAM(g_seen[8].wParam), 0);
    }
    DestroyWindow(window);
    win32::resetMessageQueue();
}

TEST(TestSupport, FilesAreWrittenWholeOrNotAtAll) {
    // The folders support_out and a do not have to exist beforehand.
    EXPECT_TRUE(testsupport::writeFile("support_out/a/b.bin", std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::filesystem::file_size("support_out/a/b.bin"), 3u);
    EXPECT_FALSE(testsupport::writeFile("support_out/a/b.bin/inside", std::string("x")))
        << "a file where a folder should be";
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator("support_out"))
        left.push_back(e.path().filename().string());
    // The recursive walk lists folders too, so the two entries are the folder a and b.bin.
    EXPECT_EQ(left.size(), 2u) << "no temporary file stays behind";
    std::filesystem::remove_all("support_out");
    EXPECT_FALSE(testsupport::pngBytes(testsupport::picture(4, 4, true), 4, 4, true).empty());
}

} // namespace

namespace {

// Counts its living instances, which shows when a release really destroys the object.
struct Counted : IUnknown {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};

// The inner block ends before the last check, so every holder has been destroyed by then. The
// count goes 1, 2 for the copy, still 2 after the move, 3 with retain, and back to 1.
TEST(ComPtr, HoldsOneReferenceAndGivesItBack) {
    {
        auto p = win32::ComPtr<Counted>::adopt(new Counted());
        EXPECT_EQ(p->refCount(), 1u) << "adopting takes the creator's reference";
        auto copy = p;
        EXPECT_EQ(p->refCount(), 2u);
        // Moving hands over the reference, so the count stays at 2 and the source is left empty.
        auto moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(p->refCount(), 2u);
        auto retained = win32::ComPtr<Counted>::retain(p.get());
        EXPECT_EQ(p->refCount(), 3u);
        retained = nullptr;
        moved.reset();
        EXPECT_EQ(p->refCount(), 1u);
        // An out-parameter slot gives back what was held first.
        Counted** slot = p.put();
        // put() has already released the held object, before anything is written to the slot.
        // Otherwise the write would lose that reference.
        EXPECT_EQ(Counted::alive, 0);
        *slot = new Counted();
        EXPECT_EQ(Counted::alive, 1);
        // detach() empties the holder without releasing, so the raw pointer owns the last
        // reference and has to release it by hand.
        Counted* raw = p.detach();
        EXPECT_FALSE(p);
        EXPECT_EQ(raw->Release(), 0u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
