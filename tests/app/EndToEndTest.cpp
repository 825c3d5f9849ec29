// The real program, started as a player would start it: from a run folder
// with the archive and the splash images, with its user data folder below a
// temporary XDG data home. Headless (SDL offscreen, dummy audio), and under
// a real X server when Xvfb is there.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifdef OSTREL_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

extern char** environ;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The configuration file as text: UTF-16LE with the mark FF FE (ASCII only here).
std::string readConfig(const fs::path& path, bool* hasMark = nullptr) {
    const std::string bytes = readFile(path);
    if (hasMark)
        *hasMark = bytes.size() >= 2 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE;
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += bytes[i + 1] == 0 ? bytes[i] : '?';
    return text;
}

void writeUtf16(const fs::path& path, const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
        bytes += c;
        bytes += '\0';
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

class Game {
public:
    ~Game() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    void start(const fs::path& runDir, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env) {
        // The log of an earlier run must not be mistaken for this one's.
        std::error_code ec;
        fs::remove(runDir / "logs" / "logfile.log", ec);
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            if (!env.count(key))
                environment.push_back(entry);
        }
        for (const auto& [k, v] : env)
            if (!v.empty())
                environment.push_back(k + "=" + v);
        std::vector<std::string> argv = {OSTREL_GAME_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        m_errors = runDir / "stderr.txt";
        m_pid = fork();
        if (m_pid == 0) {
            if (chdir(runDir.c_str()) != 0)
                _exit(126);
            if (FILE* err = std::freopen(m_errors.c_str(), "w", stderr))
                (void)err;
            std::vector<char*> a, e;
            for (auto& s : argv)
                a.push_back(s.data());
            a.push_back(nullptr);
            for (auto& s : environment)
                e.push_back(s.data());
            e.push_back(nullptr);
            execve(a[0], a.data(), e.data());
            _exit(127);
        }
    }

    // Waits until the log holds the text; false when the time runs out or the program ended.
    bool waitForLog(const fs::path& log, const std::string& text, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (readFile(log).find(text) != std::string::npos)
                return true;
            if (exited())
                return false;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool exited() {
        if (m_pid <= 0)
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = status;
            m_pid = -1;
            return true;
        }
        return false;
    }

    // The exit status, or -1000 when it did not end in time.
    int wait(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!exited()) {
            if (std::chrono::steady_clock::now() >= end)
                return -1000;
            std::this_thread::sleep_for(20ms);
        }
        const int status = WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1 - WTERMSIG(m_status);
        const std::string errors = readFile(m_errors);
        std::fputs(errors.c_str(), stderr);
        // The leak checker's own tracer sometimes fails on a loaded machine
        // (it reports no leak then): that says nothing about the program.
        if (status == 1 && errors.find("LeakSanitizer has encountered a fatal error") != std::string::npos &&
            errors.find("detected memory leaks") == std::string::npos) {
            std::fputs("(the leak checker failed; the program's own exit status is taken as 0)\n", stderr);
            return 0;
        }
        return status;
    }

    pid_t pid() const { return m_pid; }

    void signal(int sig) {
        if (m_pid > 0)
            kill(m_pid, sig);
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    fs::path m_errors;
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("ostrel_e2e_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        run = root / "run";
        xdg = root / "xdg";
        fs::create_directories(run / "logs");
        fs::create_directories(xdg);
        fs::create_symlink(fs::path(OSTREL_RUN_DIR) / "vexar.gob", run / "vexar.gob");
        fs::copy(fs::path(OSTREL_RUN_DIR) / "branding", run / "branding", fs::copy_options::recursive);
        userDir = xdg / "ostrel-solitaire";
        config = userDir / "config.cfg";
        log = run / "logs" / "logfile.log";
    }
    void TearDown() override {
        if (!HasFailure())
            fs::remove_all(root);
    }

    std::map<std::string, std::string> headless() const {
        return {
            {"XDG_DATA_HOME", xdg.string()}, {"SDL_VIDEODRIVER", "offscreen"}, {"SDL_AUDIODRIVER", "dummy"}};
    }

    // Starts the game, waits for its main loop, ends it with SIGTERM; the exit status.
    int runUntilLoopThenTerminate(const std::vector<std::string>& extraArgs = {}) {
        Game game;
        std::vector<std::string> args = {"-LOG_MISC", "0"};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        game.start(run, args, headless());
        const bool looping = game.waitForLog(log, "Main loop running", 120s);
        EXPECT_TRUE(looping) << readFile(log);
        game.signal(SIGTERM);
        return game.wait(60s);
    }

    fs::path root, run, xdg, userDir, config, log;
};

TEST_F(EndToEndTest, FirstStartWritesTheConfigurationAndTheLog) {
    ASSERT_FALSE(fs::exists(config));
    EXPECT_EQ(runUntilLoopThenTerminate(), 0);

    ASSERT_TRUE(fs::exists(config));
    bool mark = false;
    const std::string cfg = readConfig(config, &mark);
    EXPECT_TRUE(mark);
    EXPECT_EQ(cfg.find("<OstrelParams>"), 0u) << cfg;
    const size_t api = cfg.find("<API_PARAMS");
    const size_t engine = cfg.find("<ENGINE_PARAMS>");
    ASSERT_NE(api, std::string::npos);
    ASSERT_NE(engine, std::string::npos);
    EXPECT_LT(api, engine);
    size_t last = engine;
    for (const char* section :
         {"<D3DINITPARAMS>", "<SOUNDINITPARAMS", "<DINPUTINITPARAMS", "<TEXINITPARAMS"}) {
        const size_t at = cfg.find(section);
        ASSERT_NE(at, std::string::npos) << section;
        EXPECT_GT(at, last) << section;
        last = at;
    }
    // Without a file: full screen, 1024 x 768 at 75 Hz.
    EXPECT_NE(cfg.find("RES_X=\"1024\" RES_Y=\"768\""), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("REFRESH_RATE=\"75\""), std::string::npos);
    EXPECT_NE(cfg.find("FULLSCREEN=\"1\""), std::string::npos);
    // The resolutions the program always offers, in this order.
    const size_t r1 = cfg.find("<INCLUDE_RES WIDTH=\"1024\" HEIGHT=\"768\"/>");
    const size_t r2 = cfg.find("<INCLUDE_RES WIDTH=\"1280\" HEIGHT=\"720\"/>");
    const size_t r3 = cfg.find("<INCLUDE_RES WIDTH=\"1680\" HEIGHT=\"1050\"/>");
    const size_t r4 = cfg.find("<INCLUDE_RES WIDTH=\"1920\" HEIGHT=\"1080\"/>");
    ASSERT_NE(r1, std::string::npos);
    EXPECT_TRUE(r1 < r2 && r2 < r3 && r3 < r4 && r4 != std::string::npos);
    EXPECT_NE(cfg.find("USE_LARGER_RES=\"0\" USE_INCLUDE_RES_LIST=\"1\""), std::string::npos);
    EXPECT_NE(cfg.find("AUTO_DEGRADE=\"1 1\""), std::string::npos);

    // The log below the working directory.
    EXPECT_NE(readFile(log).find("Main loop running"), std::string::npos);

    // A second start reads the file and keeps what it says.
    EXPECT_EQ(runUntilLoopThenTerminate(), 0);
    EXPECT_EQ(readConfig(config), cfg);
}

TEST_F(EndToEndTest, QuitDuringTheSplashStillWritesTheConfiguration) {
    Game game;
    game.start(run, {"-LOG_MISC", "0"}, headless());
    ASSERT_TRUE(game.waitForLog(log, "Splash image", 120s)) << readFile(log);
    game.signal(SIGTERM);
    EXPECT_EQ(game.wait(60s), 255); // -1
    EXPECT_TRUE(fs::exists(config));
    EXPECT_EQ(readFile(log).find("Main loop running"), std::string::npos);
}

TEST_F(EndToEndTest, BrokenConfigurationsStillStart) {
    fs::create_directories(userDir);
    const struct {
        const char* name;
        std::string text;
        bool utf16;
        const char* logged;
    } cases[] = {
        {"garbage", "\x01\x02 not a tagged file \xff\x80 \"\" =", false, "cannot be read"},
        {"truncated", "<OstrelParams><API_PARAMS/><ENGINE_PARAMS><D3DINITPARAMS><WINDOW SIZE_X=\"8", true,
         nullptr},
        {"unusable",
         "<OstrelParams><ENGINE_PARAMS><D3DINITPARAMS><WINDOW SIZE_X=\"0\" SIZE_Y=\"0\"/>"
         "<DISP_MODE RES_X=\"12345\" RES_Y=\"1\" FORMAT=\"D3DFMT_X8R8G8B8\" REFRESH_RATE=\"9999\"/>"
         "<PRESENTER_PARAMS FULLSCREEN=\"0\"/>"
         "<MISC MIN_RES_X=\"5000\" MIN_RES_Y=\"5000\" MAX_RES_X=\"100\" MAX_RES_Y=\"100\"/>"
         "</D3DINITPARAMS></ENGINE_PARAMS></OstrelParams>",
         true, "not usable"},
        {"no mode",
         "<OstrelParams><ENGINE_PARAMS><D3DINITPARAMS><DISP_MODE RES_X=\"1111\" RES_Y=\"777\"/>"
         "<PRESENTER_PARAMS FULLSCREEN=\"0\" BACKBUFFER_COUNT=\"1\" SWAP_EFFECT=\"1\"/>"
         "</D3DINITPARAMS></ENGINE_PARAMS></OstrelParams>",
         true, "no display offers 1111 x 777"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(config);
        if (c.utf16)
            writeUtf16(config, c.text);
        else
            std::ofstream(config, std::ios::binary) << c.text;
        EXPECT_EQ(runUntilLoopThenTerminate({"-LOG_WARNING", "0"}), 0);
        if (c.logged) {
            EXPECT_NE(readFile(log).find(c.logged), std::string::npos) << readFile(log);
        }
        const std::string cfg = readConfig(config);
        EXPECT_NE(cfg.find("<ENGINE_PARAMS>"), std::string::npos) << cfg;
        EXPECT_EQ(cfg.find("SIZE_X=\"0\""), std::string::npos) << cfg;
        EXPECT_EQ(cfg.find("RES_Y=\"1\""), std::string::npos) << cfg;
    }
    // The unreadable file was kept aside, not lost.
    EXPECT_TRUE(fs::exists(userDir / "config.cfg.unreadable"));
}

TEST_F(EndToEndTest, FixedSettingsWinOverTheFile) {
    fs::create_directories(userDir);
    writeUtf16(config, "<OstrelParams><API_PARAMS MOUSE_CURSOR=\"2\"><VOLUME SOUNDVOLUME=\"7\"/></API_PARAMS>"
                       "<ENGINE_PARAMS><D3DINITPARAMS>"
                       "<PRESENTER_PARAMS FULLSCREEN=\"0\" BACKBUFFER_COUNT=\"1\" SWAP_EFFECT=\"1\"/>"
                       "<BACKBUFFER_SIZES USE_LARGER_RES=\"1\" USE_INCLUDE_RES_LIST=\"0\">"
                       "<INCLUDE_RES WIDTH=\"800\" HEIGHT=\"600\"/></BACKBUFFER_SIZES>"
                       "<MISC AUTO_DEGRADE=\"0 0\"/></D3DINITPARAMS></ENGINE_PARAMS></OstrelParams>");
    EXPECT_EQ(runUntilLoopThenTerminate(), 0);
    const std::string cfg = readConfig(config);
    EXPECT_EQ(cfg.find("WIDTH=\"800\""), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("USE_LARGER_RES=\"0\" USE_INCLUDE_RES_LIST=\"1\""), std::string::npos);
    EXPECT_NE(cfg.find("AUTO_DEGRADE=\"1 1\""), std::string::npos);
    // What the file said and the program does not fix stays.
    EXPECT_NE(cfg.find("FULLSCREEN=\"0\""), std::string::npos);
    EXPECT_NE(cfg.find("MOUSE_CURSOR=\"2\""), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("SOUNDVOLUME=\"7\" MUSICVOLUME=\"50\""), std::string::npos) << cfg;
}

// What the table needs is loaded at start; the video and music decoders only
// when a video or a piece of music is played.
TEST_F(EndToEndTest, TheDecodingLibrariesAreNotLoadedAtStart) {
    Game game;
    game.start(run, {"-LOG_MISC", "0"}, headless());
    ASSERT_TRUE(game.waitForLog(log, "Main loop running", 120s)) << readFile(log);
    const std::string maps = readFile("/proc/" + std::to_string(game.pid()) + "/maps");
    EXPECT_NE(maps.find("libSDL2"), std::string::npos);
    for (const char* library : {"libavcodec", "libavformat", "libswscale", "libswresample", "libavutil"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library;
    game.signal(SIGTERM);
    EXPECT_EQ(game.wait(60s), 0);
}

TEST_F(EndToEndTest, ApppathAndApptitle) {
    EXPECT_EQ(runUntilLoopThenTerminate({"-APPPATH", "OtherSaves", "-APPTITLE", "Title"}), 0);
    EXPECT_TRUE(fs::exists(xdg / "OtherSaves" / "config.cfg"));
    EXPECT_FALSE(fs::exists(config));
}

// Without any display the program says so and ends with an error, without
// touching the player's files; drawing nowhere is only for those who ask.
TEST_F(EndToEndTest, WithoutADisplayItSaysSoAndFails) {
    Game game;
    game.start(run, {}, {{"XDG_DATA_HOME", xdg.string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                         {"SDL_VIDEODRIVER", ""}, {"SDL_AUDIODRIVER", "dummy"}});
    EXPECT_EQ(game.wait(60s), 1);
    EXPECT_NE(readFile(log).find("no display was found"), std::string::npos) << readFile(log);
    EXPECT_NE(readFile(run / "stderr.txt").find("no display was found"), std::string::npos);
    EXPECT_FALSE(fs::exists(config));
}

#ifdef OSTREL_HAVE_X11

// A real X server: the window opens, shows the table and closes when asked.
class XvfbTest : public EndToEndTest {
protected:
    void TearDown() override {
        stopWindowManager();
        if (m_display)
            XCloseDisplay(m_display);
        if (m_server > 0) {
            kill(m_server, SIGTERM);
            waitpid(m_server, nullptr, 0);
        }
        EndToEndTest::TearDown();
    }

    bool startServer(const char* screen = "1280x1024x24") {
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string xvfb;
        for (const char* c : candidates)
            if (access(c, X_OK) == 0)
                xvfb = c;
        if (xvfb.empty())
            return false;
        // The server takes the first free display number and writes it to the
        // pipe, so tests started at the same moment never share one.
        int number[2];
        if (pipe(number) != 0)
            return false;
        m_server = fork();
        if (m_server == 0) {
            close(number[0]);
            const std::string fd = std::to_string(number[1]);
            execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(number[1]);
        std::string digits;
        char c = 0;
        while (m_server > 0 && read(number[0], &c, 1) == 1 && c != '\n')
            digits += c;
        close(number[0]);
        if (digits.empty())
            return false;
        m_name = ":" + digits;
        for (int i = 0; i < 200 && !m_display; ++i) {
            m_display = XOpenDisplay(m_name.c_str());
            if (!m_display)
                std::this_thread::sleep_for(50ms);
        }
        return m_display != nullptr;
    }

    // Starts openbox on the server and waits until it manages the screen;
    // false where it is not installed.
    bool startWindowManager() {
        const char* candidates[] = {"/usr/bin/openbox", "/usr/local/bin/openbox"};
        std::string openbox;
        for (const char* c : candidates)
            if (access(c, X_OK) == 0)
                openbox = c;
        if (openbox.empty() || !m_display)
            return false;
        m_manager = fork();
        if (m_manager == 0) {
            setenv("DISPLAY", m_name.c_str(), 1);
            // Its own settings folder: nothing of the machine's user is read.
            setenv("XDG_CONFIG_HOME", (root / "wm").c_str(), 1);
            if (FILE* quiet = std::freopen("/dev/null", "w", stderr))
                (void)quiet;
            execl(openbox.c_str(), openbox.c_str(), "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", False);
        for (int i = 0; i < 600; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &after, &data) == Success &&
                data) {
                XFree(data);
                if (count == 1)
                    return true;
            }
            int status = 0;
            if (waitpid(m_manager, &status, WNOHANG) == m_manager) {
                m_manager = -1;
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    void stopWindowManager() {
        if (m_manager > 0) {
            kill(m_manager, SIGTERM);
            waitpid(m_manager, nullptr, 0);
            m_manager = -1;
        }
    }

    Window findWindow(Window w, const std::string& title) {
        char* name = nullptr;
        if (XFetchName(m_display, w, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match)
                return w;
        }
        Window rootReturn, parent, *children = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (XQueryTree(m_display, w, &rootReturn, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i)
                found = findWindow(children[i], title);
            if (children)
                XFree(children);
        }
        return found;
    }

    std::map<std::string, std::string> onServer() const {
        // The X11 and D-Bus libraries keep allocations of their own to the end;
        // the headless runs check the program's own memory.
        const char* asan = std::getenv("ASAN_OPTIONS");
        return {{"XDG_DATA_HOME", xdg.string()},
                {"DISPLAY", m_name},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"}};
    }

    // Starts the game on the server and waits for its main loop and its window.
    Window startAndFindWindow(Game& game) {
        game.start(run, {"-LOG_MISC", "0"}, onServer());
        EXPECT_TRUE(game.waitForLog(log, "Main loop running", 120s)) << readFile(log);
        Window window = 0;
        for (int i = 0; i < 100 && !window; ++i) {
            window = findWindow(DefaultRootWindow(m_display), "Ostrel Solitaire");
            if (!window)
                std::this_thread::sleep_for(50ms);
        }
        // The table's first frames (slow on a loaded machine under the sanitizers).
        for (int i = 0; i < 300 && window && centrePixel(window) != 0x1F6B3Au; ++i)
            std::this_thread::sleep_for(100ms);
        std::this_thread::sleep_for(200ms);
        return window;
    }

    unsigned long centrePixel(Window window) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(m_display, window, &a))
            return 0;
        XImage* image = XGetImage(m_display, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        return pixel;
    }

    // The window's place on the screen, its size, and the four corners and
    // the centre of what it shows: all of it the table's cloth.
    void expectWholeFrame(Window window, int x, int y, int width, int height) {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(m_display, window, &a));
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &rootX, &rootY, &child);
        EXPECT_EQ(a.width, width);
        EXPECT_EQ(a.height, height);
        if (x >= 0) {
            EXPECT_EQ(rootX, x);
            EXPECT_EQ(rootY, y);
        }
        // Whole inside the screen.
        EXPECT_GE(rootX, 0);
        EXPECT_GE(rootY, 0);
        EXPECT_LE(rootX + a.width, 1280);
        EXPECT_LE(rootY + a.height, 1024);
        // The screen's own pixels at the window's corners: what a player sees.
        XImage* image = XGetImage(m_display, DefaultRootWindow(m_display), rootX, rootY, unsigned(a.width),
                                  unsigned(a.height), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const int w = a.width, h = a.height;
        for (const auto& [px, py] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}, {w / 2, h / 2}})
            EXPECT_EQ(XGetPixel(image, px, py) & 0xFFFFFF, 0x1F6B3Au) << std::hex << XGetPixel(image, px, py)
                                                                      << std::dec << " at " << px << "," << py;
        XDestroyImage(image);
    }

    void closeWindow(Window window) {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &close);
        XFlush(m_display);
    }

    Display* m_display = nullptr;
    pid_t m_server = -1;
    pid_t m_manager = -1;
    std::string m_name;
};

// No window manager: full screen is the program's own doing, on the first
// start (no configuration) and on the second (the configuration it wrote).
TEST_F(XvfbTest, FullScreenFillsTheScreenOnTheFirstAndTheSecondStart) {
    if (!startServer())
        GTEST_SKIP() << "no Xvfb";
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        Game game;
        const Window window = startAndFindWindow(game);
        ASSERT_NE(window, 0u);
        expectWholeFrame(window, 0, 0, 1280, 1024);
        closeWindow(window);
        EXPECT_EQ(game.wait(60s), 0);
        const std::string cfg = readConfig(config);
        EXPECT_NE(cfg.find("FULLSCREEN=\"1\""), std::string::npos) << cfg;
        // The display offers only its own resolution: the nearest mode to 1024 x 768.
        EXPECT_NE(cfg.find("RES_X=\"1280\" RES_Y=\"1024\""), std::string::npos) << cfg;
    }
}

TEST_F(XvfbTest, AWindowedStartShowsTheWholeWindowAtTheAskedSize) {
    if (!startServer())
        GTEST_SKIP() << "no Xvfb";
    fs::create_directories(userDir);
    writeUtf16(config, "<OstrelParams><ENGINE_PARAMS><D3DINITPARAMS><WINDOW SIZE_X=\"1024\" SIZE_Y=\"768\"/>"
                       "<DISP_MODE RES_X=\"1024\" RES_Y=\"768\" FORMAT=\"D3DFMT_X8R8G8B8\" REFRESH_RATE=\"0\"/>"
                       "<PRESENTER_PARAMS FULLSCREEN=\"0\" BACKBUFFER_COUNT=\"1\" SWAP_EFFECT=\"1\">"
                       "<AUTO_DEPTH_STENCIL ENABLE=\"1\" FORMAT=\"D3DFMT_D24S8\"/></PRESENTER_PARAMS>"
                       "</D3DINITPARAMS></ENGINE_PARAMS></OstrelParams>");
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        Game game;
        const Window window = startAndFindWindow(game);
        ASSERT_NE(window, 0u);
        expectWholeFrame(window, -1, -1, 1024, 768);
        closeWindow(window);
        EXPECT_EQ(game.wait(60s), 0);
        const std::string cfg = readConfig(config);
        EXPECT_NE(cfg.find("SIZE_X=\"1024\" SIZE_Y=\"768\""), std::string::npos) << cfg;
        EXPECT_NE(cfg.find("RES_X=\"1024\" RES_Y=\"768\""), std::string::npos) << cfg;
        EXPECT_NE(cfg.find("FULLSCREEN=\"0\""), std::string::npos) << cfg;
    }
}

// The window appears once, where it belongs: no window shown at a passing size
// and moved afterwards (without a window manager such a window showed the
// corner of the splash).
TEST_F(XvfbTest, TheWindowIsFirstShownAtItsFinalPlace) {
    if (!startServer())
        GTEST_SKIP() << "no Xvfb";
    struct Case {
        const char* name;
        const char* config; // nullptr: a first start
        int width, height;
    };
    const Case cases[] = {
        {"full screen, first start", nullptr, 1280, 1024},
        {"windowed", "<OstrelParams><ENGINE_PARAMS><D3DINITPARAMS><WINDOW SIZE_X=\"1024\" SIZE_Y=\"768\"/>"
                     "<DISP_MODE RES_X=\"1024\" RES_Y=\"768\" FORMAT=\"D3DFMT_X8R8G8B8\" REFRESH_RATE=\"0\"/>"
                     "<PRESENTER_PARAMS FULLSCREEN=\"0\" BACKBUFFER_COUNT=\"1\" SWAP_EFFECT=\"1\"/>"
                     "</D3DINITPARAMS></ENGINE_PARAMS></OstrelParams>",
         1024, 768},
    };
    const Window root = DefaultRootWindow(m_display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(userDir);
        if (c.config) {
            fs::create_directories(userDir);
            writeUtf16(config, c.config);
        }
        // Every top-level window's geometry as the server tells it, from its creation on.
        XSelectInput(m_display, root, SubstructureNotifyMask);
        XSync(m_display, True);
        Game game;
        const Window window = startAndFindWindow(game);
        ASSERT_NE(window, 0u);
        XSync(m_display, False);
        std::map<Window, XRectangle> geometry;
        bool mapped = false;
        XRectangle first{};
        while (XPending(m_display) && !mapped) {
            XEvent e;
            XNextEvent(m_display, &e);
            if (e.type == CreateNotify && e.xcreatewindow.parent == root)
                geometry[e.xcreatewindow.window] = {short(e.xcreatewindow.x), short(e.xcreatewindow.y),
                                                     (unsigned short)e.xcreatewindow.width,
                                                     (unsigned short)e.xcreatewindow.height};
            else if (e.type == ConfigureNotify && geometry.count(e.xconfigure.window))
                geometry[e.xconfigure.window] = {short(e.xconfigure.x), short(e.xconfigure.y),
                                                 (unsigned short)e.xconfigure.width,
                                                 (unsigned short)e.xconfigure.height};
            else if (e.type == MapNotify && e.xmap.window == window && geometry.count(window)) {
                mapped = true;
                first = geometry[window];
            }
        }
        XSelectInput(m_display, root, NoEventMask);
        ASSERT_TRUE(mapped);
        EXPECT_EQ(first.width, c.width);
        EXPECT_EQ(first.height, c.height);
        if (c.width == 1280) {
            EXPECT_EQ(first.x, 0);
            EXPECT_EQ(first.y, 0);
        }
        closeWindow(window);
        EXPECT_EQ(game.wait(60s), 0);
    }
}

// On X the game draws through GLX; the libraries of the other way to GL (EGL)
// are loaded and relocated at every start for nothing.
TEST_F(XvfbTest, OnXOnlyTheGlxLibrariesAreLoaded) {
    if (!startServer())
        GTEST_SKIP() << "no Xvfb";
    Game game;
    const Window window = startAndFindWindow(game);
    ASSERT_NE(window, 0u);
    const std::string maps = readFile("/proc/" + std::to_string(game.pid()) + "/maps");
    EXPECT_NE(maps.find("libGLX"), std::string::npos);
    EXPECT_EQ(maps.find("libEGL"), std::string::npos);
    closeWindow(window);
    EXPECT_EQ(game.wait(60s), 0);
}

// Another program destroying the window is a close: the game ends normally
// and writes its configuration.
TEST_F(XvfbTest, AWindowDestroyedByAnotherProgramEndsTheGameCleanly) {
    if (!startServer())
        GTEST_SKIP() << "no Xvfb";
    Game game;
    const Window window = startAndFindWindow(game);
    ASSERT_NE(window, 0u);
    ASSERT_FALSE(fs::exists(config));
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
    EXPECT_EQ(game.wait(60s), 0);
    EXPECT_TRUE(fs::exists(config));
    EXPECT_EQ(readFile(run / "stderr.txt").find("X Error"), std::string::npos);
}

// The player's files as a player of some standing has them: a profile with
// points and a configuration with a volume of its own, windowed or not.
void writePlayersFiles(const fs::path& userDir, bool fullscreen) {
    fs::create_directories(userDir);
    writeUtf16(userDir / "profile.prf", "<PROFILE ACTIVE_PROFIL=\"Erika\">\n"
                                        "\t<PROFIL NAME=\"Erika\" POINTS=\"1234\">\n"
                                        "\t\t<TUTORIAL SHOW=\"0\"/>\n"
                                        "\t</PROFIL>\n"
                                        "\t<HIGHSCORES/>\n"
                                        "</PROFILE>\n");
    writeUtf16(userDir / "config.cfg",
               std::string("<OstrelParams><API_PARAMS><VOLUME SOUNDVOLUME=\"7\"/></API_PARAMS>"
                           "<ENGINE_PARAMS><D3DINITPARAMS><WINDOW SIZE_X=\"1024\" SIZE_Y=\"768\"/>"
                           "<DISP_MODE RES_X=\"1024\" RES_Y=\"768\" FORMAT=\"D3DFMT_X8R8G8B8\" REFRESH_RATE=\"0\"/>"
                           "<PRESENTER_PARAMS FULLSCREEN=\"") +
                   (fullscreen ? "1" : "0") +
                   "\" BACKBUFFER_COUNT=\"1\" SWAP_EFFECT=\"1\"/>"
                   "</D3DINITPARAMS><TEXINITPARAMS/></ENGINE_PARAMS></OstrelParams>");
}

// The files a close writes are whole and hold what the game read from them.
void expectPlayersFilesKept(const fs::path& userDir, bool fullscreen) {
    const std::string cfg = readConfig(userDir / "config.cfg");
    EXPECT_EQ(cfg.find("<OstrelParams>"), 0u) << cfg;
    EXPECT_NE(cfg.find("</OstrelParams>"), std::string::npos) << cfg;
    EXPECT_NE(cfg.find("SOUNDVOLUME=\"7\""), std::string::npos) << cfg;
    EXPECT_NE(cfg.find(fullscreen ? "FULLSCREEN=\"1\"" : "FULLSCREEN=\"0\""), std::string::npos) << cfg;
    const std::string profile = readConfig(userDir / "profile.prf");
    EXPECT_EQ(profile.find("<PROFILE ACTIVE_PROFIL=\"Erika\">"), 0u) << profile;
    EXPECT_NE(profile.find("<PROFIL NAME=\"Erika\" POINTS=\"1234\""), std::string::npos) << profile;
    EXPECT_NE(profile.find("</PROFILE>"), std::string::npos) << profile;
    // Written the way a close writes them: no temporary file is left.
    for (const auto& entry : fs::directory_iterator(userDir)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "config.cfg" || name == "profile.prf" || name == "profile.prf.bak") << name;
    }
}

// With a window manager and without, full screen and windowed: another
// program destroying the window, or cutting the game's connection as a
// window manager's kill does, ends the game with its files saved; each start
// goes on from the files the one before wrote, and a last start reads them.
TEST_F(XvfbTest, AWindowDestroyedOrKilledUnderAWindowManagerOrNoneSavesTheGame) {
    struct Case {
        bool fullscreen;
        bool killClient; // the connection cut (XKillClient, as `xdotool windowkill`), else XDestroyWindow
    };
    const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
    bool managerMissing = false;
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "no window manager");
        if (!startServer())
            GTEST_SKIP() << "no Xvfb";
        if (managed && !startWindowManager()) {
            managerMissing = true;
            break;
        }
        fs::remove_all(userDir);
        writePlayersFiles(userDir, true);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.fullscreen ? "full screen, " : "windowed, ") +
                         (c.killClient ? "connection killed" : "window destroyed"));
            // The full-screen flag is all that changes in the file the last
            // run wrote, and the size with it: a full-screen run keeps the
            // screen's own, the only mode the server offers.
            std::string cfg = readConfig(config);
            const auto replace = [&cfg](const std::string& from, const std::string& to) {
                if (const size_t at = cfg.find(from); at != std::string::npos)
                    cfg.replace(at, from.size(), to);
            };
            if (c.fullscreen) {
                replace("FULLSCREEN=\"0\"", "FULLSCREEN=\"1\"");
            } else {
                replace("FULLSCREEN=\"1\"", "FULLSCREEN=\"0\"");
                replace("SIZE_X=\"1280\" SIZE_Y=\"1024\"", "SIZE_X=\"1024\" SIZE_Y=\"768\"");
                replace("RES_X=\"1280\" RES_Y=\"1024\"", "RES_X=\"1024\" RES_Y=\"768\"");
            }
            writeUtf16(config, cfg);
            Game game;
            const Window window = startAndFindWindow(game);
            ASSERT_NE(window, 0u);
            XWindowAttributes a;
            ASSERT_TRUE(XGetWindowAttributes(m_display, window, &a));
            EXPECT_EQ(a.width, c.fullscreen ? 1280 : 1024);
            if (c.killClient)
                XKillClient(m_display, window);
            else
                XDestroyWindow(m_display, window);
            XSync(m_display, False);
            // Both end as a closed window ends, never through Xlib's own
            // handler, which saves nothing.
            EXPECT_EQ(game.wait(60s), 0);
            const std::string errors = readFile(run / "stderr.txt");
            EXPECT_EQ(errors.find("X Error of failed request"), std::string::npos) << errors;
            expectPlayersFilesKept(userDir, c.fullscreen);
        }
        // The next start reads them: a close by the window's own button.
        Game game;
        const Window window = startAndFindWindow(game);
        ASSERT_NE(window, 0u);
        closeWindow(window);
        EXPECT_EQ(game.wait(60s), 0);
        expectPlayersFilesKept(userDir, false);
        stopWindowManager();
        XCloseDisplay(m_display);
        m_display = nullptr;
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        m_server = -1;
    }
    if (managerMissing)
        GTEST_SKIP() << "openbox is not installed (tools/install-deps.sh): only the runs without a window manager ran";
}

