/*
 * Defines the types, constants and abstract interfaces through which a program finds input devices
 * and reads their state or their buffered events. DirectInput8Create yields an IDirectInput8W,
 * which enumerates devices and creates an IDirectInputDevice8W from a GUID. A device is given its
 * data format, cooperative level and properties before Acquire; GetDeviceState then takes a
 * snapshot and GetDeviceData drains events. The data format ties these together, since it fixes
 * both the snapshot's layout and the offsets that events report in dwOfs. For the keyboard those
 * offsets are the DIK codes, which index its 256 state bytes.
 */
#pragma once
// DirectInput 8 for the keyboard, the mouse and game controllers, over SDL2.
//
// The keyboard and the mouse see every SDL event when the window's message
// queue reads it (win32::pumpEvents, before it becomes a window message),
// stamped with crt::getTickCount(). SDL's own key repeat is
// ignored: repeat is the program's business. Game controllers are SDL
// joysticks; the joystick subsystem is started by the first enumeration of
// game controllers. Axes report SDL's -32768..32767 scaled into the range set
// with DIPROP_RANGE (0..65535 until then).
//
// Differences from the Windows runtime: a device stays acquired from Acquire
// to Unacquire whatever window has the focus (SDL releases held keys when the
// window loses the focus, so no key stays down); the keyboard buffer holds at
// least 256 events, whatever DIPROP_BUFFERSIZE asks, so a long frame loses no
// key release; the mouse is not captured in exclusive mode.

#include "platform/win32/Win32Types.h"

#include <cstddef>
#include <cstdint>

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

// Results.
constexpr HRESULT DI_OK = S_OK;
// The three S_FALSE results share one value, so only the method that returned it tells which is
// meant. They count as success: FAILED() does not catch a buffer overflow, which needs an explicit
// comparison.
constexpr HRESULT DI_NOTATTACHED = S_FALSE;
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
constexpr HRESULT DI_PROPNOEFFECT = S_FALSE;
// Codes of the form 0x8007xxxx wrap a Win32 error number in the low word, here 0x1E. The cast is
// needed because the literal is unsigned and HRESULT is signed; the set top bit makes the value
// negative, which is what FAILED() tests.
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOTFOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT DIERR_UNPLUGGED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);

// Cooperative levels.
constexpr DWORD DISCL_EXCLUSIVE = 0x01;
// The levels are bits to be combined: DirectInput expects one of exclusive or nonexclusive
// together with one of foreground or background, for example 0x02 | 0x04 = 0x06. DISCL_NOWINKEY is
// an optional addition.
constexpr DWORD DISCL_NONEXCLUSIVE = 0x02;
constexpr DWORD DISCL_FOREGROUND = 0x04;
constexpr DWORD DISCL_BACKGROUND = 0x08;
constexpr DWORD DISCL_NOWINKEY = 0x10;

// Device classes and types, enumeration flags and answers.
constexpr DWORD DI8DEVCLASS_ALL = 0;
// Classes are plain numbers, not bits, so they cannot be ORed together. They stop at 4 while the
// device types below start at 0x12, which lets a single devType argument carry either kind.
constexpr DWORD DI8DEVCLASS_DEVICE = 1;
constexpr DWORD DI8DEVCLASS_POINTER = 2;
constexpr DWORD DI8DEVCLASS_KEYBOARD = 3;
constexpr DWORD DI8DEVCLASS_GAMECTRL = 4;
// In DirectInput the type is the low byte of dwDevType and a subtype may sit in the next byte, so
// mask with 0xFF before comparing.
constexpr DWORD DI8DEVTYPE_MOUSE = 0x12;
constexpr DWORD DI8DEVTYPE_KEYBOARD = 0x13;
constexpr DWORD DI8DEVTYPE_JOYSTICK = 0x14;
constexpr DWORD DI8DEVTYPE_GAMEPAD = 0x15;
constexpr DWORD DIEDFL_ALLDEVICES = 0;
constexpr DWORD DIEDFL_ATTACHEDONLY = 1;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;
constexpr DWORD DIDC_ATTACHED = 0x01;

