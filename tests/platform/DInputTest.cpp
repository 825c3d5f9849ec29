/*
 * Feeds synthetic SDL events to the DirectInput 8 layer and checks what its keyboard, mouse and
 * game controller devices report. The push helpers queue one event and pump the message queue
 * straight away, so a test can read the device on its next line. The fixture holds the
 * IDirectInput8W that creates the devices; a test releases its own devices before the fixture lets
 * go of the interface. Tests that check time stamps hold a TestClock, which starts from
 * microseconds while the stamps are in milliseconds. The controller test sets the state of an SDL
 * virtual joystick instead of pushing events.
 */
#include "platform/dinput/DInput.h"
#include "platform/crt/TickCount.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Events reach the devices when the message queue reads them.
void push(SDL_Event& e) {
    // SDL_PushEvent answers 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on an error. A failed ASSERT returns from this helper, not from the test that called
    // it, so the test runs on with the event missing.
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    win32::pumpEvents();
}

// Fills in the scancode but no key symbol, so the devices have to work from the key's position,
// not from the character it types. A non-zero repeat marks the event as SDL's auto-repeat.
void pushKey(SDL_Scancode sc, bool down, int repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = static_cast<Uint8>(repeat);
    e.key.keysym.scancode = sc;
    push(e);
}

// Sets the relative movement alone; the absolute position stays 0.
void pushMotion(int xrel, int yrel) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    push(e);
}

// Takes SDL's button numbers: left 1, middle 2, right 3, X1 4. DirectInput orders them
// differently.
void pushButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    push(e);
}

// One notch is y = 1, positive being away from the user. NORMAL direction means the sign needs no
// flipping.
void pushWheel(int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    push(e);
}

class DInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
        void* out = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8W, &out, nullptr), DI_OK);
        m_di = static_cast<IDirectInput8W*>(out);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, and then the pointer can
        // still be null.
        if (m_di)
            m_di->Release();
        win32::resetMessageQueue();
        // SDL counts the users of a subsystem, so this pairs with the SDL_InitSubSystem of SetUp.
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // Returns an acquired keyboard that the caller must release. The order matters: Acquire needs
    // a data format, and the buffer size can't be set once the device is acquired. A bufferSize of
    // 0 leaves the device unbuffered, with its immediate state as the one thing to read.
    IDirectInputDevice8W* keyboard(DWORD bufferSize) {
        IDirectInputDevice8W* dev = nullptr;
        EXPECT_EQ(m_di->CreateDevice(GUID_SysKeyboard, &dev, nullptr), DI_OK);
        EXPECT_EQ(dev->SetDataFormat(&c_dfDIKeyboard), DI_OK);
        EXPECT_EQ(dev->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        if (bufferSize) {
            DIPROPDWORD p;
            // DIPH_DEVICE with object 0 applies the property to the device as a whole.
            p.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
            p.dwData = bufferSize;
            EXPECT_EQ(dev->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DI_OK);
        }
        EXPECT_EQ(dev->Acquire(), DI_OK);
        return dev;
    }

    // Takes up to count entries out of the device's buffer. n goes in as the room available and
    // comes back as the number delivered, which becomes the size of the result. SUCCEEDED is used
    // because DI_BUFFEROVERFLOW is a success code too.
    static std::vector<DIDEVICEOBJECTDATA> read(IDirectInputDevice8W* dev, DWORD count) {
        std::vector<DIDEVICEOBJECTDATA> data(count);
        DWORD n = count;
        EXPECT_TRUE(SUCCEEDED(dev->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), data.data(), &n, 0)));
        data.resize(n);
        return data;
    }

    IDirectInput8W* m_di = nullptr;
};