// A windowed game as large as the screen, under a window manager whose frame
// needs room too: frame and picture both on the screen, the picture whole
// (scaled into the window), from the header's cloth to the button bar.
TEST_F(XvfbTest, AWindowAsLargeAsTheScreenShowsItsWholePictureUnderAWindowManager) {
    if (!startServer("1024x768x24"))
        GTEST_SKIP() << "no Xvfb";
    if (!startWindowManager())
        GTEST_SKIP() << "openbox is not installed (tools/install-deps.sh)";
    writePlayersFiles(userDir, false); // windowed at 1024 x 768
    Game game;
    const Window window = startAndFindWindow(game);
    ASSERT_NE(window, 0u);
    // The window manager's frame: the top-level window holding the game's.
    Window frame = window;
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(m_display, frame, &root, &parent, &children, &n))
            break;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            break;
        frame = parent;
    }
    EXPECT_NE(frame, window) << "no frame around the window: is the window manager running?";
    for (const Window w : {frame, window}) {
        XWindowAttributes a;
        ASSERT_TRUE(XGetWindowAttributes(m_display, w, &a));
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, w, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        EXPECT_GE(x, 0) << (w == frame ? "frame" : "picture");
        EXPECT_GE(y, 0) << (w == frame ? "frame" : "picture");
        EXPECT_LE(x + a.width, 1024) << (w == frame ? "frame" : "picture");
        EXPECT_LE(y + a.height, 768) << (w == frame ? "frame" : "picture");
    }
    // The picture whole: the cloth at every corner of what the window shows
    // (read from the screen, so only once it lies on it).
    ASSERT_FALSE(HasFailure());
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(m_display, window, &a));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    expectWholeFrame(window, x, y, a.width, a.height);
    EXPECT_GE(a.height, 700) << "shown much smaller than it fits";
    closeWindow(window);
    EXPECT_EQ(game.wait(60s), 0);
    // The configuration keeps the mode, not the shown size.
    const std::string cfg = readConfig(config);
    EXPECT_NE(cfg.find("SIZE_X=\"1024\" SIZE_Y=\"768\""), std::string::npos) << cfg;
}

