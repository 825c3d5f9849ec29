/*
 * Implements DirectInput 8 keyboards, mice and game controllers on top of SDL2. A DirectInput8
 * object hooks the SDL events and, under one mutex, passes key and mouse events to its registered
 * devices, which keep a current state and a bounded event queue; joysticks are instead read from
 * SDL when asked for their state. A device needs its data format, then Acquire, before it can be
 * read, and its properties can be set only while it is not acquired. A global list of live devices
 * serves the functions in dinput that simulate lost input and count acquisitions.
 */
#include "platform/dinput/DInput.h"

#include "platform/crt/TickCount.h"
#include "platform/win32/Keyboard.h"
#include "platform/win32/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The kind shared by all game controller devices. CreateDevice does not accept it: a controller is
// created from the instance GUID that EnumDevices reports.
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8W = {
    0xBF798031, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
const GUID GUID_XAxis = {0xA36D02E0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_YAxis = {0xA36D02E1, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_ZAxis = {0xA36D02E2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RxAxis = {0xA36D02F4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RyAxis = {0xA36D02F5, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_RzAxis = {0xA36D02E3, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Slider = {0xA36D02E4, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Button = {0xA36D02F0, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_POV = {0xA36D02F2, 0xC9F3, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// SetDataFormat compares the address of these objects, not their content, so a caller's copy with
// equal fields is refused. The fourth field is the state size that GetDeviceState of the matching
// device insists on.
const DIDATAFORMAT c_dfDIKeyboard = {24, 16, 0x2, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse2 = {24, 16, 0x2, sizeof(DIMOUSESTATE2), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2 = {24, 16, 0x1, sizeof(DIJOYSTATE2), 0, nullptr};

namespace {

// Smallest queue a buffered keyboard gets, however few events the caller asks for.
constexpr DWORD kMinKeyboardBuffer = 256;
constexpr DWORD DIGDD_PEEK = 0x1;
// Six axes and two sliders, the axis fields that GetDeviceState fills in DIJOYSTATE2.
constexpr int kMaxAxes = 8;
constexpr int kMaxPovs = 4;
constexpr int kMaxButtons = 128;
// Tells GUIDs made by instanceGuid from all others; joystickIdFromGuid checks it together with
// Data3.
constexpr uint16_t kJoystickGuidMark = 0x4A53;

class DirectInput8;

// Game controller instances are named by SDL's joystick instance id.
GUID instanceGuid(SDL_JoystickID id) {
    GUID g;
    g.Data1 = static_cast<uint32_t>(id);
    // The id travels in Data1, and Data2 and Data3 identify the GUID as one of ours.
    // joystickIdFromGuid has to change together with this layout.
    g.Data2 = kJoystickGuidMark;
    g.Data3 = 0x0001;
    return g;
}

bool joystickIdFromGuid(REFGUID g, SDL_JoystickID* id) {
    // On a mismatch `id` is left unwritten, so callers must test the result before using it.
    if (g.Data2 != kJoystickGuidMark || g.Data3 != 0x0001)
        return false;
    *id = static_cast<SDL_JoystickID>(g.Data1);
    return true;
}

// Index of the attached joystick with this instance id, or -1.
int joystickIndex(SDL_JoystickID id) {
    // Without the subsystem there is nothing to search, and the caller sees the same -1 as for a
    // controller that was unplugged.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return -1;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        // SDL's device indices shift as controllers come and go while the instance id stays, so
        // the index is looked up afresh each time and should not be stored.
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            return i;
    }
    return -1;
}

// Decodes UTF-8 into at most capacity - 1 characters plus the terminator, cutting longer text off.
// Null is treated as empty text; capacity must be at least 1, as the terminator is written in any
// case.
void utf8ToWide(const char* text, wchar_t* out, size_t capacity) {
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p && n + 1 < capacity) {
        uint32_t c = *p++;
        int extra = 0;
        // The lead byte tells how many continuation bytes follow and keeps only its payload bits.
        // E2 82 AC starts as 2 with two to come, grows to 0x82 and ends as 0x20AC.
        if (c >= 0xF0) {
            c &= 0x07;
            extra = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            extra = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            extra = 1;
        } else if (c >= 0x80) {
            // A continuation byte with no lead byte before it becomes the replacement character.
            c = 0xFFFD;
        }
        // Stops at the first byte that is not a continuation, the terminating zero included, so a
        // sequence cut off at the end does not run past the string.
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra)
            c = (c << 6) | (*p++ & 0x3F);
        // A sequence that broke off yields one replacement character, and decoding goes on with
        // the byte that broke it.
        if (extra > 0)
            c = 0xFFFD;
        out[n++] = static_cast<wchar_t>(c);
    }
    out[n] = 0;
}

class DeviceBase;

// Every device alive, for the test hooks.
std::vector<DeviceBase*>& liveDevices() {
    // Never destroyed: devices held by singletons are released at exit.
    static auto* devices = new std::vector<DeviceBase*>();
    return *devices;
}

// What the three device kinds share: the reference count, the link to the owner and the
// acquisition state. Subclasses name their data format through expectedFormat and may hook in
// through canAcquire, which can veto an acquisition, and onUnacquire, which discards what was
// collected. The object starts with one reference, the creator's, and deletes itself when the last
// is released.
class DeviceBase : public IDirectInputDevice8W {
public:
    DeviceBase(DirectInput8* owner, const GUID& kind);
    const GUID& kind() const { return m_kind; }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        // The count is kept in a local because the member is gone once the object has been
        // deleted.
        const ULONG r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
        if (format == nullptr || format != expectedFormat())
            return DIERR_INVALIDPARAM;
        if (m_acquired)
            return DIERR_ACQUIRED;
        // Until this is set, Acquire fails with DIERR_INVALIDPARAM.
        m_formatSet = true;
        return DI_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        const bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
        const bool fore = flags & DISCL_FOREGROUND, back = flags & DISCL_BACKGROUND;
        // Exactly one flag of each pair is required; equal values mean that both or neither were
        // given.
        if (exclusive == nonExclusive || fore == back)
            return DIERR_INVALIDPARAM;
        m_cooperativeLevel = flags;
        return DI_OK;
    }
    HRESULT Acquire() override;
    HRESULT Unacquire() override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (!m_acquired)
            return DI_NOEFFECT;
        m_acquired = false;
        // Runs under the owner's mutex, so no event can be delivered between the change of state
        // and the clearing of the queue.
        onUnacquire();
        return DI_OK;
    }
    // Keyboard and mouse keep this version, which succeeds without reporting any object;
    // JoystickDevice has its own.
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void*, DWORD) override {
        return callback ? DI_OK : DIERR_INVALIDPARAM;
    }
    // Keyboard and mouse are fed by events, so there is nothing to fetch; JoystickDevice overrides
    // this.
    HRESULT Poll() override { return DI_NOEFFECT; }

    // Makes reads fail with DIERR_INPUTLOST until an Acquire succeeds. With 2 on an acquired
    // keyboard, the next two Acquire calls fail and the third ends the loss; that one returns
    // DI_NOEFFECT, because m_acquired stayed true throughout.
    void simulateLost(int acquireFailures) {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        m_lost = true;
        m_acquireFailures = acquireFailures;
    }
    int acquireCount() const { return m_acquireCalls; }

protected:
    static constexpr HRESULT DI_NOEFFECT = S_FALSE;
    ~DeviceBase() override;

    virtual const DIDATAFORMAT* expectedFormat() const = 0;
    virtual void onUnacquire() {}
    virtual HRESULT canAcquire() { return DI_OK; }

    std::recursive_mutex& mutex();
    // Common precondition of every read.
    HRESULT readable() const {
        // Tested first, so a lost device reports the loss even when it is not acquired either.
        if (m_lost)
            return DIERR_INPUTLOST;
        if (!m_acquired)
            return DIERR_NOTACQUIRED;
        return DI_OK;
    }

    DirectInput8* m_owner;
    GUID m_kind;
    std::atomic<ULONG> m_refs{1};
    bool m_acquired = false;
    bool m_formatSet = false;
    bool m_lost = false;
    int m_acquireFailures = 0;
    // Counts every call of Acquire, the failed ones too.
    int m_acquireCalls = 0;
    DWORD m_cooperativeLevel = 0;
};

// A buffer of device events, as GetDeviceData hands them out.
class EventBuffer {
public:
    // The devices call this only while not acquired. The queue is empty then, since unacquiring
    // clears it and nothing is pushed before the next Acquire, so no trimming is needed.
    void setCapacity(DWORD n) { m_capacity = n; }
    DWORD capacity() const { return m_capacity; }
    void push(const DIDEVICEOBJECTDATA& d) {
        // Capacity 0 means unbuffered: events are dropped without counting as an overflow.
        if (m_capacity == 0)
            return;
        // A full queue keeps its oldest events and drops the new one; the flag makes the next read
        // report the gap.
        if (m_events.size() >= m_capacity) {
            m_overflow = true;
            return;
        }
        m_events.push_back(d);
    }
    void clear() {
        m_events.clear();
        m_overflow = false;
    }
    // `inOut` holds the number of events wanted on entry and the number handled on return. A null
    // `data` still counts the events, and without DIGDD_PEEK it also removes them, which lets a
    // caller flush the queue.
    HRESULT read(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) {
        if (inOut == nullptr || objectSize != sizeof(DIDEVICEOBJECTDATA))
            return DIERR_INVALIDPARAM;
        if (m_capacity == 0)
            return DIERR_NOTBUFFERED;
        const DWORD n = std::min<DWORD>(*inOut, static_cast<DWORD>(m_events.size()));
        for (DWORD i = 0; i < n; ++i) {
            if (data != nullptr)
                data[i] = m_events[i];
        }
        if (!(flags & DIGDD_PEEK))
            m_events.erase(m_events.begin(), m_events.begin() + n);
        *inOut = n;
        // Saved before the reset below, so that the loss is reported by this read and, unless it
        // was a peek, by no later one. The events read are handed over all the same.
        const bool overflow = m_overflow;
        if (!(flags & DIGDD_PEEK))
            m_overflow = false;
        return overflow ? DI_BUFFEROVERFLOW : DI_OK;
    }

private:
    std::deque<DIDEVICEOBJECTDATA> m_events;
    DWORD m_capacity = 0;
    bool m_overflow = false;
};

class KeyboardDevice;
class MouseDevice;

// The root object that owns the event hook, the mutex and the lists of keyboards and mice. The
// lists hold plain pointers: devices enter in their constructor and leave in their destructor, and
// each holds a reference on this object, so it outlives them. Joysticks are not listed, since no
// events are passed to them.
class DirectInput8 final : public IDirectInput8W {
public:
    DirectInput8() {
        // The hook captures this object and is registered under its address, which the destructor
        // uses to remove it.
        win32::addEventHook(this, [this](const SDL_Event& e) { onEvent(e); });
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }
    HRESULT CreateDevice(REFGUID guid, IDirectInputDevice8W** device, void* outer) override;
    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKW callback, void* context,
                        DWORD flags) override;
    HRESULT GetDeviceStatus(REFGUID instance) override;

    void onEvent(const SDL_Event& e);

    void addKeyboard(KeyboardDevice* k) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_keyboards.push_back(k);
    }
    void addMouse(MouseDevice* m) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_mice.push_back(m);
    }
    void removeKeyboard(KeyboardDevice* k) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_keyboards.erase(std::remove(m_keyboards.begin(), m_keyboards.end(), k), m_keyboards.end());
    }
    void removeMouse(MouseDevice* m) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_mice.erase(std::remove(m_mice.begin(), m_mice.end(), m), m_mice.end());
    }
    std::recursive_mutex& mutex() { return m_mutex; }
    // One counter for all keyboards and mice of this object, so that events of different devices
    // can be put in order. onEvent holds the mutex around the calls.
    DWORD nextSequence() { return ++m_sequence; }

private:
    ~DirectInput8() override {
        // The hook goes first, so that no event is passed to an object whose members are being
        // destroyed.
        win32::removeEventHooks(this);
        // Gives back only the start made by this object, and only if SDL still has the subsystem
        // running.
        if (m_joystickStarted && SDL_WasInit(SDL_INIT_JOYSTICK))
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool startJoysticks() {
        // Starts the subsystem at most once per object, since SDL counts the starts and the
        // destructor undoes just one. A failed start is tried again at the next call.
        if (!m_joystickStarted)
            m_joystickStarted = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
        return m_joystickStarted && SDL_WasInit(SDL_INIT_JOYSTICK);
    }

    std::atomic<ULONG> m_refs{1};
    std::recursive_mutex m_mutex;
    std::vector<KeyboardDevice*> m_keyboards;
    std::vector<MouseDevice*> m_mice;
    DWORD m_sequence = 0;
    bool m_joystickStarted = false;
};

DeviceBase::DeviceBase(DirectInput8* owner, const GUID& kind) : m_owner(owner), m_kind(kind) {
    // Keeps the owner, and with it the mutex that every device method locks, alive as long as the
    // device.
    m_owner->AddRef();
    liveDevices().push_back(this);
}
DeviceBase::~DeviceBase() {
    auto& all = liveDevices();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    // May delete the owner, so it comes last. The destructor of the derived class has run by now
    // and has already taken the device off the owner's list.
    m_owner->Release();
}
std::recursive_mutex& DeviceBase::mutex() {
    return m_owner->mutex();
}

HRESULT DeviceBase::Acquire() {
    std::lock_guard<std::recursive_mutex> lock(mutex());
    ++m_acquireCalls;
    if (!m_formatSet)
        return DIERR_INVALIDPARAM;
    // Failures ordered by simulateLost are used up one per call, before the real device is asked.
    if (m_acquireFailures > 0) {
        --m_acquireFailures;
        return DIERR_INPUTLOST;
    }
    const HRESULT hr = canAcquire();
    if (FAILED(hr))
        return hr;
    // Cleared only after canAcquire agreed, so a lost joystick that is still unplugged stays lost.
    // This also comes before the test for a repeated Acquire, which would otherwise leave an
    // acquired device lost for good.
    m_lost = false;
    if (m_acquired)
        return DI_NOEFFECT;
    m_acquired = true;
    return DI_OK;
}

// Keeps one byte per DIK code, 0x80 for down and 0 for up, next to the queue of key events. Both
// are fed by onKey from DirectInput8::onEvent.
class KeyboardDevice final : public DeviceBase {
public:
    explicit KeyboardDevice(DirectInput8* owner) : DeviceBase(owner, GUID_SysKeyboard) {
        m_owner->addKeyboard(this);
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (caps == nullptr || caps->dwSize != sizeof(DIDEVCAPS))
            return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = DI8DEVTYPE_KEYBOARD;
        caps->dwButtons = 128;
        return DI_OK;
    }
    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (header == nullptr)
            return DIERR_INVALIDPARAM;
        // Keeps the queue from being resized while events are arriving.
        if (m_acquired)
            return DIERR_ACQUIRED;
        if (property != DIPROP_BUFFERSIZE || header->dwHow != DIPH_DEVICE)
            return DIERR_UNSUPPORTED;
        const DWORD n = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        // Zero turns buffering off, 16 is raised to 256 and 1000 stays 1000.
        m_buffer.setCapacity(n == 0 ? 0 : std::max(n, kMinKeyboardBuffer));
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (data == nullptr || size != 256)
            return DIERR_INVALIDPARAM;
        const HRESULT hr = readable();
        if (FAILED(hr))
            return hr;
        std::memcpy(data, m_keys, 256);
        return DI_OK;
    }
    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        const HRESULT hr = readable();
        if (FAILED(hr))
            return hr;
        return m_buffer.read(objectSize, data, inOut, flags);
    }

    // Expects the owner's mutex to be held, as DirectInput8::onEvent does.
    void onKey(BYTE dik, bool down, DWORD time, DWORD sequence) {
        const bool was = (m_keys[dik] & 0x80) != 0;
        // A report that doesn't change the key adds no event, so presses and releases in the queue
        // alternate for each key.
        if (was == down)
            return;
        m_keys[dik] = down ? 0x80 : 0x00;
        // The key table is kept up to date even while not acquired, so a key already held shows in
        // the first state read after Acquire. Only the queue waits for the acquisition.
        if (m_acquired)
            m_buffer.push({dik, down ? 0x80u : 0x00u, time, sequence, 0});
    }

private:
    ~KeyboardDevice() override { m_owner->removeKeyboard(this); }
    const DIDATAFORMAT* expectedFormat() const override { return &c_dfDIKeyboard; }
    // Only the queue is emptied; the key table stays and goes on following the keyboard.
    void onUnacquire() override { m_buffer.clear(); }

    BYTE m_keys[256] = {};
    EventBuffer m_buffer;
};

// Adds up movement between state reads and queues each change as an event. Unlike the keyboard, it
// ignores everything that happens while it is not acquired.
class MouseDevice final : public DeviceBase {
public:
    explicit MouseDevice(DirectInput8* owner) : DeviceBase(owner, GUID_SysMouse) { m_owner->addMouse(this); }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (caps == nullptr || caps->dwSize != sizeof(DIDEVCAPS))
            return DIERR_INVALIDPARAM;
        caps->dwFlags = DIDC_ATTACHED;
        caps->dwDevType = DI8DEVTYPE_MOUSE;
        caps->dwAxes = 3;
        caps->dwButtons = 8;
        return DI_OK;
    }
    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (header == nullptr)
            return DIERR_INVALIDPARAM;
        if (m_acquired)
            return DIERR_ACQUIRED;
        if (property != DIPROP_BUFFERSIZE || header->dwHow != DIPH_DEVICE)
            return DIERR_UNSUPPORTED;
        // Taken as given, with no minimum as for the keyboard; 0 turns buffering off.
        m_buffer.setCapacity(reinterpret_cast<const DIPROPDWORD*>(header)->dwData);
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (data == nullptr || size != sizeof(DIMOUSESTATE2))
            return DIERR_INVALIDPARAM;
        const HRESULT hr = readable();
        if (FAILED(hr))
            return hr;
        // Relative axes: the movement since the previous state read.
        std::memcpy(data, &m_state, sizeof(m_state));
        // Only the movement starts again from zero; the buttons keep their state. The queue is
        // untouched, so the same movement can also be read through GetDeviceData.
        m_state.lX = m_state.lY = m_state.lZ = 0;
        return DI_OK;
    }
    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        const HRESULT hr = readable();
        if (FAILED(hr))
            return hr;
        return m_buffer.read(objectSize, data, inOut, flags);
    }

    void onEvent(const SDL_Event& e, DirectInput8& owner) {
        // A button pressed before Acquire is therefore not shown as down until it is pressed
        // again.
        if (!m_acquired)
            return;
        const DWORD now = crt::getTickCount();
        switch (e.type) {
        case SDL_MOUSEMOTION: {
            if (e.motion.xrel == 0 && e.motion.yrel == 0)
                return;
            // Both axes of one motion share this number and the time, so a reader can tell that
            // they belong together.
            const DWORD seq = owner.nextSequence();
            m_state.lX += e.motion.xrel;
            m_state.lY += e.motion.yrel;
            // An axis that did not move gets no event. Negative movement is stored as its two's
            // complement, -3 as 0xFFFFFFFD, and the reader casts it back to a signed value.
            if (e.motion.xrel != 0)
                m_buffer.push({DIMOFS_X, static_cast<DWORD>(e.motion.xrel), now, seq, 0});
            if (e.motion.yrel != 0)
                m_buffer.push({DIMOFS_Y, static_cast<DWORD>(e.motion.yrel), now, seq, 0});
            break;
        }
        case SDL_MOUSEWHEEL: {
            int y = e.wheel.y;
            // SDL reports a flipped wheel with the sign reversed, and this restores the usual
            // direction.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                y = -y;
            if (y == 0)
                return;
            // Windows counts 120 per wheel notch, so two notches towards the user give -240.
            const LONG z = y * 120;
            m_state.lZ += z;
            m_buffer.push({DIMOFS_Z, static_cast<DWORD>(z), now, owner.nextSequence(), 0});
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int b;
            // SDL numbers the buttons left 1, middle 2, right 3, while DirectInput has right
            // before middle, so these are mapped by hand. The others just shift down by one: SDL's
            // 4 becomes button 3.
            switch (e.button.button) {
            case SDL_BUTTON_LEFT:
                b = 0;
                break;
            case SDL_BUTTON_RIGHT:
                b = 1;
                break;
            case SDL_BUTTON_MIDDLE:
                b = 2;
                break;
            default:
                b = e.button.button - 1;
                break;
            }
            // The state has room for eight buttons; anything beyond is ignored.
            if (b < 0 || b > 7)
                return;
            const BYTE v = e.type == SDL_MOUSEBUTTONDOWN ? 0x80 : 0x00;
            // A repeated report of the same state would otherwise take up a sequence number and a
            // place in the queue.
            if (m_state.rgbButtons[b] == v)
                return;
            m_state.rgbButtons[b] = v;
            m_buffer.push({DIMOFS_BUTTON0 + static_cast<DWORD>(b), v, now, owner.nextSequence(), 0});
            break;
        }
        default:
            break;
        }
    }

