// Helpers of the settings tests: raw file content, and a file or folder
// that nobody (root included) may write for the lifetime of the guard.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The values the writer of the kill test goes through: "<n>:" and 200
// copies of a letter that depends on n.
inline QString killTestValue(int n)
{
    return QString::number(n) + u':' + QString(200, QChar(u'a' + n % 26));
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void putFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}

// Every name in the folder, hidden ones included.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A file or folder that nobody, root included, may change for the lifetime
// of the guard: mode 0444 (a folder 0555), and for root the immutable flag.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString &path) : m_path(QFile::encodeName(path))
    {
        struct stat st {};
        m_folder = ::stat(m_path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
        ::chmod(m_path.constData(), m_folder ? 0555 : 0444);
        if (::geteuid() != 0) {
            m_active = true;
            return;
        }
        const int fd = open();
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            m_active = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
    }
    ~ReadOnlyPath()
    {
        const int fd = open();
        if (fd >= 0) {
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
        ::chmod(m_path.constData(), m_folder ? 0755 : 0644);
    }
    ReadOnlyPath(const ReadOnlyPath &) = delete;
    ReadOnlyPath &operator=(const ReadOnlyPath &) = delete;
    // False when the path could not be made read-only here (then skip).
    bool active() const { return m_active; }

private:
    int open() const { return ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | (m_folder ? O_DIRECTORY : 0)); }

    QByteArray m_path;
    bool m_folder = false;
    bool m_active = false;
};

// Runs body in a child process as a user without privileges: uid and gid
// 65534 when the test runs as root (the paths are given to that user
// first), the test's own user otherwise. Gives back what body returned,
// or a text starting with "child" when the child did not end normally.
inline QByteArray runAsUser(const QStringList &paths, const std::function<QByteArray()> &body)
{
    const bool root = ::geteuid() == 0;
    if (root)
        for (const QString &p : paths)
            if (::chown(QFile::encodeName(p).constData(), 65534, 65534) != 0)
                return "child: cannot give " + QFile::encodeName(p) + " away";
    int fds[2];
    if (::pipe(fds) != 0)
        return "child: no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "child: no fork";
    if (child == 0) {
        ::close(fds[0]);
        ::alarm(30);
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        QByteArray out;
        try {
            out = body();
        } catch (...) {
            out = "child: exception";
        }
        const char *d = out.constData();
        qsizetype left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], d, size_t(left));
            if (n <= 0)
                break;
            d += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child: ended with status " + QByteArray::number(status);
    return out;
}