// Object types; the instance number sits in bits 8..23.
constexpr DWORD DIDFT_ALL = 0x00;
constexpr DWORD DIDFT_RELAXIS = 0x01;
constexpr DWORD DIDFT_ABSAXIS = 0x02;
// The union of the two axis bits (0x01 | 0x02), so type & DIDFT_AXIS is nonzero for relative and
// absolute axes alike. DIDFT_BUTTON joins 0x04 and 0x08 the same way.
constexpr DWORD DIDFT_AXIS = 0x03;
constexpr DWORD DIDFT_PSHBUTTON = 0x04;
constexpr DWORD DIDFT_TGLBUTTON = 0x08;
constexpr DWORD DIDFT_BUTTON = 0x0C;
constexpr DWORD DIDFT_POV = 0x10;
// Masking before the shift keeps an oversized n out of bits 24..31. Instance 2 gives 0x200; ORed
// with DIDFT_ABSAXIS it becomes the object id 0x202.
constexpr DWORD DIDFT_MAKEINSTANCE(DWORD n) {
    return (n & 0xFFFF) << 8;
}
// Undoes DIDFT_MAKEINSTANCE: 0x202 >> 8 is 2. The mask drops whatever was in bits 24..31.
constexpr DWORD DIDFT_GETINSTANCE(DWORD type) {
    return (type >> 8) & 0xFFFF;
}
// Keeps the kind bits only, so 0x202 yields 0x02, DIDFT_ABSAXIS.
constexpr DWORD DIDFT_GETTYPE(DWORD type) {
    return type & 0xFF;
}

// Property headers.
constexpr DWORD DIPH_DEVICE = 0;
// The dwHow value decides how dwObj is read: as an offset into the data format here, as a type and
// instance id for DIPH_BYID, and as 0 for DIPH_DEVICE, which addresses the whole device.
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPH_BYID = 2;

using DIPROPID = uintptr_t;
// Property ids are small integers held in a pointer-sized type, not addresses, so they must not be
// dereferenced.
constexpr DIPROPID DIPROP_BUFFERSIZE = 1;
constexpr DIPROPID DIPROP_RANGE = 4;

// SetProperty receives a pointer to this header alone, so it has to stay the first member of each
// property structure for the payload behind it to be reachable. The sizes default to 0: the caller
// sets dwSize to the size of the whole structure and dwHeaderSize to that of the header.
struct DIPROPHEADER {
    DWORD dwSize = 0;
    DWORD dwHeaderSize = 0;
    DWORD dwObj = 0;
    DWORD dwHow = 0;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData = 0;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin = 0;
    LONG lMax = 0;
};

// Buffered data.
struct DIDEVICEOBJECTDATA {
    // Names the object that changed, as an offset in the data format: a DIK code for the keyboard,
    // a DIMOFS value for the mouse.
    DWORD dwOfs = 0;
    // For keys and buttons DirectInput signals a press with bit 0x80 and a release with that bit
    // clear; for axes this is the axis value.
    DWORD dwData = 0;
    DWORD dwTimeStamp = 0;
    DWORD dwSequence = 0;
    // Pointer-sized, so the size of the structure depends on the platform. Pass
    // sizeof(DIDEVICEOBJECTDATA) to GetDeviceData rather than a fixed number.
    uintptr_t uAppData = 0;
};

// Device states.
struct DIMOUSESTATE2 {
    LONG lX = 0;
    LONG lY = 0;
    LONG lZ = 0;
    // A held button has bit 0x80 set, so test that bit instead of comparing with 1.
    BYTE rgbButtons[8] = {};
};
// The DIMOFS values are byte offsets into DIMOUSESTATE2 and must change with it.
constexpr DWORD DIMOFS_X = 0;
constexpr DWORD DIMOFS_Y = 4;
constexpr DWORD DIMOFS_Z = 8;
// Buttons begin after three 4-byte axes, 3 * 4 = 12, so dwOfs - DIMOFS_BUTTON0 is the index in
// rgbButtons. The last, 19, is the final byte of the 20-byte structure.
constexpr DWORD DIMOFS_BUTTON0 = 12;
constexpr DWORD DIMOFS_BUTTON1 = 13;
constexpr DWORD DIMOFS_BUTTON2 = 14;
constexpr DWORD DIMOFS_BUTTON3 = 15;
constexpr DWORD DIMOFS_BUTTON4 = 16;
constexpr DWORD DIMOFS_BUTTON5 = 17;
constexpr DWORD DIMOFS_BUTTON6 = 18;
constexpr DWORD DIMOFS_BUTTON7 = 19;

