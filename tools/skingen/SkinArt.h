// Drawing of the skin: window backgrounds, the looks of every image button in every state,
// and the lighting panel's small bitmaps. Everything is vector drawing with QPainter, so the
// pictures follow the geometry tables exactly.
#pragma once

#include "SkinModel.h"

#include <QImage>
#include <QPainter>

namespace skingen {

// The states a full-window picture shows its buttons in.
enum class State {
    Normal,
    Hover,
    Down,
    Disabled,
    Chosen,   // accent outline: assigned keys, the chosen profile and report rate; key mark B
    Unmarked, // key mark A: a key without its switch-mode mark
};

// Pages of the assignment dialog; each has its own picture set.
enum class Page { Key, Macro, Media, Function };

// Paints one control's look at its rectangle; tileState picks the state of an indicator or
// arrow (-1: its default).
void paintControl(QPainter& p, const Control& c, State s, int tileState);

QImage renderMainWindow(const WindowSkin& w, State s);
QImage renderSpriteSheet(const WindowSkin& main);
QImage renderComposite(const WindowSkin& w, State s, Page page);
QImage renderProfileDialog(const WindowSkin& w, State s);
QImage renderUpdateDialog(const WindowSkin& w, State s);
// White (255, 255, 255) outside the window's rounded outline, black inside.
QImage renderMask(const WindowSkin& w);

// Lighting panel bitmaps.
enum class SliderKind { Brightness, Speed };
QImage renderSlider(SliderKind kind, int position); // position 0..5
QImage renderSwitch(bool on);
enum class Direction { Spread, Gather, Left, Right, Up, Down };
QImage renderDirection(Direction d, bool chosen);
QImage renderMulticolour(bool on);
QImage renderFixedColour(QColor c, bool chosen);
QImage renderTool(int tool, bool chosen); // 0 paint brush, 1 base colour
QImage renderPreset(QColor c);
QImage renderBusy(int frame); // frame 0..9

// The notification-area icons, 64x64 with transparency: 128 no keyboard (grey keyboard with a
// slash; also the window icon), 140 the program's own mark, 141 keyboard present (lit keys),
// 142 the keyboard reports it is playing (a blue play symbol).
// `size` pixels square; the menu icons of the desktop are the program's mark (140) at the
// theme's sizes.
QImage renderTrayIcon(int id, int size = 64);

// The card colour behind the panel bitmaps, so their edges blend in.
QColor panelSurface();

} // namespace skingen
