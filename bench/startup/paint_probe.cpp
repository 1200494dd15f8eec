// Starts a program, waits until its window shows anything but black on the X display, and then,
// after the program has idled, sums the proportional set size (PSS) of it and all its descendants
// (the web view's processes). Prints "first_paint_ms=N pss_kib=N".
//
// With --region X,Y,W,H first, it also watches that rectangle of the screen and adds
// "region_ms=N": when the region first looked as it does once the program has settled (at least
// 90 % of its settled non-black pixels in place), e.g. the first post of a feed drawn.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <filesystem>

namespace {

bool screen_has_content(Display* display) {
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int y = 0; y < attributes.height && !found; y += 4)
        for (int x = 0; x < attributes.width && !found; x += 4)
            if ((XGetPixel(image, x, y) & 0xffffff) > 0x202020) found = true;
    XDestroyImage(image);
    return found;
}

std::set<int> descendants(int root) {
    std::map<int, std::vector<int>> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 2));
        char state;
        int parent;
        rest >> state >> parent;
        children[parent].push_back(std::stoi(name));
    }
    std::set<int> out{root};
    std::vector<int> todo{root};
    while (!todo.empty()) {
        int pid = todo.back();
        todo.pop_back();
        for (int child : children[pid])
            if (out.insert(child).second) todo.push_back(child);
    }
    return out;
}

long pss_kib(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    while (in >> key) {
        if (key == "Pss:") {
            in >> value >> unit;
            return value;
        }
        in.ignore(1 << 12, '\n');
    }
    return 0;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

using Pixels = std::vector<unsigned long>;

Pixels grab(Display* display, const Rect& region) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), region.x, region.y, region.width, region.height,
                              AllPlanes, ZPixmap);
    Pixels out;
    if (image == nullptr) return out;
    out.reserve(static_cast<std::size_t>(region.width) * region.height);
    for (int y = 0; y < region.height; ++y)
        for (int x = 0; x < region.width; ++x) out.push_back(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return out;
}

// The region's looks over time: a new entry only when it changed.
struct Watch {
    Rect region;
    std::vector<std::pair<double, Pixels>> changes;

    void sample(Display* display, double at_ms) {
        Pixels now = grab(display, region);
        if (changes.empty() || changes.back().second != now) changes.emplace_back(at_ms, std::move(now));
    }

    // The first time the region showed at least 90 % of its last look's non-black pixels.
    double settled_since() const {
        if (changes.empty()) return -1;
        const Pixels& last = changes.back().second;
        for (const auto& [at, pixels] : changes) {
            std::size_t shown = 0, matched = 0;
            for (std::size_t i = 0; i < last.size(); ++i) {
                if (last[i] <= 0x202020) continue;
                ++shown;
                if (pixels.size() == last.size() && pixels[i] == last[i]) ++matched;
            }
            if (shown > 0 && matched * 10 >= shown * 9) return at;
        }
        return -1;
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::optional<Watch> watch;
    if (argc > 2 && std::string(argv[1]) == "--region") {
        Rect r;
        if (std::sscanf(argv[2], "%d,%d,%d,%d", &r.x, &r.y, &r.width, &r.height) != 4 || r.width <= 0 || r.height <= 0) {
            std::fprintf(stderr, "paint_probe: --region wants X,Y,W,H\n");
            return 2;
        }
        watch = Watch{r, {}};
        argv += 2;
        argc -= 2;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: paint_probe [--region X,Y,W,H] PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "paint_probe: no X display\n");
        return 1;
    }
    // A window of the program before (still closing) must not count as this one's paint.
    for (int wait = 0; wait < 1000 && screen_has_content(display); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    auto elapsed_ms = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
    double first_paint = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (watch) watch->sample(display, elapsed_ms());
        if (screen_has_content(display)) {
            first_paint = elapsed_ms();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Let it settle to idle, watching the region meanwhile.
    for (auto settle = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - settle < std::chrono::seconds(4);) {
        if (watch) watch->sample(display, elapsed_ms());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    long total = 0;
    for (int pid : descendants(child)) total += pss_kib(pid);
    for (int pid : descendants(child)) kill(pid, SIGTERM);
    waitpid(child, nullptr, 0);
    if (watch)
        std::printf("first_paint_ms=%.0f pss_kib=%ld region_ms=%.0f\n", first_paint, total, watch->settled_since());
    else
        std::printf("first_paint_ms=%.0f pss_kib=%ld\n", first_paint, total);
    XCloseDisplay(display);
    return first_paint < 0 ? 1 : 0;
}