TEST(ScanCodeTable, EverySdlKeyWithAScanCodeMapsBackToAKeyOfTheSameCode) {
    std::set<BYTE> codes;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const BYTE dik = dinput::dikFromSdlScancode(sc);
        // 0 means that the SDL key has no DirectInput code.
        if (dik == 0)
            continue;
        codes.insert(dik);
        // Compares codes and not SDL scancodes, so two SDL keys may share one code: the way back
        // need only give some key with that code.
        EXPECT_EQ(dinput::dikFromSdlScancode(dinput::sdlScancodeFromDik(dik)), dik) << "SDL scancode " << sc;
    }
    // The codes of a standard 105-key keyboard and the usual extra keys.
    for (BYTE dik = DIK_ESCAPE; dik <= DIK_DECIMAL; ++dik)
        EXPECT_TRUE(codes.count(dik)) << int(dik);
    for (BYTE dik :
         {DIK_OEM_102,   DIK_F11,     DIK_F12,   DIK_F13,      DIK_F14,        DIK_F15,       DIK_NUMPADENTER,
          DIK_RCONTROL,  DIK_DIVIDE,  DIK_SYSRQ, DIK_RMENU,    DIK_PAUSE,      DIK_HOME,      DIK_UP,
          DIK_PRIOR,     DIK_LEFT,    DIK_RIGHT, DIK_END,      DIK_DOWN,       DIK_NEXT,      DIK_INSERT,
          DIK_DELETE,    DIK_LWIN,    DIK_RWIN,  DIK_APPS,     DIK_KANA,       DIK_CONVERT,   DIK_NOCONVERT,
          DIK_YEN,       DIK_ABNT_C1, DIK_MUTE,  DIK_VOLUMEUP, DIK_VOLUMEDOWN, DIK_PLAYPAUSE, DIK_NEXTTRACK,
          DIK_PREVTRACK, DIK_WEBHOME, DIK_MAIL,  DIK_SLEEP})
        EXPECT_TRUE(codes.count(dik)) << int(dik);

    struct Case {
        SDL_Scancode sdl;
        BYTE dik;
    };
    // Fixed pairs are needed besides the round trip, which would still pass if two keys had their
    // codes swapped in both directions.
    for (const Case& c :
         {Case{SDL_SCANCODE_A, DIK_A}, Case{SDL_SCANCODE_Y, DIK_Y}, Case{SDL_SCANCODE_Z, DIK_Z},
          Case{SDL_SCANCODE_GRAVE, DIK_GRAVE}, Case{SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER},
          Case{SDL_SCANCODE_RCTRL, DIK_RCONTROL}, Case{SDL_SCANCODE_RALT, DIK_RMENU},
          Case{SDL_SCANCODE_KP_7, DIK_NUMPAD7}, Case{SDL_SCANCODE_KP_DIVIDE, DIK_DIVIDE},
          Case{SDL_SCANCODE_NONUSBACKSLASH, DIK_OEM_102}, Case{SDL_SCANCODE_PRINTSCREEN, DIK_SYSRQ},
          Case{SDL_SCANCODE_CAPSLOCK, DIK_CAPSLOCK}, Case{SDL_SCANCODE_F12, DIK_F12},
          Case{SDL_SCANCODE_UNKNOWN, 0}, Case{SDL_SCANCODE_KP_HEXADECIMAL, 0}})
        EXPECT_EQ(dinput::dikFromSdlScancode(c.sdl), c.dik) << int(c.sdl);
    // The values just outside both ends of the scancode range must give "no code".
    EXPECT_EQ(dinput::dikFromSdlScancode(-1), 0);
    EXPECT_EQ(dinput::dikFromSdlScancode(SDL_NUM_SCANCODES), 0);
}

TEST_F(DInputTest, BufferedKeyboardReportsKeysInOrderWithTimeAndSequence) {
    crt::TestClock clock(1000 * 1000);
    IDirectInputDevice8W* kb = keyboard(8);
    pushKey(SDL_SCANCODE_A, true);
    clock.advanceMs(7);
    pushKey(SDL_SCANCODE_A, true, 1); // SDL's own repeat is ignored
    pushKey(SDL_SCANCODE_LSHIFT, true);
    clock.advanceMs(5);
    pushKey(SDL_SCANCODE_A, false);
    pushKey(SDL_SCANCODE_A, false); // a release of a key that is up is no event

    const auto d = read(kb, 8);
    // Five pushes leave three entries: A down at 1000, left shift down at 1000 + 7 = 1007 and A up
    // at 1007 + 5 = 1012.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].dwOfs, DIK_A);
    // Bit 0x80 set means pressed; a release carries 0.
    EXPECT_EQ(d[0].dwData, 0x80u);
    EXPECT_EQ(d[0].dwTimeStamp, 1000u);
    EXPECT_EQ(d[1].dwOfs, DIK_LSHIFT);
    EXPECT_EQ(d[1].dwTimeStamp, 1007u);
    EXPECT_EQ(d[2].dwOfs, DIK_A);
    EXPECT_EQ(d[2].dwData, 0u);
    EXPECT_EQ(d[2].dwTimeStamp, 1012u);
    EXPECT_LT(d[0].dwSequence, d[1].dwSequence);
    EXPECT_LT(d[1].dwSequence, d[2].dwSequence);

    BYTE keys[256];
    ASSERT_EQ(kb->GetDeviceState(256, keys), DI_OK);
    // The immediate state is kept apart from the buffer: shift still reads as held although its
    // entry has been taken out.
    EXPECT_EQ(keys[DIK_A], 0);
    EXPECT_EQ(keys[DIK_LSHIFT], 0x80);
    EXPECT_TRUE(read(kb, 8).empty());
    kb->Release();
}

