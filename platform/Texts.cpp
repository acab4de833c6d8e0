/*
 * Cuts and converts text without splitting a character: CutText counts code points over UTF-16
 * units, ToUtf8Limited counts bytes, and CopyToBuffer builds on the latter. Both mnemonic
 * functions look only at the first "~".
 */
#include "Texts.h"

#include <cstring>

QString CutText(const QString &text, int n)
{
    if (text.size() <= n)
        return text;
    // count code points
    int units = 0;
    for (int cps = 0; cps < n && units < text.size(); ++cps)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return text.left(units);
}

QByteArray ToUtf8Limited(const QString &text, int maxBytes)
{
    QByteArray u = text.toUtf8();
    if (maxBytes < 0)
        maxBytes = 0;
    if (u.size() <= maxBytes)
        return u;
    // The byte at cut is the first one dropped; if it continues a character, that character goes
    // as a whole. For "aé" (61 C3 A9) and a limit of 2, cut moves from 2 to 1 and "a" remains.
    int cut = maxBytes;
    // step back over continuation bytes so that no character is split
    while (cut > 0 && (static_cast<unsigned char>(u.at(cut)) & 0xC0) == 0x80)
        --cut;
    u.truncate(cut);
    return u;
}

void CopyToBuffer(const QString &text, char *dest, std::size_t size)
{
    if (size == 0 || dest == nullptr)
        return;
    const QByteArray u = ToUtf8Limited(text, int(size - 1));
    std::memcpy(dest, u.constData(), size_t(u.size()));
    dest[u.size()] = '\0';
}

QString FromUtf8Buffer(const char *text, std::size_t maxBytes)
{
    if (text == nullptr)
        return QString();
    const void *nul = std::memchr(text, 0, maxBytes);
    const std::size_t len = nul ? std::size_t(static_cast<const char *>(nul) - text) : maxBytes;
    return QString::fromUtf8(text, qsizetype(len));
}

MnemonicText SplitMnemonic(const QString &caption)
{
    const int p = int(caption.indexOf(u'~'));
    if (p < 0 || p >= caption.size() - 1)
        return MnemonicText{caption, -1};
    return MnemonicText{caption.left(p) + caption.mid(p + 1), p};
}

QString MnemonicToQt(const QString &caption)
{
    QString escaped = caption;
    // Doubling comes before the marker's own "&" goes in, which would otherwise be doubled too:
    // "A&B ~C" becomes "A&&B &C".
    escaped.replace(u'&', QStringLiteral("&&"));
    const int p = int(escaped.indexOf(u'~'));
    if (p < 0 || p >= escaped.size() - 1)
        return escaped;
    return escaped.left(p) + u'&' + escaped.mid(p + 1);
}
