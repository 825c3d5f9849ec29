// Start-up time as a player sees it: launches the game on its own Xvfb
// server (no window manager), and measures the time from the launch to the
// first frame on the screen, that is the first moment a top-level window of
// the program is mapped and shows something other than the black screen.
// At that moment it also reads the processor time and the page faults the
// process has had so far, and counts the shared libraries it has mapped.
// The floor is measured the same way: a bare SDL2 program that opens a GL
// window and presents one frame. When Aisleriot is installed
// (/usr/games/sol), the same is measured for it.
//
//   startup_time [runs] [game binary] [run folder]
//
// Reports the median of the runs (5 by default), each a first start with an
// empty user data folder, and one line per run.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

extern char** environ;

namespace {

struct Server {
    pid_t pid = -1;
    std::string name;
    Display* display = nullptr;

    bool start() {
        for (int n = 700 + int(getpid() % 200); n < 1000; ++n) {
            if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            name = ":" + std::to_string(n);
            std::fflush(stdout);
            pid = fork();
            if (pid == 0) {
                // -br: a black root, so a window that shows nothing yet reads as black.
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-br", "-nolisten", "tcp",
                      static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 200 && !display; ++i) {
                std::this_thread::sleep_for(25ms);
                display = XOpenDisplay(name.c_str());
            }
            return display != nullptr;
        }
        return false;
    }
    ~Server() {
        if (display)
            XCloseDisplay(display);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

int ignoreErrors(Display*, XErrorEvent*) {
    return 0; // windows come and go while they are looked at
}

// True when a viewable top-level window shows anything but black.
bool somethingShown(Display* d) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &n))
        return false;
    bool shown = false;
    for (unsigned int i = 0; i < n && !shown; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.width < 64 || a.height < 64)
            continue;
        // A grid of points over the window, read from the screen.
        for (int gy = 1; gy < 16 && !shown; ++gy) {
            for (int gx = 1; gx < 16 && !shown; ++gx) {
                const int x = a.x + a.width * gx / 16, y = a.y + a.height * gy / 16;
                XImage* image = XGetImage(d, root, x, y, 1, 1, AllPlanes, ZPixmap);
                if (image) {
                    shown = (XGetPixel(image, 0, 0) & 0xFFFFFF) != 0;
                    XDestroyImage(image);
                }
            }
        }
    }
    if (children)
        XFree(children);
    return shown;
}

int sharedLibraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const std::string file = fs::path(path).filename().string();
        if (file.find(".so") != std::string::npos)
            libraries.insert(path);
    }
    return int(libraries.size());
}

struct Run {
    double ms = -1.0;
    double cpuMs = -1.0;
    long pageFaults = -1;
    int libraries = 0;
    // Resident memory at the first frame: the peak, and the part of it in
    // mapped files (shared libraries above all).
    long peakKiB = -1;
    long fileKiB = -1;
};

void readMemory(pid_t pid, Run& run) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            run.peakKiB = std::atol(line.c_str() + 6);
        else if (line.rfind("RssFile:", 0) == 0)
            run.fileKiB = std::atol(line.c_str() + 8);
    }
}

// Processor time the process has used so far, all its threads (living and
// ended) and both user and kernel time: unlike the wall time it hardly
// depends on what else the machine runs. Beside it the minor page faults:
// the pages touched for the first time, which a loaded machine does not
// change at all (on a virtual machine each costs several microseconds).
void readProcessorUse(pid_t pid, Run& run) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return;
    // After the name: state is field 3, minflt field 10, utime and stime fields 14 and 15.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0.0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 10)
            run.pageFaults = std::atol(field.c_str());
        if (n >= 14)
            ticks += std::atof(field.c_str());
    }
    run.cpuMs = ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