private:
    ~MouseDevice() override { m_owner->removeMouse(this); }
    const DIDATAFORMAT* expectedFormat() const override { return &c_dfDIMouse2; }
    // The next acquisition starts with no movement and all buttons up, because changes in between
    // are not seen.
    void onUnacquire() override {
        m_buffer.clear();
        m_state = DIMOUSESTATE2{};
    }

    DIMOUSESTATE2 m_state;
    EventBuffer m_buffer;
};

// A game controller known by its SDL instance id. It has no event queue: each state read asks SDL
// for the current values and maps them to the ranges set through DIPROP_RANGE.
class JoystickDevice final : public DeviceBase {
public:
    JoystickDevice(DirectInput8* owner, SDL_JoystickID id) : DeviceBase(owner, GUID_Joystick), m_id(id) {
        // The range of an axis until SetProperty changes it, as wide as SDL's own span of values.
        for (auto& r : m_ranges)
            r = {0, 65535};
    }

    HRESULT GetCapabilities(DIDEVCAPS* caps) override {
        if (caps == nullptr || caps->dwSize != sizeof(DIDEVCAPS))
            return DIERR_INVALIDPARAM;
        SDL_Joystick* j = joystick();
        if (j == nullptr)
            return DIERR_INPUTLOST;
        caps->dwFlags = SDL_JoystickGetAttached(j) ? DIDC_ATTACHED : 0;
        caps->dwDevType = DI8DEVTYPE_JOYSTICK;
        // SDL answers a negative number on error, which the clamp turns into 0. The upper limits
        // are those of the arrays that GetDeviceState fills, so the caller is not told of parts it
        // could not read.
        caps->dwAxes = static_cast<DWORD>(std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes));
        caps->dwButtons = static_cast<DWORD>(std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons));
        caps->dwPOVs = static_cast<DWORD>(std::clamp(SDL_JoystickNumHats(j), 0, kMaxPovs));
        return DI_OK;
    }
    // Reports axes, then hats, then buttons, as far as `flags` asks for them. One structure is
    // refilled for each call, so the callback must copy what it wants to keep.
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKW callback, void* context, DWORD flags) override {
        if (callback == nullptr)
            return DIERR_INVALIDPARAM;
        SDL_Joystick* j = joystick();
        if (j == nullptr)
            return DIERR_INPUTLOST;
        static const GUID* const axisGuids[kMaxAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                                        &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis,
                                                        &GUID_Slider, &GUID_Slider};
        // DIDFT_ALL is zero in DirectInput and would select nothing as a mask, so it is replaced
        // by one with all the kinds tested below.
        const DWORD kinds = flags == DIDFT_ALL ? 0xFF : flags;
        const int axes = std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes);
        const int povs = std::clamp(SDL_JoystickNumHats(j), 0, kMaxPovs);
        const int buttons = std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons);
        DIDEVICEOBJECTINSTANCEW o;
        o.dwSize = sizeof(o);
        if (kinds & DIDFT_ABSAXIS) {
            for (int i = 0; i < axes; ++i) {
                o.guidType = *axisGuids[i];
                // The axes are the first fields of DIJOYSTATE2, four bytes each: axis 6 lies at
                // 24, the first slider. SetProperty turns such an offset back into an axis by
                // dividing by 4.
                o.dwOfs = static_cast<DWORD>(i) * 4;
                // The instance number in the type is what SetProperty takes the axis from when
                // called with DIPH_BYID. It also tells the two sliders apart, which share a GUID.
                o.dwType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i));
                if (callback(&o, context) == DIENUM_STOP)
                    return DI_OK;
            }
        }
        if (kinds & DIDFT_POV) {
            for (int i = 0; i < povs; ++i) {
                o.guidType = GUID_POV;
                o.dwOfs = static_cast<DWORD>(offsetof(DIJOYSTATE2, rgdwPOV) + 4 * i);
                o.dwType = DIDFT_POV | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i));
                if (callback(&o, context) == DIENUM_STOP)
                    return DI_OK;
            }
        }
        if (kinds & DIDFT_PSHBUTTON) {
            for (int i = 0; i < buttons; ++i) {
                o.guidType = GUID_Button;
                o.dwOfs = static_cast<DWORD>(offsetof(DIJOYSTATE2, rgbButtons) + i);
                o.dwType = DIDFT_PSHBUTTON | DIDFT_MAKEINSTANCE(static_cast<DWORD>(i));
                if (callback(&o, context) == DIENUM_STOP)
                    return DI_OK;
            }
        }
        return DI_OK;
    }
    HRESULT SetProperty(DIPROPID property, const DIPROPHEADER* header) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (header == nullptr)
            return DIERR_INVALIDPARAM;
        if (m_acquired)
            return DIERR_ACQUIRED;
        // Accepted without effect, so that a caller who sets a buffer on every device gets no
        // error here; GetDeviceData still reports DIERR_NOTBUFFERED.
        if (property == DIPROP_BUFFERSIZE)
            return header->dwHow == DIPH_DEVICE ? DI_OK : DIERR_INVALIDPARAM;
        if (property != DIPROP_RANGE)
            return DIERR_UNSUPPORTED;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin > range->lMax)
            return DIERR_INVALIDPARAM;
        // DIPH_DEVICE keeps this full span, so the range goes to all eight axes; the other two
        // ways narrow it to one.
        int first = 0, last = kMaxAxes - 1;
        if (header->dwHow == DIPH_BYID) {
            if (!(DIDFT_GETTYPE(header->dwObj) & DIDFT_AXIS))
                return DIERR_NOTFOUND;
            first = last = static_cast<int>(DIDFT_GETINSTANCE(header->dwObj));
        } else if (header->dwHow == DIPH_BYOFFSET) {
            if (header->dwObj % 4 != 0)
                return DIERR_NOTFOUND;
            // Offset 12, for example, is axis 3, the x rotation.
            first = last = static_cast<int>(header->dwObj / 4);
        } else if (header->dwHow != DIPH_DEVICE) {
            return DIERR_INVALIDPARAM;
        }
        // Protects m_ranges from instance numbers and offsets past the eighth axis. An axis the
        // controller lacks is accepted, as GetDeviceState still reports a centre for it.
        if (first < 0 || last >= kMaxAxes)
            return DIERR_NOTFOUND;
        for (int i = first; i <= last; ++i)
            m_ranges[i] = {range->lMin, range->lMax};
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        if (data == nullptr || size != sizeof(DIJOYSTATE2))
            return DIERR_INVALIDPARAM;
        const HRESULT hr = readable();
        if (FAILED(hr))
            return hr;
        SDL_Joystick* j = joystick();
        if (j == nullptr || !SDL_JoystickGetAttached(j)) {
            // Later reads then return DIERR_NOTACQUIRED until Acquire succeeds, which canAcquire
            // refuses while the controller is unplugged.
            m_acquired = false;
            return DIERR_INPUTLOST;
        }
        // Fetches fresh values, so the result does not depend on a Poll before it.
        SDL_JoystickUpdate();
        DIJOYSTATE2 s;
        LONG* axes[kMaxAxes] = {&s.lX,  &s.lY,  &s.lZ,           &s.lRx,
                                &s.lRy, &s.lRz, &s.rglSlider[0], &s.rglSlider[1]};
        const int nAxes = std::clamp(SDL_JoystickNumAxes(j), 0, kMaxAxes);
        // An axis the controller lacks rests at the centre of its range rather than at zero, which
        // could be an end of it.
        for (int i = 0; i < kMaxAxes; ++i)
            *axes[i] = i < nAxes ? scale(SDL_JoystickGetAxis(j, i), i) : centre(i);
        const int nHats = std::clamp(SDL_JoystickNumHats(j), 0, kMaxPovs);
        // All bits set means a centred hat, and a missing one is reported the same way.
        for (int i = 0; i < kMaxPovs; ++i)
            s.rgdwPOV[i] = i < nHats ? pov(SDL_JoystickGetHat(j, i)) : 0xFFFFFFFFu;
        const int nButtons = std::clamp(SDL_JoystickNumButtons(j), 0, kMaxButtons);
        for (int i = 0; i < nButtons; ++i)
            s.rgbButtons[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0x00;
        std::memcpy(data, &s, sizeof(s));
        return DI_OK;
    }
    HRESULT GetDeviceData(DWORD objectSize, DIDEVICEOBJECTDATA*, DWORD* inOut, DWORD) override {
        if (inOut == nullptr || objectSize != sizeof(DIDEVICEOBJECTDATA))
            return DIERR_INVALIDPARAM;
        *inOut = 0;
        return DIERR_NOTBUFFERED;
    }
    HRESULT Poll() override {
        std::lock_guard<std::recursive_mutex> lock(mutex());
        const HRESULT hr = readable();
        if (FAILED(hr))
            return hr;
        SDL_JoystickUpdate();
        return DI_OK;
    }