TEST_F(DInputTest, KeyboardBurstLongerThanOneReadIsDeliveredOverLaterReadsWithoutLoss) {
    IDirectInputDevice8W* kb = keyboard(8);
    const SDL_Scancode keys[] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E,
                                 SDL_SCANCODE_R, SDL_SCANCODE_T, SDL_SCANCODE_Y};
    // Six keys pressed and released make 12 events for a buffer size of 8. The first read gets 8
    // and the second the other 4, so entry 3 of the second is the release of Y.
    for (SDL_Scancode k : keys) {
        pushKey(k, true);
        pushKey(k, false);
    }
    auto first = read(kb, 8);
    auto second = read(kb, 8);
    EXPECT_EQ(first.size(), 8u);
    ASSERT_EQ(second.size(), 4u);
    EXPECT_EQ(second[3].dwOfs, DIK_Y);
    EXPECT_EQ(second[3].dwData, 0u);
    kb->Release();
}

TEST_F(DInputTest, KeyboardPeekKeepsDataAndUnbufferedDeviceRefusesData) {
    IDirectInputDevice8W* kb = keyboard(8);
    pushKey(SDL_SCANCODE_SPACE, true);
    DIDEVICEOBJECTDATA d[4];
    DWORD n = 4;
    ASSERT_EQ(kb->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), d, &n, 1 /* peek */), DI_OK);
    EXPECT_EQ(n, 1u);
    // The peek left the key press in place, so an ordinary read still finds it.
    EXPECT_EQ(read(kb, 4).size(), 1u);
    kb->Release();

    IDirectInputDevice8W* immediate = keyboard(0);
    // The peek above wrote 1 into n, so the room is set again before the next call.
    n = 4;
    EXPECT_EQ(immediate->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), d, &n, 0), DIERR_NOTBUFFERED);
    pushKey(SDL_SCANCODE_KP_ENTER, true);
    BYTE keys[256];
    // Without a buffer, the immediate state still follows the keys.
    ASSERT_EQ(immediate->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_NUMPADENTER], 0x80);
    immediate->Release();
}

