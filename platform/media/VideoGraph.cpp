/*
 * Plays a video file in a window, timed by the high-resolution counter from the moment of run().
 * Pictures and sound advance only inside idle(), which getEvent() enters when it has no event and
 * a time-out to spend. There fillPending() decodes up to the next picture, queueing the sound it
 * meets, and present() draws each picture when it is due, through a GL context of the graph's own.
 * Once m_endTime has passed, idle() posts EC_COMPLETE. The owner window has to be set before
 * run(), which creates that context for it.
 */
#include "platform/media/VideoGraph.h"

#include "platform/crt/TickCount.h"
#include "platform/d3d9/DeviceState.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/Window.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace media {

namespace {

uint64_t graphNowMicros() {
    return crt::getPerformanceCounter() * 1000000u / crt::getPerformanceFrequency();
}

// Keeps whatever GL context the caller had current and gives it back.
class CurrentContextGuard {
public:
    // Has to be constructed before the graph makes its own context current, or it would remember
    // the wrong one.
    CurrentContextGuard() : m_window(SDL_GL_GetCurrentWindow()), m_context(SDL_GL_GetCurrentContext()) {}
    ~CurrentContextGuard() {
        // If no context was current at construction, nothing is restored and the one made current
        // within the scope stays so.
        if (m_context && m_context != m_released)
            SDL_GL_MakeCurrent(m_window, m_context);
    }
    // The context is being deleted; do not make it current again.
    void forget(SDL_GLContext context) { m_released = context; }

private:
    SDL_Window* m_window;
    SDL_GLContext m_context;
    SDL_GLContext m_released = nullptr;
};

} // namespace

VideoGraph::VideoGraph() = default;

VideoGraph::~VideoGraph() {
    // The GL context is destroyed while its window is still retained.
    stop();
    win32::releaseSdlWindow(m_retained);
}

HRESULT VideoGraph::renderFile(const std::wstring& path) {
    stop();
    m_loaded = false;
    std::string host;
    if (!win32::resolvePath(path, host))
        return VFW_E_NOT_FOUND;
    // Unlike AudioGraph, a file with only pictures or only sound is accepted; run() sets up just
    // what the decoder reports.
    if (!m_decoder.open(host))
        return VFW_E_UNSUPPORTED_STREAM;
    m_loaded = true;
    m_decoderEnded = false;
    m_completeSignalled = false;
    m_events.clear();
    m_pending.reset();
    m_endTime = 0.0;
    m_framesShown = 0;
    m_audioFramesQueued = 0;
    return S_OK;
}

// Refused while running because the GL context belongs to the present owner until stop() destroys
// it.
HRESULT VideoGraph::setOwner(SDL_Window* window) {
    if (m_running)
        return VFW_E_WRONG_STATE;
    m_owner = window;
    return S_OK;
}

HRESULT VideoGraph::setOwner(HWND window) {
    if (m_running)
        return VFW_E_WRONG_STATE;
    win32::releaseSdlWindow(m_retained);
    // The graph holds this window until another handle replaces it or the graph is destroyed.
    m_retained = window ? win32::retainSdlWindow(window) : nullptr;
    m_owner = m_retained;
    return S_OK;
}

HRESULT VideoGraph::setWindowPosition(int x, int y, int width, int height) {
    if (width < 0 || height < 0)
        return E_INVALIDARG;
    // In window coordinates, not pixels; present() scales it and reads it anew for each picture.
    // An empty size means the whole window.
    m_rect = SDL_Rect{x, y, width, height};
    return S_OK;
}

HRESULT VideoGraph::run() {
    if (!m_loaded)
        return VFW_E_WRONG_STATE;
    if (m_running)
        return S_OK;
    // The result is not checked: without a context, pictures are still timed and counted but not
    // drawn.
    if (m_owner && m_decoder.hasVideo())
        createPresenter();
    if (m_decoder.hasAudio())
        openAudio();
    // Taken last, so the time spent opening the window's context and the sound device does not
    // count as playing time.
    m_startMicros = graphNowMicros();
    m_running = true;
    return S_OK;
}

HRESULT VideoGraph::stop() {
    m_running = false;
    closeAudio();
    destroyPresenter();
    return S_OK;
}

