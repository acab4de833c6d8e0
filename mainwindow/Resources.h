// The pictures the program carries inside itself besides its layouts: the
// four status bitmaps of the status bar, 15 x 12 pixels of 24 bits on light
// grey (206, 207, 206), looked up by name without regard to letter case.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TBitmap;

// "BMPNETOFF", "BMPNETSEND", "BMPNETRECV", "BMPNETSTOP".
QStringList StatusBitmapNames();
// A new bitmap of that name; nil for a name the program does not hold.
std::unique_ptr<TBitmap> LoadResBitmap(const QString &Name);

class TIcon;

// The pictures of the top tool bar's buttons, 20 x 20 with transparency:
// connect, disconnect, refresh, save, find, search again, tile, cascade,
// help.
enum TToolIcon { tiConnect, tiDisconnect, tiRefresh, tiSave, tiFind, tiSearchAgain, tiTile, tiCascade, tiHelp };
std::unique_ptr<TIcon> LoadToolIcon(TToolIcon Icon);

// The busy animation of the top tool bar: 8 frames of 30 x 30, left to right.
std::unique_ptr<TBitmap> LoadBusyAnimation();