private:
    struct Range {
        LONG min, max;
    };
    ~JoystickDevice() override {
        // Undoes the SDL_JoystickOpen of CreateDevice. This runs before the base destructor
        // releases the owner, which may shut the joystick subsystem down; if it is already down,
        // there is nothing left to close.
        if (SDL_Joystick* j = joystick())
            SDL_JoystickClose(j);
    }
    const DIDATAFORMAT* expectedFormat() const override { return &c_dfDIJoystick2; }
    HRESULT canAcquire() override {
        SDL_Joystick* j = joystick();
        return j != nullptr && SDL_JoystickGetAttached(j) ? DI_OK : DIERR_UNPLUGGED;
    }
    SDL_Joystick* joystick() const {
        // Looked up at each use instead of stored, because a kept pointer would dangle once the
        // subsystem has been shut down. Callers must expect null.
        return SDL_WasInit(SDL_INIT_JOYSTICK) ? SDL_JoystickFromInstanceID(m_id) : nullptr;
    }
    // SDL's -32768..32767 into the axis range, rounded to the nearest value.
    LONG scale(Sint16 v, int axis) const {
        const Range& r = m_ranges[axis];
        // Needs 64 bits, as the span between two LONG values can exceed 32 bits.
        const int64_t span = int64_t(r.max) - r.min;
        // Adding half the divisor before the division rounds to nearest. For -1000..1000, -32768
        // gives -1000, 0 gives 0 and 32767 gives 1000.
        const int64_t num = (int64_t(v) + 32768) * span * 2 + 65535;
        return static_cast<LONG>(r.min + num / (2 * 65535));
    }
    LONG centre(int axis) const { return scale(0, axis); }
    // Angles in hundredths of a degree, clockwise from up. A centred hat and combinations that SDL
    // does not name both end up as centred.
    static DWORD pov(Uint8 hat) {
        switch (hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFFu;
        }
    }

    SDL_JoystickID m_id;
    Range m_ranges[kMaxAxes];
};

