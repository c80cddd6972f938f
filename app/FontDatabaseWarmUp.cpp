/*
 * Lists the font families on a thread that the destructor must join, since destroying a joinable
 * std::thread ends the program.
 */
#include "app/FontDatabaseWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

namespace tavrix::app {

FontDatabaseWarmUp::FontDatabaseWarmUp()
    : thread_([] { (void)QFontDatabase::families(); }) {}

FontDatabaseWarmUp::~FontDatabaseWarmUp() {
    thread_.join();
}

} // namespace tavrix::app
