// Our own small artwork for the control tests and the test window: the tool
// bar icons (20 x 20, few colours) and the busy animation strip (332 x 30,
// eight frames of 30 x 30), drawn in code, and their stored forms.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// The names of the nine tool bar icons, in tool bar order.
QStringList ToolIconNames();
QImage ToolIcon(const QString &name);
// The icon's stored form ("rnIcon").
QByteArray ToolIconBlock(const QString &name);

QImage BusyStrip();
// The strip's stored form ("rnPicture").
QByteArray BusyStripBlock();