Run measure(const Server& server, const std::vector<std::string>& argv, const fs::path& folder,
            const fs::path& dataHome) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "DISPLAY" && key != "XDG_DATA_HOME" && key != "SDL_VIDEODRIVER" && key != "SDL_AUDIODRIVER")
            environment.push_back(entry);
    }
    environment.push_back("DISPLAY=" + server.name);
    environment.push_back("XDG_DATA_HOME=" + dataHome.string());
    environment.push_back("SDL_AUDIODRIVER=dummy");

    Run result;
    std::fflush(stdout);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(125);
        std::vector<char*> a, e;
        for (const std::string& s : argv)
            a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        for (std::string& s : environment)
            e.push_back(s.data());
        e.push_back(nullptr);
        execve(a[0], a.data(), e.data());
        _exit(127);
    }
    while (Clock::now() - start < 60s) {
        if (somethingShown(server.display)) {
            result.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            readProcessorUse(pid, result);
            result.libraries = sharedLibraries(pid);
            readMemory(pid, result);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return result;
        std::this_thread::sleep_for(1ms);
    }
    kill(pid, SIGTERM);
    for (int i = 0; i < 500 && waitpid(pid, nullptr, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    // Nothing of this run stays on the screen for the next.
    for (int i = 0; i < 200 && somethingShown(server.display); ++i)
        std::this_thread::sleep_for(10ms);
    return result;
}

Run median(std::vector<Run> runs) {
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const Run& r) { return r.ms < 0; }), runs.end());
    if (runs.empty())
        return {};
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
    return runs[runs.size() / 2];
}

Run series(const char* label, const Server& server, const std::vector<std::string>& argv, const fs::path& folder,
           int count) {
    std::vector<Run> runs;
    for (int i = 0; i < count; ++i) {
        const fs::path dataHome = fs::temp_directory_path() / ("ostrel_startup_" + std::to_string(getpid()));
        fs::remove_all(dataHome);
        fs::create_directories(dataHome);
        const Run r = measure(server, argv, folder, dataHome);
        fs::remove_all(dataHome);
        std::printf("  %-10s run %d: %8.1f ms to the first frame (%7.1f ms processor time, %6ld page faults), %3d "
                    "shared libraries loaded, peak %6.1f MiB resident (%5.1f MiB of it files)\n",
                    label, i + 1, r.ms, r.cpuMs, r.pageFaults, r.libraries, double(r.peakKiB) / 1024.0,
                    double(r.fileKiB) / 1024.0);
        runs.push_back(r);
    }
    const Run m = median(runs);
    // The median processor time on its own: it need not be the run of the median wall time.
    std::vector<double> cpu, faults;
    for (const Run& r : runs) {
        if (r.ms >= 0) {
            cpu.push_back(r.cpuMs);
            faults.push_back(double(r.pageFaults));
        }
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(faults.begin(), faults.end());
    std::printf("%-12s median: %8.1f ms to the first frame (%7.1f ms processor time, %6.0f page faults), %3d shared "
                "libraries loaded\n",
                label, m.ms, cpu.empty() ? -1.0 : cpu[cpu.size() / 2], faults.empty() ? -1.0 : faults[faults.size() / 2],
                m.libraries);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string binary = argc > 2 ? argv[2] : OSTREL_GAME_BINARY;
    const fs::path folder = argc > 3 ? argv[3] : OSTREL_RUN_DIR;
    if (access("/usr/bin/Xvfb", X_OK) != 0) {
        std::fprintf(stderr, "Xvfb is needed (/usr/bin/Xvfb)\n");
        return 2;
    }
    Server server;
    if (!server.start()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    std::printf("Start-up on Xvfb 1280x1024, no window manager, %d runs each\n", count);
    const Run game = series("game", server, {binary}, folder, count);
#ifdef OSTREL_FLOOR_BINARY
    // The floor: SDL2 and GL on the same server, one frame and nothing else.
    const Run floor = series("floor", server, {OSTREL_FLOOR_BINARY}, fs::temp_directory_path(), count);
    if (game.ms > 0 && floor.ms > 0)
        std::printf("ratio game / floor: %.2f (goal: 1.2 at most)\n", game.ms / floor.ms);
#endif
    if (access("/usr/games/sol", X_OK) == 0) {
        const Run sol = series("aisleriot", server, {"/usr/games/sol", "klondike"}, fs::temp_directory_path(), count);
        if (game.ms > 0 && sol.ms > 0)
            std::printf("ratio game / aisleriot: %.2f\n", game.ms / sol.ms);
    } else {
        std::printf("aisleriot: not installed (/usr/games/sol), no comparison\n");
    }
    return game.ms > 0 ? 0 : 1;
}
