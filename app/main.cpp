// tavrix: the desktop application (docs/app.md).
#include "app/CTavrixApp.h"

int main(int argc, char** argv) {
    return tavrix::app::CTavrixApp().run(argc, argv);
}