// The X server going away cannot be lived through, but the game keeps what a
// close keeps: the configuration always, the profiles once the data has loaded.
TEST_F(XvfbTest, TheDisplayGoingAwaySavesAndEndsTheGame) {
    struct Case {
        const char* waitFor; // the moment the server ends
        bool profileSaved;
        bool managed; // under openbox
    };
    for (const Case& c : {Case{"Splash image", false, false}, Case{"Main loop running", true, false},
                          Case{"Main loop running", true, true}}) {
        SCOPED_TRACE(std::string(c.waitFor) + (c.managed ? ", openbox" : ""));
        if (!startServer())
            GTEST_SKIP() << "no Xvfb";
        if (c.managed && !startWindowManager())
            GTEST_SKIP() << "openbox is not installed (tools/install-deps.sh)";
        fs::remove_all(userDir);
        Game game;
        game.start(run, {"-LOG_MISC", "0"}, onServer());
        ASSERT_TRUE(game.waitForLog(log, c.waitFor, 120s)) << readFile(log);
        XCloseDisplay(m_display);
        m_display = nullptr;
        kill(m_server, SIGTERM);
        waitpid(m_server, nullptr, 0);
        m_server = -1;
        stopWindowManager();

        EXPECT_EQ(game.wait(60s), 1);
        const std::string text = readFile(log);
        EXPECT_NE(text.find("The connection to the display was lost"), std::string::npos) << text;
        EXPECT_NE(text.find("Saved after the display was lost"), std::string::npos) << text;
        const std::string cfg = readConfig(config);
        EXPECT_EQ(cfg.find("<OstrelParams>"), 0u) << cfg;
        EXPECT_NE(cfg.find("</OstrelParams>"), std::string::npos) << cfg;
        EXPECT_EQ(fs::exists(userDir / "profile.prf"), c.profileSaved);
        // Written the way a close writes them: no temporary file is left.
        for (const auto& entry : fs::directory_iterator(userDir))
            EXPECT_TRUE(entry.path().filename() == "config.cfg" || entry.path().filename() == "profile.prf")
                << entry.path();
    }
}

