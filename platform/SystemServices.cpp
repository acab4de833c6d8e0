/*
 * Wraps POSIX calls behind QString; the two lookups fall back to a fixed text on failure, while a
 * failed deletion answers false.
 */
#include "SystemServices.h"

#include <QFile>
#include <climits>
#include <unistd.h>

QString ProgramDirectory()
{
    char path[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0)
        return QStringLiteral("./");
    // readlink writes no terminating NUL, so n must give the length.
    const QString file = QFile::decodeName(QByteArray(path, n));
    return file.left(file.lastIndexOf(u'/') + 1);
}

QString LocalHostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return QStringLiteral("localhost");
    return QString::fromLocal8Bit(name);
}

bool DeleteFile(const QString &fileName)
{
    return ::unlink(QFile::encodeName(fileName).constData()) == 0;
}