// Member order is part of the contract, because offsets refer to it: eight LONGs take bytes 0..31,
// the POVs 32..47, the buttons 48..175, and three further groups of eight LONGs bring the total to
// 272.
struct DIJOYSTATE2 {
    LONG lX = 0, lY = 0, lZ = 0;
    LONG lRx = 0, lRy = 0, lRz = 0;
    LONG rglSlider[2] = {};
    // DirectInput gives hundredths of a degree clockwise from up, so 9000 is right, and all bits
    // set when centred. The default 0 therefore reads as up, not as centred.
    DWORD rgdwPOV[4] = {};
    BYTE rgbButtons[128] = {};
    LONG lVX = 0, lVY = 0, lVZ = 0, lVRx = 0, lVRy = 0, lVRz = 0;
    LONG rglVSlider[2] = {};
    LONG lAX = 0, lAY = 0, lAZ = 0, lARx = 0, lARy = 0, lARz = 0;
    LONG rglASlider[2] = {};
    LONG lFX = 0, lFY = 0, lFZ = 0, lFRx = 0, lFRy = 0, lFRz = 0;
    LONG rglFSlider[2] = {};
};

// Data formats: what GetDeviceState fills (256 key bytes, DIMOUSESTATE2 or
// DIJOYSTATE2).
struct DIDATAFORMAT {
    // These members have no defaults, unlike those of the other structures here, so a local
    // DIDATAFORMAT starts indeterminate unless it is initialized.
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const void* rgodf;
};
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse2;
extern const DIDATAFORMAT c_dfDIJoystick2;

struct DIDEVCAPS {
    DWORD dwSize = 0;
    DWORD dwFlags = 0;
    DWORD dwDevType = 0;
    DWORD dwAxes = 0;
    DWORD dwButtons = 0;
    DWORD dwPOVs = 0;
    DWORD dwFFSamplePeriod = 0;
    DWORD dwFFMinTimeResolution = 0;
    DWORD dwFirmwareRevision = 0;
    DWORD dwHardwareRevision = 0;
    DWORD dwFFDriverVersion = 0;
};

struct DIDEVICEINSTANCEW {
    DWORD dwSize = 0;
    // Identifies one particular device and is the GUID to hand to CreateDevice; guidProduct
    // identifies the model, which several attached devices can share.
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType = 0;
    wchar_t tszInstanceName[260] = {};
    wchar_t tszProductName[260] = {};
    GUID guidFFDriver;
    WORD wUsagePage = 0;
    WORD wUsage = 0;
};

struct DIDEVICEOBJECTINSTANCEW {
    DWORD dwSize = 0;
    GUID guidType;
    DWORD dwOfs = 0;
    // Combines kind and instance number; split it with DIDFT_GETTYPE and DIDFT_GETINSTANCE. It is
    // also the form of id that DIPH_BYID expects in dwObj.
    DWORD dwType = 0;
    DWORD dwFlags = 0;
    wchar_t tszName[260] = {};
    DWORD dwFFMaxForce = 0;
    DWORD dwFFForceResolution = 0;
    WORD wCollectionNumber = 0;
    WORD wDesignatorIndex = 0;
    WORD wUsagePage = 0;
    WORD wUsage = 0;
    DWORD dwDimension = 0;
    WORD wExponent = 0;
    WORD wReportId = 0;
};

using LPDIENUMDEVICESCALLBACKW = BOOL (*)(const DIDEVICEINSTANCEW* instance, void* context);
using LPDIENUMDEVICEOBJECTSCALLBACKW = BOOL (*)(const DIDEVICEOBJECTINSTANCEW* object, void* context);

extern const GUID GUID_SysMouse;
extern const GUID GUID_SysKeyboard;
extern const GUID GUID_Joystick;
extern const GUID IID_IDirectInput8W;
// The object GUIDs appear in guidType and tell one axis from another, which the DIDFT kind bits
// cannot do.
extern const GUID GUID_XAxis;
extern const GUID GUID_YAxis;
extern const GUID GUID_ZAxis;
extern const GUID GUID_RxAxis;
extern const GUID GUID_RyAxis;
extern const GUID GUID_RzAxis;
extern const GUID GUID_Slider;
extern const GUID GUID_Button;
extern const GUID GUID_POV;