HRESULT DirectInput8::CreateDevice(REFGUID guid, IDirectInputDevice8W** device, void* outer) {
    if (device == nullptr)
        return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (outer != nullptr)
        return DIERR_INVALIDPARAM;
    if (guid == GUID_SysKeyboard) {
        *device = new KeyboardDevice(this);
        return DI_OK;
    }
    if (guid == GUID_SysMouse) {
        *device = new MouseDevice(this);
        return DI_OK;
    }
    SDL_JoystickID id;
    if (!joystickIdFromGuid(guid, &id))
        return DIERR_DEVICENOTREG;
    // Succeeds only while the joystick subsystem runs, which EnumDevices starts. The controller
    // may also have been unplugged since it was enumerated.
    const int index = joystickIndex(id);
    if (index < 0)
        return DIERR_DEVICENOTREG;
    // The device holds its own reference on SDL's joystick.
    if (SDL_JoystickOpen(index) == nullptr)
        return DIERR_DEVICENOTREG;
    *device = new JoystickDevice(this, id);
    return DI_OK;
}

// Reports the keyboard, the mouse and then the attached controllers, as far as the class asks for
// them. The callback can end this early with DIENUM_STOP, which still counts as success.
HRESULT DirectInput8::EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKW callback, void* context, DWORD) {
    if (callback == nullptr)
        return DIERR_INVALIDPARAM;
    DIDEVICEINSTANCEW d;
    d.dwSize = sizeof(d);
    if (devType == DI8DEVCLASS_ALL || devType == DI8DEVCLASS_KEYBOARD) {
        d.guidInstance = d.guidProduct = GUID_SysKeyboard;
        d.dwDevType = DI8DEVTYPE_KEYBOARD;
        utf8ToWide("Keyboard", d.tszInstanceName, 260);
        utf8ToWide("Keyboard", d.tszProductName, 260);
        if (callback(&d, context) == DIENUM_STOP)
            return DI_OK;
    }
    if (devType == DI8DEVCLASS_ALL || devType == DI8DEVCLASS_POINTER) {
        d.guidInstance = d.guidProduct = GUID_SysMouse;
        d.dwDevType = DI8DEVTYPE_MOUSE;
        utf8ToWide("Mouse", d.tszInstanceName, 260);
        utf8ToWide("Mouse", d.tszProductName, 260);
        if (callback(&d, context) == DIENUM_STOP)
            return DI_OK;
    }
    if (devType == DI8DEVCLASS_ALL || devType == DI8DEVCLASS_GAMECTRL) {
        // No joystick subsystem means no game controllers, not a failure.
        if (!startJoysticks())
            return DI_OK;
        const int n = SDL_NumJoysticks();
        for (int i = 0; i < n; ++i) {
            // Cleared for each controller, so nothing of the mouse or of the previous one is left
            // in it.
            d = DIDEVICEINSTANCEW{};
            d.dwSize = sizeof(d);
            d.guidInstance = instanceGuid(SDL_JoystickGetDeviceInstanceID(i));
            const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
            // SDL's GUID is 16 plain bytes, copied field by field in memory order. It describes
            // the model, so two equal controllers can share it; only guidInstance tells them
            // apart.
            std::memcpy(&d.guidProduct.Data1, g.data, 4);
            std::memcpy(&d.guidProduct.Data2, g.data + 4, 2);
            std::memcpy(&d.guidProduct.Data3, g.data + 6, 2);
            std::memcpy(d.guidProduct.Data4, g.data + 8, 8);
            d.dwDevType = SDL_IsGameController(i) ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
            // SDL may have no name for the device; utf8ToWide turns the null into empty text.
            utf8ToWide(SDL_JoystickNameForIndex(i), d.tszInstanceName, 260);
            utf8ToWide(SDL_JoystickNameForIndex(i), d.tszProductName, 260);
            if (callback(&d, context) == DIENUM_STOP)
                return DI_OK;
        }
    }
    return DI_OK;
}

