// Text helpers shared by every subsystem: the 255-character limit, UTF-8 at
// byte boundaries (a limit never splits a character), and "~" mnemonics.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>

constexpr int MaxTextLength = 255;

// The text cut at n characters (code points; a surrogate pair is never split).
QString CutText(const QString &text, int n = MaxTextLength);

// UTF-8 of the text, cut to at most maxBytes bytes at a character boundary.
QByteArray ToUtf8Limited(const QString &text, int maxBytes);

// Copies the UTF-8 of text into dest as a NUL-terminated string of at most
// size - 1 bytes, cut at a character boundary. Nothing when size is 0.
void CopyToBuffer(const QString &text, char *dest, std::size_t size);

// A NUL-terminated UTF-8 text from outside (nil counts as empty); invalid
// bytes become replacement characters. At most maxBytes are read.
QString FromUtf8Buffer(const char *text, std::size_t maxBytes = 65536);

// A caption with a "~" mnemonic: the text without its first "~" and the
// index of the marked character, -1 when the caption has none (a "~" as the
// last character is kept and marks nothing).
struct MnemonicText {
    QString text;
    int index = -1;
};
MnemonicText SplitMnemonic(const QString &caption);

// The caption in Qt's "&" form for labels, buttons and menus.
QString MnemonicToQt(const QString &caption);