// A single input device, used through a reference-counted pointer. In DirectInput the data format
// must be set before Acquire, and reading before Acquire answers DIERR_NOTACQUIRED. After
// DIERR_INPUTLOST the caller has to call Acquire again before reads can succeed.
class IDirectInputDevice8W {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    virtual HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void* context, DWORD flags) = 0;
    virtual HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // The size must agree with the chosen data format: 256 for the keyboard, sizeof(DIMOUSESTATE2)
    // or sizeof(DIJOYSTATE2) for the others.
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
    // In DirectInput inOut carries the capacity of data in elements on entry and the number of
    // events delivered on return, so it must be reset before each call. Buffering has to be
    // enabled through DIPROP_BUFFERSIZE first.
    virtual HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT Poll() = 0;

protected:
    // Protected so that delete through the interface does not compile; references are given up
    // with Release.
    virtual ~IDirectInputDevice8W() = default;
};

// The entry object that finds and creates devices. Like a device it is reference-counted and
// cannot be deleted through this interface.
class IDirectInput8W {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8W** device, void* outer) = 0;
    // The callback steers the walk by its return value: DIENUM_CONTINUE asks for the next device,
    // DIENUM_STOP ends it. The context pointer is the caller's own, for carrying results out of
    // the callback.
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKW callback, void* context,
                                DWORD flags) = 0;
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;

protected:
    virtual ~IDirectInput8W() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** out, void* outer);