HRESULT DirectInput8::GetDeviceStatus(REFGUID instance) {
    if (instance == GUID_SysKeyboard || instance == GUID_SysMouse)
        return DI_OK;
    SDL_JoystickID id;
    if (!joystickIdFromGuid(instance, &id))
        return DIERR_DEVICENOTREG;
    // A GUID of the right form whose controller is gone gives DI_NOTATTACHED, while a foreign one
    // gives DIERR_DEVICENOTREG above.
    return joystickIndex(id) >= 0 ? DI_OK : DI_NOTATTACHED;
}

// Called through the event hook. It holds the mutex over the whole delivery, so the devices cannot
// be read, acquired or taken off the lists in the middle of an event.
void DirectInput8::onEvent(const SDL_Event& e) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Auto-repeat from the system is not a change of the key's state.
        if (e.key.repeat)
            return;
        const BYTE dik = dinput::dikFromSdlScancode(e.key.keysym.scancode);
        // Code 0 stands for a key without a DIK code. Leaving before nextSequence keeps ignored
        // keys from using up numbers.
        if (dik == 0 || m_keyboards.empty())
            return;
        // Time and number are taken once, so all keyboards record the same event alike. Mice take
        // their own number each, inside MouseDevice::onEvent.
        const DWORD now = crt::getTickCount();
        const DWORD seq = nextSequence();
        for (KeyboardDevice* k : m_keyboards)
            k->onKey(dik, e.type == SDL_KEYDOWN, now, seq);
        break;
    }
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        for (MouseDevice* m : m_mice)
            m->onEvent(e, *this);
        break;
    default:
        break;
    }
}

} // namespace

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, void* outer) {
    if (out == nullptr)
        return DIERR_INVALIDPARAM;
    *out = nullptr;
    if (outer != nullptr || !(iid == IID_IDirectInput8W))
        return DIERR_INVALIDPARAM;
    // Only versions older than the one built against are refused; a newer one is accepted.
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    *out = static_cast<IDirectInput8W*>(new DirectInput8());
    return DI_OK;
}

namespace dinput {

BYTE dikFromSdlScancode(int sdlScancode) {
    // Checked as an int before the cast to SDL's enumeration; codes outside its range get 0, which
    // onEvent treats as no key.
    if (sdlScancode <= SDL_SCANCODE_UNKNOWN || sdlScancode >= SDL_NUM_SCANCODES)
        return 0;
    return win32::scanCodeFromSdl(static_cast<SDL_Scancode>(sdlScancode)).dik();
}

int sdlScancodeFromDik(BYTE dik) {
    return win32::sdlFromDik(dik);
}

// Reaches every live device of the kind, whichever DirectInput8 object made it; GUID_Joystick
// stands for all controllers at once.
void simulateInputLost(REFGUID kind, int acquireFailures) {
    for (DeviceBase* d : liveDevices()) {
        if (d->kind() == kind)
            d->simulateLost(acquireFailures);
    }
}

// Sums over the devices alive now, so the calls made on a device vanish from the total once it is
// released.
int acquireCount(REFGUID kind) {
    int n = 0;
    for (DeviceBase* d : liveDevices()) {
        if (d->kind() == kind)
            n += d->acquireCount();
    }
    return n;
}

} // namespace dinput