// A time-out of 0 only takes an event already queued and does not advance playback. Otherwise
// idle() runs first and may come back early with the completion event.
HRESULT VideoGraph::getEvent(long& code, uint32_t timeoutMs) {
    if (m_events.empty() && timeoutMs > 0)
        idle(timeoutMs);
    if (m_events.empty())
        return E_ABORT;
    code = m_events.front();
    m_events.pop_front();
    return S_OK;
}

double VideoGraph::position() const {
    return double(graphNowMicros() - m_startMicros) / 1e6;
}

// Returns with a picture pending or the decoder ended. idle() depends on this: no pending picture
// means that m_endTime is final.
void VideoGraph::fillPending() {
    while (!m_pending && !m_decoderEnded) {
        VideoFrame frame;
        switch (m_decoder.next(frame, m_audioScratch)) {
        case MediaDecoder::Item::End:
            m_decoderEnded = true;
            break;
        case MediaDecoder::Item::Audio:
            queueAudio(m_audioScratch);
            break;
        case MediaDecoder::Item::Video:
            // The latest end of any picture or sound so far, since either may outlast the other.
            m_endTime = std::max(m_endTime, frame.time + frame.duration);
            m_pending = std::move(frame);
            break;
        }
    }
}

void VideoGraph::idle(uint32_t ms) {
    const uint64_t deadline = graphNowMicros() + uint64_t(ms) * 1000u;
    if (!m_running) {
        // Sleeps the whole time, so a caller polling a stopped graph does not spin.
        crt::sleepMilliseconds(ms);
        return;
    }
    bool shownThisCall = false;
    for (;;) {
        fillPending();
        const double pos = position();
        if (m_pending && m_pending->time <= pos) {
            // A picture already older than its own duration is dropped when a
            // newer one follows, so slow decoding does not make the video lag.
            const bool late = pos > m_pending->time + m_pending->duration;
            VideoFrame frame = std::move(*m_pending);
            m_pending.reset();
            // The next picture is decoded before deciding on this one, because a late picture may
            // be dropped only if another follows.
            fillPending();
            // At position 0.99 with pictures of 0.04 s at 0.88, 0.92 and 0.96, the first is late
            // but shown as the first of this call, the second is dropped, and the third, due until
            // 1.00, is shown. Showing one per call keeps the window changing even when decoding is
            // always behind.
            if (!late || !m_pending || !shownThisCall) {
                present(frame);
                shownThisCall = true;
            }
            // Goes round without looking at the deadline, so all pictures already due are dealt
            // with before idle() returns.
            continue;
        }
        if (!m_pending && m_decoderEnded && pos >= m_endTime) {
            // Posted once per loaded file; later calls reach this point and return without
            // sleeping.
            if (!m_completeSignalled) {
                m_events.push_back(EC_COMPLETE);
                m_completeSignalled = true;
            }
            return;
        }
        const uint64_t now = graphNowMicros();
        if (now >= deadline)
            return;
        const double wake = m_pending ? m_pending->time : m_endTime;
        const uint64_t wakeMicros = m_startMicros + uint64_t(std::max(0.0, wake) * 1e6);
        // Sleeps until the next picture, the end of the file or the caller's deadline, whichever
        // is first.
        const uint64_t until = std::min(deadline, wakeMicros);
        const uint64_t wait = until > now ? until - now : 0;
        // Rounded up to whole milliseconds, 2300 microseconds to 3, so it does not wake just short
        // of the time. The minimum of 1 keeps the loop from spinning when the wait comes to 0.
        crt::sleepMilliseconds(uint32_t(std::max<uint64_t>(1, (wait + 999) / 1000)));
    }
}

bool VideoGraph::createPresenter() {
    CurrentContextGuard guard;
    m_context = SDL_GL_CreateContext(m_owner);
    if (!m_context)
        return false;
    SDL_GL_MakeCurrent(m_owner, m_context);
    // present() draws by copying from a framebuffer object, which needs GL 3.0 or this extension.
    if (epoxy_gl_version() < 30 && !epoxy_has_gl_extension("GL_ARB_framebuffer_object")) {
        guard.forget(m_context);
        d3d9::forgetContextFlags(m_context);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
        return false;
    }
    glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    // The default minifying filter expects mipmaps, which this texture does not have.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &m_framebuffer);
    // No picture has size 0, so the first one present() draws allocates the texture and attaches
    // it to the framebuffer.
    m_textureWidth = m_textureHeight = 0;
    return true;
}