// DirectInput key codes: set-1 scan codes, 0x80 added for E0-prefixed keys.
constexpr BYTE DIK_ESCAPE = 0x01;
constexpr BYTE DIK_1 = 0x02;
constexpr BYTE DIK_2 = 0x03;
constexpr BYTE DIK_3 = 0x04;
constexpr BYTE DIK_4 = 0x05;
constexpr BYTE DIK_5 = 0x06;
constexpr BYTE DIK_6 = 0x07;
constexpr BYTE DIK_7 = 0x08;
constexpr BYTE DIK_8 = 0x09;
constexpr BYTE DIK_9 = 0x0A;
// Zero follows 9 as on the key row, so code = digit + 1 holds for 1 to 9 only.
constexpr BYTE DIK_0 = 0x0B;
constexpr BYTE DIK_MINUS = 0x0C;
constexpr BYTE DIK_EQUALS = 0x0D;
constexpr BYTE DIK_BACK = 0x0E;
constexpr BYTE DIK_TAB = 0x0F;
// Codes follow key positions on a US layout, not the alphabet: A is 0x1E but B is 0x30. Arithmetic
// on letters does not work, and the character a key types depends on the user's layout.
constexpr BYTE DIK_Q = 0x10;
constexpr BYTE DIK_W = 0x11;
constexpr BYTE DIK_E = 0x12;
constexpr BYTE DIK_R = 0x13;
constexpr BYTE DIK_T = 0x14;
constexpr BYTE DIK_Y = 0x15;
constexpr BYTE DIK_U = 0x16;
constexpr BYTE DIK_I = 0x17;
constexpr BYTE DIK_O = 0x18;
constexpr BYTE DIK_P = 0x19;
constexpr BYTE DIK_LBRACKET = 0x1A;
constexpr BYTE DIK_RBRACKET = 0x1B;
constexpr BYTE DIK_RETURN = 0x1C;
constexpr BYTE DIK_LCONTROL = 0x1D;
constexpr BYTE DIK_A = 0x1E;
constexpr BYTE DIK_S = 0x1F;
constexpr BYTE DIK_D = 0x20;
constexpr BYTE DIK_F = 0x21;
constexpr BYTE DIK_G = 0x22;
constexpr BYTE DIK_H = 0x23;
constexpr BYTE DIK_J = 0x24;
constexpr BYTE DIK_K = 0x25;
constexpr BYTE DIK_L = 0x26;
constexpr BYTE DIK_SEMICOLON = 0x27;
constexpr BYTE DIK_APOSTROPHE = 0x28;
constexpr BYTE DIK_GRAVE = 0x29;
constexpr BYTE DIK_LSHIFT = 0x2A;
constexpr BYTE DIK_BACKSLASH = 0x2B;
constexpr BYTE DIK_Z = 0x2C;
constexpr BYTE DIK_X = 0x2D;
constexpr BYTE DIK_C = 0x2E;
constexpr BYTE DIK_V = 0x2F;
constexpr BYTE DIK_B = 0x30;
constexpr BYTE DIK_N = 0x31;
constexpr BYTE DIK_M = 0x32;
constexpr BYTE DIK_COMMA = 0x33;
constexpr BYTE DIK_PERIOD = 0x34;
constexpr BYTE DIK_SLASH = 0x35;
constexpr BYTE DIK_RSHIFT = 0x36;
constexpr BYTE DIK_MULTIPLY = 0x37;
constexpr BYTE DIK_LMENU = 0x38;
constexpr BYTE DIK_SPACE = 0x39;
constexpr BYTE DIK_CAPITAL = 0x3A;
constexpr BYTE DIK_F1 = 0x3B;
constexpr BYTE DIK_F2 = 0x3C;
constexpr BYTE DIK_F3 = 0x3D;
constexpr BYTE DIK_F4 = 0x3E;
constexpr BYTE DIK_F5 = 0x3F;
constexpr BYTE DIK_F6 = 0x40;
constexpr BYTE DIK_F7 = 0x41;
constexpr BYTE DIK_F8 = 0x42;
constexpr BYTE DIK_F9 = 0x43;
constexpr BYTE DIK_F10 = 0x44;
constexpr BYTE DIK_NUMLOCK = 0x45;
constexpr BYTE DIK_SCROLL = 0x46;
// The keypad is numbered row by row from the top, with DIK_SUBTRACT and DIK_ADD in between, so its
// digits are not consecutive either.
constexpr BYTE DIK_NUMPAD7 = 0x47;
constexpr BYTE DIK_NUMPAD8 = 0x48;
constexpr BYTE DIK_NUMPAD9 = 0x49;
constexpr BYTE DIK_SUBTRACT = 0x4A;
constexpr BYTE DIK_NUMPAD4 = 0x4B;
constexpr BYTE DIK_NUMPAD5 = 0x4C;
constexpr BYTE DIK_NUMPAD6 = 0x4D;
constexpr BYTE DIK_ADD = 0x4E;
constexpr BYTE DIK_NUMPAD1 = 0x4F;
constexpr BYTE DIK_NUMPAD2 = 0x50;
constexpr BYTE DIK_NUMPAD3 = 0x51;
constexpr BYTE DIK_NUMPAD0 = 0x52;
constexpr BYTE DIK_DECIMAL = 0x53;
constexpr BYTE DIK_OEM_102 = 0x56;
constexpr BYTE DIK_F11 = 0x57;
constexpr BYTE DIK_F12 = 0x58;
constexpr BYTE DIK_F13 = 0x64;
constexpr BYTE DIK_F14 = 0x65;
constexpr BYTE DIK_F15 = 0x66;
constexpr BYTE DIK_KANA = 0x70;
constexpr BYTE DIK_ABNT_C1 = 0x73;
constexpr BYTE DIK_CONVERT = 0x79;
constexpr BYTE DIK_NOCONVERT = 0x7B;
constexpr BYTE DIK_YEN = 0x7D;
constexpr BYTE DIK_ABNT_C2 = 0x7E;
constexpr BYTE DIK_NUMPADEQUALS = 0x8D;
constexpr BYTE DIK_PREVTRACK = 0x90;
constexpr BYTE DIK_AT = 0x91;
constexpr BYTE DIK_COLON = 0x92;
constexpr BYTE DIK_UNDERLINE = 0x93;
constexpr BYTE DIK_KANJI = 0x94;
constexpr BYTE DIK_STOP = 0x95;
constexpr BYTE DIK_AX = 0x96;
constexpr BYTE DIK_UNLABELED = 0x97;
constexpr BYTE DIK_NEXTTRACK = 0x99;
// The main Return key plus the prefix bit: 0x1C + 0x80 = 0x9C. The two Enter keys are thus
// separate codes, and code wanting either must test both.
constexpr BYTE DIK_NUMPADENTER = 0x9C;
constexpr BYTE DIK_RCONTROL = 0x9D;
constexpr BYTE DIK_MUTE = 0xA0;
constexpr BYTE DIK_CALCULATOR = 0xA1;
constexpr BYTE DIK_PLAYPAUSE = 0xA2;
constexpr BYTE DIK_MEDIASTOP = 0xA4;
constexpr BYTE DIK_VOLUMEDOWN = 0xAE;
constexpr BYTE DIK_VOLUMEUP = 0xB0;
constexpr BYTE DIK_WEBHOME = 0xB2;
constexpr BYTE DIK_NUMPADCOMMA = 0xB3;
constexpr BYTE DIK_DIVIDE = 0xB5;
constexpr BYTE DIK_SYSRQ = 0xB7;
constexpr BYTE DIK_RMENU = 0xB8;
constexpr BYTE DIK_PAUSE = 0xC5;
// The navigation keys are their keypad counterparts plus 0x80: Home is 0x47 + 0x80 = 0xC7,
// matching DIK_NUMPAD7.
constexpr BYTE DIK_HOME = 0xC7;
constexpr BYTE DIK_UP = 0xC8;
constexpr BYTE DIK_PRIOR = 0xC9;
constexpr BYTE DIK_LEFT = 0xCB;
constexpr BYTE DIK_RIGHT = 0xCD;
constexpr BYTE DIK_END = 0xCF;
constexpr BYTE DIK_DOWN = 0xD0;
constexpr BYTE DIK_NEXT = 0xD1;
constexpr BYTE DIK_INSERT = 0xD2;
constexpr BYTE DIK_DELETE = 0xD3;
constexpr BYTE DIK_LWIN = 0xDB;
constexpr BYTE DIK_RWIN = 0xDC;
constexpr BYTE DIK_APPS = 0xDD;
constexpr BYTE DIK_POWER = 0xDE;
constexpr BYTE DIK_SLEEP = 0xDF;
constexpr BYTE DIK_WAKE = 0xE3;
constexpr BYTE DIK_WEBSEARCH = 0xE5;
constexpr BYTE DIK_WEBFAVORITES = 0xE6;
constexpr BYTE DIK_WEBREFRESH = 0xE7;
constexpr BYTE DIK_WEBSTOP = 0xE8;
constexpr BYTE DIK_WEBFORWARD = 0xE9;
constexpr BYTE DIK_WEBBACK = 0xEA;
constexpr BYTE DIK_MYCOMPUTER = 0xEB;
constexpr BYTE DIK_MAIL = 0xEC;
constexpr BYTE DIK_MEDIASELECT = 0xED;