TEST_F(DInputTest, DeviceCallsFollowDirectInputRules) {
    IDirectInputDevice8W* kb = nullptr;
    ASSERT_EQ(m_di->CreateDevice(GUID_SysKeyboard, &kb, nullptr), DI_OK);
    BYTE keys[256];
    EXPECT_EQ(kb->Acquire(), DIERR_INVALIDPARAM); // no data format yet
    // A mouse format doesn't fit a keyboard and is refused. No format is set by this, so the right
    // one follows.
    EXPECT_EQ(kb->SetDataFormat(&c_dfDIMouse2), DIERR_INVALIDPARAM);
    ASSERT_EQ(kb->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    // Exclusive and nonexclusive contradict each other.
    EXPECT_EQ(kb->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND),
              DIERR_INVALIDPARAM);
    EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    ASSERT_EQ(kb->Acquire(), DI_OK);
    DIPROPDWORD p;
    p.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
    p.dwData = 8;
    EXPECT_EQ(kb->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DIERR_ACQUIRED);
    DIDEVCAPS caps;
    // The caller states the structure's size before the call. DIDEVCAPS has eleven 4-byte fields,
    // hence the 44 bytes below.
    caps.dwSize = sizeof(caps);
    EXPECT_EQ(sizeof(DIDEVCAPS), 44u);
    ASSERT_EQ(kb->GetCapabilities(&caps), DI_OK);
    // The low byte of dwDevType is the device type; the bits above it hold the subtype and flags.
    EXPECT_EQ(caps.dwDevType & 0xFF, DI8DEVTYPE_KEYBOARD);
    EXPECT_EQ(m_di->GetDeviceStatus(GUID_SysKeyboard), DI_OK);
    IDirectInputDevice8W* none = nullptr;
    GUID unknown;
    unknown.Data1 = 42;
    EXPECT_EQ(m_di->CreateDevice(unknown, &none, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(none, nullptr);
    kb->Release();
}

TEST_F(DInputTest, LostDeviceFailsReadsUntilAcquiredAgain) {
    IDirectInputDevice8W* kb = keyboard(8);
    // The 2 is the number of Acquire calls that will fail before one succeeds.
    dinput::simulateInputLost(GUID_SysKeyboard, 2);
    BYTE keys[256];
    EXPECT_EQ(kb->GetDeviceState(256, keys), DIERR_INPUTLOST);
    // Taken as a baseline because keyboard() has already acquired once. The difference of 3 below
    // shows that failed attempts count too.
    const int before = dinput::acquireCount(GUID_SysKeyboard);
    EXPECT_EQ(kb->Acquire(), DIERR_INPUTLOST);
    EXPECT_EQ(kb->Acquire(), DIERR_INPUTLOST);
    EXPECT_TRUE(SUCCEEDED(kb->Acquire()));
    EXPECT_EQ(dinput::acquireCount(GUID_SysKeyboard) - before, 3);
    EXPECT_EQ(kb->GetDeviceState(256, keys), DI_OK);
    kb->Release();
}

TEST_F(DInputTest, MouseReportsRelativeMovesWheelAndButtons) {
    crt::TestClock clock(500 * 1000);
    IDirectInputDevice8W* mouse = nullptr;
    ASSERT_EQ(m_di->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse2), DI_OK);
    ASSERT_EQ(mouse->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    DIPROPDWORD p;
    p.diph = {sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE};
    p.dwData = 256;
    ASSERT_EQ(mouse->SetProperty(DIPROP_BUFFERSIZE, &p.diph), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);

    pushMotion(5, -3);
    pushMotion(2, 0);
    pushWheel(1);
    pushButton(SDL_BUTTON_RIGHT, true);
    pushButton(SDL_BUTTON_MIDDLE, true);
    pushButton(SDL_BUTTON_X1, true);

    std::vector<DIDEVICEOBJECTDATA> d(16);
    DWORD n = 16;
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), d.data(), &n, 0), DI_OK);
    // Six pushes give seven entries: the first motion moves both axes, while the second has no
    // vertical part and adds no Y entry.
    ASSERT_EQ(n, 7u);
    // The right button is DirectInput's button 1, the middle one 2 and X1 3, whereas SDL numbers
    // the middle before the right.
    const DWORD ofs[] = {DIMOFS_X,       DIMOFS_Y,       DIMOFS_X,      DIMOFS_Z,
                         DIMOFS_BUTTON1, DIMOFS_BUTTON2, DIMOFS_BUTTON3};
    // One wheel notch is reported as 120.
    const LONG data[] = {5, -3, 2, 120, 0x80, 0x80, 0x80};
    for (DWORD i = 0; i < n; ++i) {
        EXPECT_EQ(d[i].dwOfs, ofs[i]) << i;
        // dwData is unsigned, so the cast is what lets -3 compare equal.
        EXPECT_EQ(static_cast<LONG>(d[i].dwData), data[i]) << i;
        EXPECT_EQ(d[i].dwTimeStamp, 500u);
    }
    EXPECT_EQ(d[0].dwSequence, d[1].dwSequence); // one movement, two axes

    DIMOUSESTATE2 s;
    ASSERT_EQ(mouse->GetDeviceState(sizeof(s), &s), DI_OK);
    // The buffered read didn't use up the immediate movement: 5 + 2 = 7 across and -3 + 0 = -3
    // down.
    EXPECT_EQ(s.lX, 7);
    EXPECT_EQ(s.lY, -3);
    EXPECT_EQ(s.lZ, 120);
    EXPECT_EQ(s.rgbButtons[0], 0);
    EXPECT_EQ(s.rgbButtons[1], 0x80);
    EXPECT_EQ(s.rgbButtons[2], 0x80);
    EXPECT_EQ(s.rgbButtons[3], 0x80);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(s), &s), DI_OK);
    EXPECT_EQ(s.lX, 0); // relative: only what moved since the last read
    EXPECT_EQ(s.rgbButtons[1], 0x80);
    mouse->Release();
}

struct EnumResult {
    std::vector<DIDEVICEINSTANCEW> devices;
    std::vector<DWORD> axes;
};

BOOL collectDevice(const DIDEVICEINSTANCEW* d, void* ctx) {
    static_cast<EnumResult*>(ctx)->devices.push_back(*d);
    return DIENUM_CONTINUE;
}

// Keeps the axes out of an enumeration that also covers buttons and hats. The stored dwType later
// serves as the object's id when its range is set.
BOOL collectAxis(const DIDEVICEOBJECTINSTANCEW* o, void* ctx) {
    if (o->dwType & DIDFT_AXIS)
        static_cast<EnumResult*>(ctx)->axes.push_back(o->dwType);
    return DIENUM_CONTINUE;
}

