// Starts the application library. Under a desktop with DISPLAY set and no
// platform chosen, X11 is asked for: the window levels, sticky windows, global
// hotkeys and window lists the application uses need it (XWayland on Wayland).
#include <cstdlib>

extern "C" int main_entry(int argc, char** argv);

int main(int argc, char** argv)
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if ((platform == nullptr || *platform == '\0') && display != nullptr && *display != '\0')
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    return main_entry(argc, argv);
}
