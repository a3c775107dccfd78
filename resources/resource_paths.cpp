#include "resources/resource_paths.h"

namespace orvane {

const char* WaveBitmapResource(int k) {
    switch (k) {
    case 1:
        return ":/pictures/SINE.xpm";
    case 2:
        return ":/pictures/SQUARE.xpm";
    case 3:
        return ":/pictures/TRIANGULAR.xpm";
    case 4:
        return ":/pictures/WHITE.xpm";
    case 5:
        return ":/pictures/PINK.xpm";
    default:
        return nullptr;
    }
}

const char* HelpTopicPage(int topic) {
    switch (topic) {
    case 1:
        return ":/help/main_window.html";
    case 2:
        return ":/help/settings.html";
    case 3:
        return ":/help/about.html";
    default:
        return nullptr;
    }
}

} // namespace orvane