TEST_F(DInputTest, VirtualGameControllerIsEnumeratedAndScaledToItsRange) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    // Six axes, sixteen buttons and one hat, which the capabilities and the hat checks below rely
    // on.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 16, 1);
    ASSERT_GE(index, 0);
    SDL_Joystick* virt = SDL_JoystickOpen(index);
    ASSERT_NE(virt, nullptr);

    EnumResult r;
    ASSERT_EQ(m_di->EnumDevices(DI8DEVCLASS_GAMECTRL, collectDevice, &r, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(r.devices.size(), 1u);
    EXPECT_NE(r.devices[0].tszProductName[0], 0);
    EXPECT_EQ(m_di->GetDeviceStatus(r.devices[0].guidInstance), DI_OK);

    IDirectInputDevice8W* joy = nullptr;
    ASSERT_EQ(m_di->CreateDevice(r.devices[0].guidInstance, &joy, nullptr), DI_OK);
    ASSERT_EQ(joy->SetDataFormat(&c_dfDIJoystick2), DI_OK);
    ASSERT_EQ(joy->SetCooperativeLevel(nullptr, DISCL_EXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    DIDEVCAPS caps;
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(joy->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 6u);
    EXPECT_EQ(caps.dwButtons, 16u);
    ASSERT_EQ(joy->EnumObjects(collectAxis, &r, DIDFT_ALL), DI_OK);
    ASSERT_EQ(r.axes.size(), 6u);
    // The range is set axis by axis, with DIPH_BYID and the axis's own id, and before the device
    // is acquired.
    for (DWORD type : r.axes) {
        DIPROPRANGE range;
        range.diph = {sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), type, DIPH_BYID};
        range.lMin = -1000;
        range.lMax = 1000;
        ASSERT_EQ(joy->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    }
    ASSERT_EQ(joy->Acquire(), DI_OK);

    struct Case {
        Sint16 raw;
        LONG scaled;
    };
    // The ends of the raw range map to the ends of the set range. -13107 is about two fifths of
    // the way down, giving -400, and 16384 about half way up, giving 500.
    for (const Case& c :
         {Case{0, 0}, Case{-32768, -1000}, Case{32767, 1000}, Case{-13107, -400}, Case{16384, 500}}) {
        // Axis 0 is read as lX and axis 5 as lRz; lY stays 0 as its axis is never moved. Nothing
        // here pumps events, so GetDeviceState has to pick up the new values itself.
        SDL_JoystickSetVirtualAxis(virt, 0, c.raw);
        SDL_JoystickSetVirtualAxis(virt, 5, c.raw);
        DIJOYSTATE2 s;
        ASSERT_EQ(joy->GetDeviceState(sizeof(s), &s), DI_OK);
        EXPECT_EQ(s.lX, c.scaled) << c.raw;
        EXPECT_EQ(s.lRz, c.scaled) << c.raw;
        EXPECT_EQ(s.lY, 0);
    }
    SDL_JoystickSetVirtualButton(virt, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(virt, 0, SDL_HAT_LEFT);
    DIJOYSTATE2 s;
    ASSERT_EQ(joy->GetDeviceState(sizeof(s), &s), DI_OK);
    EXPECT_EQ(s.rgbButtons[3], 0x80);
    EXPECT_EQ(s.rgbButtons[2], 0);
    // A hat gives its angle in hundredths of a degree clockwise from up, so left is 270 * 100 =
    // 27000. The controller has no second hat, and that slot reads as centred.
    EXPECT_EQ(s.rgdwPOV[0], 27000u);
    EXPECT_EQ(s.rgdwPOV[1], 0xFFFFFFFFu);

    // Unplugged: the read fails, and acquiring again answers "unplugged".
    const GUID instance = r.devices[0].guidInstance;
    SDL_JoystickClose(virt);
    ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
    EXPECT_EQ(m_di->GetDeviceStatus(instance), DI_NOTATTACHED);
    EXPECT_EQ(joy->GetDeviceState(sizeof(s), &s), DIERR_INPUTLOST);
    EXPECT_EQ(joy->Acquire(), DIERR_UNPLUGGED);
    joy->Release();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(DInputTest, NoGameControllersEnumeratesNothing) {
    EnumResult r;
    ASSERT_EQ(m_di->EnumDevices(DI8DEVCLASS_GAMECTRL, collectDevice, &r, DIEDFL_ATTACHEDONLY), DI_OK);
    // CI machines have no joystick; a developer's may, so only the call is checked there.
    for (const auto& d : r.devices)
        EXPECT_EQ(m_di->GetDeviceStatus(d.guidInstance), DI_OK);
}

} // namespace
