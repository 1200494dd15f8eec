// Starts a program, waits until its window shows anything but black on the X display, and then,
// after the program has idled, sums the proportional set size (PSS) of it and all its descendants
// (the web view's processes). Prints "first_paint_ms=N pss_kib=N".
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: paint_probe PROGRAM [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "paint_probe: no X display\n");
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    double first_paint = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (screen_has_content(display)) {
            first_paint = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::seconds(4));  // let it settle to idle
    long total = 0;
    for (int pid : descendants(child)) total += pss_kib(pid);
    for (int pid : descendants(child)) kill(pid, SIGTERM);
    waitpid(child, nullptr, 0);
    std::printf("first_paint_ms=%.0f pss_kib=%ld\n", first_paint, total);
    XCloseDisplay(display);
    return first_paint < 0 ? 1 : 0;
}