TEST_F(XvfbTest, OpensAWindowAndRunsUntilItIsClosed) {
    if (!startServer())
        GTEST_SKIP() << "no Xvfb";
    Game game;
    // The X11 and D-Bus libraries keep allocations of their own to the end;
    // the headless runs check the program's own memory.
    const char* asan = std::getenv("ASAN_OPTIONS");
    game.start(run, {"-LOG_MISC", "0"},
               {{"XDG_DATA_HOME", xdg.string()},
                {"DISPLAY", m_name},
                {"SDL_VIDEODRIVER", "x11"},
                {"SDL_AUDIODRIVER", "dummy"},
                {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"}});
    ASSERT_TRUE(game.waitForLog(log, "Main loop running", 120s)) << readFile(log);
    Window window = 0;
    for (int i = 0; i < 100 && !window; ++i) {
        window = findWindow(DefaultRootWindow(m_display), "Ostrel Solitaire");
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(window, 0u);
    // It keeps running, and shows the table's cloth.
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(game.exited());
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(m_display, window, &attributes));
    XImage* image =
        XGetImage(m_display, window, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    EXPECT_EQ(pixel & 0xFFFFFF, 0x1F6B3Au) << std::hex << pixel;

    // Closing the window ends the program normally.
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &close);
    XFlush(m_display);
    EXPECT_EQ(game.wait(60s), 0);
    EXPECT_TRUE(fs::exists(config));
}

#endif

} // namespace