// Alternate names.
constexpr BYTE DIK_BACKSPACE = DIK_BACK;
// Aliases equal the codes they rename, so a switch that lists both names has duplicate cases and
// does not compile.
constexpr BYTE DIK_NUMPADSTAR = DIK_MULTIPLY;
constexpr BYTE DIK_LALT = DIK_LMENU;
constexpr BYTE DIK_CAPSLOCK = DIK_CAPITAL;
constexpr BYTE DIK_NUMPADMINUS = DIK_SUBTRACT;
constexpr BYTE DIK_NUMPADPLUS = DIK_ADD;
constexpr BYTE DIK_NUMPADPERIOD = DIK_DECIMAL;
constexpr BYTE DIK_NUMPADSLASH = DIK_DIVIDE;
constexpr BYTE DIK_RALT = DIK_RMENU;
constexpr BYTE DIK_UPARROW = DIK_UP;
constexpr BYTE DIK_PGUP = DIK_PRIOR;
constexpr BYTE DIK_LEFTARROW = DIK_LEFT;
constexpr BYTE DIK_RIGHTARROW = DIK_RIGHT;
constexpr BYTE DIK_DOWNARROW = DIK_DOWN;
constexpr BYTE DIK_PGDN = DIK_NEXT;
// Shares 0x90 with the previous-track key, so the code alone cannot tell the two apart.
constexpr BYTE DIK_CIRCUMFLEX = DIK_PREVTRACK;

namespace dinput {

// DirectInput key code of an SDL scancode; 0 when the key has none.
BYTE dikFromSdlScancode(int sdlScancode);
// The SDL scancode of a DirectInput key code (0 = SDL_SCANCODE_UNKNOWN).
int sdlScancodeFromDik(BYTE dik);

// Test hooks, for every existing device of a kind (GUID_SysKeyboard,
// GUID_SysMouse or GUID_Joystick). The devices answer DIERR_INPUTLOST to
// their next read; Acquire then answers DIERR_INPUTLOST acquireFailures times
// before it succeeds.
void simulateInputLost(REFGUID kind, int acquireFailures);
// Acquire calls on the existing devices of a kind so far.
int acquireCount(REFGUID kind);

} // namespace dinput