void VideoGraph::destroyPresenter() {
    if (!m_context)
        return;
    CurrentContextGuard guard;
    // GL names belong to a context, so it has to be current while its texture and framebuffer are
    // deleted.
    SDL_GL_MakeCurrent(m_owner, m_context);
    if (m_framebuffer)
        glDeleteFramebuffers(1, &m_framebuffer);
    if (m_texture)
        glDeleteTextures(1, &m_texture);
    m_framebuffer = m_texture = 0;
    // The context may be the very one the guard saved, if present() left it current for a caller
    // that had none; it must not be restored after deletion.
    guard.forget(m_context);
    SDL_GL_MakeCurrent(m_owner, nullptr);
    d3d9::forgetContextFlags(m_context);
    SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
}

void VideoGraph::present(const VideoFrame& frame) {
    // Counted before the check, so the number also grows when there is no window to draw in.
    ++m_framesShown;
    if (!m_context || frame.width <= 0 || frame.height <= 0)
        return;
    CurrentContextGuard guard;
    SDL_GL_MakeCurrent(m_owner, m_context);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    // Storage is allocated and attached only when the size changes; pictures of the same size
    // overwrite it in place.
    if (frame.width != m_textureWidth || frame.height != m_textureHeight) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frame.width, frame.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     frame.rgba.data());
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
        m_textureWidth = frame.width;
        m_textureHeight = frame.height;
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE,
                        frame.rgba.data());
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    int drawW = 0, drawH = 0, winW = 0, winH = 0;
    SDL_GL_GetDrawableSize(m_owner, &drawW, &drawH);
    SDL_GetWindowSize(m_owner, &winW, &winH);
    // Window units and pixels differ on high-density displays: a window 800 wide with 1600 pixels
    // gives 2, so a rectangle at x 100, 400 wide, covers pixels 200 to 1000.
    const double sx = winW > 0 ? double(drawW) / winW : 1.0;
    const double sy = winH > 0 ? double(drawH) / winH : 1.0;
    SDL_Rect r = m_rect;
    if (r.w <= 0 || r.h <= 0)
        r = SDL_Rect{0, 0, winW, winH};
    const int x0 = int(r.x * sx), x1 = int((r.x + r.w) * sx);
    // Still measured from the top. With 600 pixel rows and y from 100 to 500, the copy below runs
    // from row 500 down to row 100, which turns the picture upright.
    const int y0 = int(r.y * sy), y1 = int((r.y + r.h) * sy);
    glViewport(0, 0, drawW, drawH);
    // A scissor would cut both the clear and the copy, and a colour mask would keep the clear from
    // blackening the area around the picture.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The picture's first row is its top; GL's framebuffer starts at the bottom.
    glBlitFramebuffer(0, 0, frame.width, frame.height, x0, drawH - y0, x1, drawH - y1, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Called before the swap, while the back buffer still holds the finished picture and is bound
    // for reading.
    if (m_observer)
        m_observer();
    SDL_GL_SwapWindow(m_owner);
}

void VideoGraph::openAudio() {
    m_audioDevice = openAudioOut(1024, m_audioSubsystem);
}

void VideoGraph::closeAudio() {
    closeAudioOut(m_audioDevice, m_audioSubsystem);
}

void VideoGraph::queueAudio(const AudioChunk& chunk) {
    const size_t frames = chunk.samples.size() / MediaDecoder::kAudioChannels;
    // Updated before the device check, so the file ends at the same time without sound output:
    // 4410 frames at 9.9 s end at 10.0.
    m_endTime = std::max(m_endTime, chunk.time + double(frames) / MediaDecoder::kAudioRate);
    if (!m_audioDevice || frames == 0)
        return;
    if (SDL_QueueAudio(m_audioDevice, chunk.samples.data(), Uint32(chunk.samples.size() * sizeof(int16_t))) ==
        0)
        m_audioFramesQueued += frames;
}

} // namespace media
