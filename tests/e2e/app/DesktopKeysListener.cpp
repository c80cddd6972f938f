// Stands in for the desktop's media-key handler in the end-to-end scripts: binds the keys named
// on the command line on the root window of $DISPLAY, prints "ready" once they are bound and
// then one line "press NAME" for each press the X server hands it.
// With --keyboard-held it prints "held" when some client holds the keyboard grab, else "free".
// Usage: tavrix-test-desktop-keys XF86AudioMute XF86AudioRaiseVolume ...
//        tavrix-test-desktop-keys --keyboard-held
#include "tests/support/XDesktopKeys.h"

#include <cstdio>
#include <map>
#include <string>

int main(int argc, char** argv) {
    tavrix::testsupport::XDesktopKeys desktop;
    if (!desktop.ok()) {
        std::fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    if (argc == 2 && std::string(argv[1]) == "--keyboard-held") {
        std::printf("%s\n", desktop.keyboardHeldByOther() ? "held" : "free");
        return 0;
    }
    std::map<std::uint32_t, std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::uint32_t code = desktop.keyCode(argv[i]);
        if (!desktop.bind(code)) {
            std::fprintf(stderr, "the keyboard map has no key %s\n", argv[i]);
            return 2;
        }
        names[code] = argv[i];
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        const std::uint32_t code = desktop.waitForPress();
        const auto name = names.find(code);
        std::printf("press %s\n",
                    name == names.end() ? std::to_string(code).c_str() : name->second.c_str());
        std::fflush(stdout);
    }
}
