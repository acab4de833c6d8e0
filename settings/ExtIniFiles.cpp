#include "ExtIniFiles.h"

#include "Errors.h"
#include "StringLists.h"
#include "Texts.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char *const OpenErrorText = "Cannot open ini-file";
const char *const WriteErrorText = "Write Error";
const char *const RectErrorText = "Error conver string to values of rect ";

// ---- Names and values on disk --------------------------------------------
//
// A name or value is written as it is unless it could not be read back that
// way (control characters, a leading quote; for keys and values also a blank
// at either end, which reading drops; for keys "=" and a leading "["); then
// it is written in quotes with backslash escapes. A quoted text that does
// not decode cleanly is taken as it stands.

bool isControl(char c)
{
    return uchar(c) < 0x20 || uchar(c) == 0x7F;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

enum class TokenKind { Section, Key, Value };

bool needsQuotes(const QByteArray &t, TokenKind kind)
{
    if (t.startsWith('"'))
        return true;
    if (kind != TokenKind::Section && !t.isEmpty() && (isBlank(t.front()) || isBlank(t.back())))
        return true;
    if (kind == TokenKind::Key && (t.startsWith('[') || t.contains('=')))
        return true;
    return std::any_of(t.begin(), t.end(), isControl);
}

QByteArray encodeToken(const QByteArray &t, TokenKind kind)
{
    if (!needsQuotes(t, kind))
        return t;
    QByteArray out = "\"";
    for (char c : t) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (isControl(c)) {
                static const char hex[] = "0123456789ABCDEF";
                out += "\\x";
                out += hex[uchar(c) >> 4];
                out += hex[uchar(c) & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes a quoted text that starts at d[from] (a '"'). Returns the position
// after the closing quote, or -1 when it is no clean quoted text before end.
qsizetype decodeQuoted(const char *d, qsizetype from, qsizetype end, QByteArray &out)
{
    out.clear();
    for (qsizetype i = from + 1; i < end; ++i) {
        const char c = d[i];
        if (c == '"')
            return i + 1;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= end)
            return -1;
        switch (d[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            if (i + 2 >= end)
                return -1;
            const int h = hexValue(d[i + 1]), l = hexValue(d[i + 2]);
            if (h < 0 || l < 0)
                return -1;
            out += char(h * 16 + l);
            i += 2;
            break;
        }
        default:
            return -1;
        }
    }
    return -1;
}

// A token that fills d[from, end): decoded (into storage) when it is one
// clean quoted text, else the bytes as they stand.
QByteArrayView decodeWhole(const char *d, qsizetype from, qsizetype end, QByteArray &storage)
{
    if (from < end && d[from] == '"' && decodeQuoted(d, from, end, storage) == end)
        return storage;
    return QByteArrayView(d + from, end - from);
}

// ---- Lines -----------------------------------------------------------------

struct IniLine {
    enum Kind { Other, Header, Entry };
    qsizetype begin = 0;      // first byte of the line
    qsizetype end = 0;        // end of its content (before "\r\n" or "\n")
    qsizetype next = 0;       // first byte of the next line
    Kind kind = Other;
    QByteArrayView name;      // section name of a header, key of an entry
    qsizetype valueBegin = 0; // entry: the value, without the blanks around it
    qsizetype valueEnd = 0;
};

// Walks the headers of a file's content and the lines of the section asked
// for (lines before the first header belong to no section). A leading UTF-8
// byte order mark belongs to no line, so it stays where it is. Blanks
// around a key and around "=" are no part of the key or the value. A
// line's name stays valid until the next call of next().
class IniScanner {
public:
    IniScanner(const QByteArray &content, const QByteArray &section)
        : m_d(content.constData()), m_size(content.size()), m_section(section)
    {
        if (content.startsWith("\xEF\xBB\xBF"))
            m_start = m_pos = 3;
    }

    // The next header, or the next line of the section asked for; lines of
    // other sections and before the first header are skipped.
    bool next(IniLine &line)
    {
        for (;;) {
            if (!m_inSection && !skipToHeaderCandidate())
                return false;
            if (m_pos >= m_size)
                return false;
            line.begin = m_pos;
            const void *nl = memchr(m_d + m_pos, '\n', size_t(m_size - m_pos));
            qsizetype end = nl ? static_cast<const char *>(nl) - m_d : m_size;
            line.next = nl ? end + 1 : m_size;
            if (end > line.begin && m_d[end - 1] == '\r')
                --end;
            line.end = end;
            m_pos = line.next;
            line.kind = IniLine::Other;
            if (end - line.begin >= 2 && m_d[line.begin] == '[' && m_d[end - 1] == ']') {
                line.kind = IniLine::Header;
                line.name = decodeWhole(m_d, line.begin + 1, end - 1, m_storage);
                m_inSection = line.name == QByteArrayView(m_section);
                return true;
            }
            if (m_inSection) {
                classifyEntry(line);
                return true;
            }
        }
    }

    // The last line given by next() lies in the section asked for.
    bool inSection() const { return m_inSection; }
    const char *data() const { return m_d; }

private:
    // Moves to the next line that begins with "["; false when there is none.
    bool skipToHeaderCandidate()
    {
        while (m_pos < m_size) {
            const void *p = memchr(m_d + m_pos, '[', size_t(m_size - m_pos));
            if (!p) {
                m_pos = m_size;
                return false;
            }
            const qsizetype at = static_cast<const char *>(p) - m_d;
            if (at == m_start || (at > m_start && m_d[at - 1] == '\n')) {
                m_pos = at;
                return true;
            }
            m_pos = at + 1;
        }
        return false;
    }

    qsizetype skipBlanks(qsizetype from, qsizetype end) const
    {
        while (from < end && isBlank(m_d[from]))
            ++from;
        return from;
    }

    qsizetype dropBlanks(qsizetype from, qsizetype end) const
    {
        while (end > from && isBlank(m_d[end - 1]))
            --end;
        return end;
    }

    void classifyEntry(IniLine &line)
    {
        const qsizetype b = skipBlanks(line.begin, line.end), e = line.end;
        qsizetype eq = -1;
        if (b < e && m_d[b] == '"') {
            const qsizetype after = decodeQuoted(m_d, b, e, m_storage);
            if (after > 0) {
                const qsizetype at = skipBlanks(after, e);
                if (at < e && m_d[at] == '=') {
                    line.name = m_storage;
                    eq = at;
                }
            }
        }
        if (eq < 0) {
            const void *found = memchr(m_d + b, '=', size_t(e - b));
            if (!found)
                return;
            eq = static_cast<const char *>(found) - m_d;
            line.name = QByteArrayView(m_d + b, dropBlanks(b, eq) - b);
        }
        line.kind = IniLine::Entry;
        line.valueBegin = skipBlanks(eq + 1, e);
        line.valueEnd = dropBlanks(line.valueBegin, e);
    }

    const char *m_d;
    qsizetype m_size;
    qsizetype m_start = 0;
    qsizetype m_pos = 0;
    QByteArray m_section;
    bool m_inSection = false;
    QByteArray m_storage;
};

QByteArray nameBytes(const QString &name)
{
    return CutText(name).toUtf8();
}

QString valueText(const IniScanner &s, const IniLine &line)
{
    QByteArray storage;
    return CutText(QString::fromUtf8(decodeWhole(s.data(), line.valueBegin, line.valueEnd, storage)));
}

QByteArray entryLine(const QByteArray &key, const QByteArray &value)
{
    return encodeToken(key, TokenKind::Key) + '=' + encodeToken(value, TokenKind::Value);
}

// One change of a file's content: remove bytes [at, at + length) and put text there.
struct Edit {
    qsizetype at;
    qsizetype length;
    QByteArray text;
};

QByteArray applyEdits(const QByteArray &content, std::vector<Edit> edits)
{
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.at < b.at; });
    QByteArray out;
    out.reserve(content.size() + 512);
    qsizetype pos = 0;
    for (const Edit &e : edits) {
        out.append(content.constData() + pos, e.at - pos);
        out += e.text;
        pos = e.at + e.length;
    }
    out.append(content.constData() + pos, content.size() - pos);
    return out;
}

// ---- Files -------------------------------------------------------------------

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool writeAllFromStart(int fd, const QByteArray &content)
{
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, content.constData(), content.size());
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    if (slash == 0)
        return "/";
    return path.left(slash);
}

void syncPath(const QByteArray &path, int flags)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file that path leads to once the symbolic links at its end are
// followed; it need not exist (a dangling link). False for a loop or a link
// that cannot be read.
bool followLinks(const QByteArray &path, QByteArray &target)
{
    QByteArray p = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st {};
        if (::lstat(p.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = p;
            return true;
        }
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t n = ::readlink(p.constData(), link.data(), size_t(link.size()));
        if (n <= 0 || n >= link.size())
            return false;
        link.truncate(n);
        p = link.startsWith('/') ? link : folderOf(p) + '/' + link;
    }
    return false;
}

// The whole content of an open regular file, read from its start.
QByteArray readAll(int fd, const struct stat &st)
{
    QByteArray content;
    qsizetype chunk = 65536;
    if (st.st_size > 0)
        chunk = qsizetype(st.st_size) + 1;   // one read for the whole file, one to see its end
    for (;;) {
        const qsizetype used = content.size();
        content.resize(used + chunk);
        const ssize_t n = ::read(fd, content.data() + used, size_t(chunk));
        content.resize(used + std::max<ssize_t>(n, 0));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        chunk = 65536;
    }
    return content;
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

// Writers of one file, threads and processes alike, take turns through an
// exclusive flock on the file itself, held from the read to the rename.
// Readers take no lock (a rename is atomic; only a write in place, for a
// folder that takes no new file, can show a reader a file half written),
// so they never wait on a writer, and the lock goes with a writer that
// dies. A writer that stays stopped inside its turn makes the others give
// up with the write error after a while rather than hang the program.
constexpr auto LockWaitLimit = std::chrono::seconds(10);

bool lockExclusive(int fd)
{
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + LockWaitLimit;
    std::chrono::microseconds pause = 100us;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;   // a file system without locks: write without one
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::microseconds>(pause * 2, 20ms);
    }
}

// The folder refuses a new name or a rename (as opposed to a full disk).
bool folderRefuses(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Writes the new content over the old one in the file itself; on failure
// the old content is put back. Room is taken first, so a full disk leaves
// the file as it was.
bool writeInPlace(int fd, const QByteArray &old, const QByteArray &content)
{
    if (content.size() > old.size() && ::posix_fallocate(fd, 0, off_t(content.size())) != 0) {
        ::ftruncate(fd, off_t(old.size()));
        return false;
    }
    if (writeAllFromStart(fd, content) && ::ftruncate(fd, off_t(content.size())) == 0)
        return true;
    writeAllFromStart(fd, old);
    ::ftruncate(fd, off_t(old.size()));
    return false;
}

// Puts the new content in the place of the open file fd (named target): a
// temporary file in its folder, with the file's mode, renamed over it, so
// that no reader sees half a file and a killed writer leaves the old one;
// in place when the folder takes no new name.
bool replaceFile(const QByteArray &target, int fd, const struct stat &st, const QByteArray &old,
                 const QByteArray &content)
{
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    QByteArray tmp = folderOf(target) + "/." + base + ".XXXXXX";
    const int t = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (t < 0)
        return folderRefuses(errno) && writeInPlace(fd, old, content);
    bool ok = writeAll(t, content.constData(), content.size());
    ok = ::fchmod(t, st.st_mode & 07777) == 0 && ok;
    ok = ::close(t) == 0 && ok;
    if (ok && ::rename(tmp.constData(), target.constData()) == 0)
        return true;
    const int error = errno;
    ::unlink(tmp.constData());
    return ok && folderRefuses(error) && writeInPlace(fd, old, content);
}

} // namespace

// ---- TIniFile -------------------------------------------------------------------

TIniFile::TIniFile(const QString &FileName) : m_fileName(FileName)
{
    const QString openError = QString::fromLatin1(OpenErrorText) + u'.';
    const QByteArray p = pathBytes(m_fileName);
    // A link that leads to no file yet: the first write makes it.
    struct stat st {};
    if (::lstat(p.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(p.constData(), &st) != 0 &&
        errno == ENOENT) {
        QByteArray target;
        struct stat folder {};
        if (!followLinks(p, target) || ::stat(folderOf(target).constData(), &folder) != 0 ||
            !S_ISDIR(folder.st_mode))
            RaiseIniError(openError);
        return;
    }
    // Never blocking: a FIFO in the file's place must not hold the program.
    int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        RaiseIniError(openError);
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        RaiseIniError(openError);
}

TIniFile::~TIniFile()
{
    if (m_writtenTo.isEmpty())
        return;
    syncPath(m_writtenTo, O_RDONLY);
    syncPath(folderOf(m_writtenTo), O_RDONLY | O_DIRECTORY);
}

void TIniFile::RaiseIniError(const QString &message) const
{
    throw EIniFileError(message);
}

QByteArray TIniFile::readContent() const
{
    const int fd = ::open(pathBytes(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QByteArray();
    FileCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))   // replaced by a FIFO or a device since
        return QByteArray();
    return readAll(fd, st);
}

void TIniFile::changeContent(const ContentChange &change)
{
    const QString writeError = QString::fromLatin1(WriteErrorText) + u'.';
    QByteArray target;
    if (!followLinks(pathBytes(m_fileName), target))
        RaiseIniError(writeError);
    // A writer that waited for the lock may find its file replaced by the
    // one before it: it then locks the file that is there now.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            if (!change(QByteArray()))
                return;   // nothing to write: a missing file stays missing
            fd = ::open(target.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        }
        if (fd < 0)
            RaiseIniError(writeError);   // among others a file we may not write
        FileCloser closer{fd};           // closing ends the lock
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !lockExclusive(fd))
            RaiseIniError(writeError);
        struct stat named {};
        if (::stat(target.constData(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
            continue;
        ::fstat(fd, &st);
        const QByteArray content = readAll(fd, st);
        const std::optional<QByteArray> changed = change(content);
        if (!changed)
            return;
        if (!replaceFile(target, fd, st, content, *changed))
            RaiseIniError(writeError);
        m_writtenTo = target;
        return;
    }
    RaiseIniError(writeError);
}

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default)
{
    const QByteArray content = readContent();
    const QByteArray key = nameBytes(Key);
    IniScanner s(content, nameBytes(Section));
    IniLine line;
    while (s.next(line))
        if (line.kind == IniLine::Entry && s.inSection() && line.name == QByteArrayView(key))
            return valueText(s, line);
    return Default;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Key, int Default)
{
    int value = 0;
    return StrToIntStrict(ReadString(Section, Key, QString()), value) ? value : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Key, bool Default)
{
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

namespace {

// Calls fn(key, value) for the first copy of every key of the section, in
// the order of the file.
template <class Fn>
void forEachKey(const QByteArray &content, const QString &Section, Fn fn)
{
    QSet<QByteArray> seen;
    IniScanner s(content, nameBytes(Section));
    IniLine line;
    while (s.next(line)) {
        if (line.kind != IniLine::Entry || !s.inSection())
            continue;
        const QByteArray name = line.name.toByteArray();
        if (seen.contains(name))
            continue;
        seen.insert(name);
        fn(CutText(QString::fromUtf8(name)), valueText(s, line));
    }
}

} // namespace

void TIniFile::ReadSection(const QString &Section, TStringList &List)
{
    forEachKey(readContent(), Section, [&List](const QString &key, const QString &) { List.Add(key); });
}

void TIniFile::ReadSectionValues(const QString &Section, TStringList &List)
{
    forEachKey(readContent(), Section, [&List](const QString &key, const QString &value) {
        if (!value.isEmpty())
            List.Add(key + u'=' + value);
    });
}

void TIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    const QByteArray section = nameBytes(Section), key = nameBytes(Key);
    const QByteArray newLine = entryLine(key, CutText(Value).toUtf8());
    changeContent([&](const QByteArray &content) -> std::optional<QByteArray> {
        std::vector<Edit> edits;
        bool found = false, unchanged = false, sectionSeen = false;
        IniLine line;
        qsizetype lastEnd = 0, lastNext = 0;   // the last header or entry of the section
        IniScanner s(content, section);
        while (s.next(line)) {
            if (!s.inSection() || line.kind == IniLine::Other)
                continue;
            sectionSeen = true;
            lastEnd = line.end;
            lastNext = line.next;
            if (line.kind != IniLine::Entry || line.name != QByteArrayView(key))
                continue;
            if (!found) {
                found = true;
                unchanged = QByteArrayView(content).sliced(line.begin, line.end - line.begin) == newLine;
                edits.push_back(Edit{line.begin, line.end - line.begin, newLine});
            } else {
                unchanged = false;   // a later copy of the key goes
                edits.push_back(Edit{line.begin, line.next - line.begin, {}});
            }
        }
        if (found && unchanged)
            return std::nullopt;
        if (!found && sectionSeen) {
            const bool terminated = lastNext > lastEnd;
            edits.push_back(Edit{lastNext, 0, (terminated ? QByteArray() : QByteArray("\n")) + newLine + '\n'});
        } else if (!found) {
            QByteArray text;
            if (!content.isEmpty())
                text = content.endsWith('\n') ? "\n" : "\n\n";
            text += '[' + encodeToken(section, TokenKind::Section) + "]\n" + newLine + '\n';
            edits.push_back(Edit{content.size(), 0, text});
        }
        return applyEdits(content, std::move(edits));
    });
}

void TIniFile::WriteInteger(const QString &Section, const QString &Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TIniFile::WriteBool(const QString &Section, const QString &Key, bool Value)
{
    WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::DeleteKey(const QString &Section, const QString &Key)
{
    const QByteArray section = nameBytes(Section), key = nameBytes(Key);
    changeContent([&](const QByteArray &content) -> std::optional<QByteArray> {
        std::vector<Edit> edits;
        IniScanner s(content, section);
        IniLine line;
        while (s.next(line))
            if (line.kind == IniLine::Entry && s.inSection() && line.name == QByteArrayView(key))
                edits.push_back(Edit{line.begin, line.next - line.begin, {}});
        if (edits.empty())
            return std::nullopt;
        return applyEdits(content, std::move(edits));
    });
}

void TIniFile::EraseSection(const QString &Section)
{
    const QByteArray section = nameBytes(Section);
    changeContent([&](const QByteArray &content) -> std::optional<QByteArray> {
        std::vector<Edit> edits;
        IniScanner s(content, section);
        IniLine line;
        while (s.next(line))
            if (s.inSection())
                edits.push_back(Edit{line.begin, line.next - line.begin, {}});
        if (edits.empty())
            return std::nullopt;
        return applyEdits(content, std::move(edits));
    });
}

// ---- Rectangles and integers ----------------------------------------------------

TRect TExtIniFile::ReadRect(const QString &Section, const QString &Key, const TRect &Default)
{
    try {
        return StrToRect(ReadString(Section, Key, QString()));
    } catch (const EConvertError &) {
        return Default;
    }
}

void TExtIniFile::WriteRect(const QString &Section, const QString &Key, const TRect &Value)
{
    WriteString(Section, Key, RectToStr(Value));
}

QString RectToStr(const TRect &R)
{
    return QStringLiteral("%1,%2,%3,%4").arg(R.Left).arg(R.Bottom).arg(R.Right).arg(R.Top);
}

TRect StrToRect(const QString &Text)
{
    int32_t fields[4] = {0, 0, 0, 0};
    qsizetype pos = 0;
    const qsizetype size = Text.size();
    auto fail = [&Text]() {
        throw EConvertError(CutText(QString::fromLatin1(RectErrorText) + Text));
    };
    for (int32_t &field : fields) {
        if (pos >= size)
            fail();
        bool negative = false;
        if (Text.at(pos) == u'-') {
            negative = true;
            ++pos;
        }
        uint32_t value = 0;   // 32-bit arithmetic: too many figures wrap around
        while (pos < size) {
            const QChar c = Text.at(pos++);
            if (c == u',')
                break;
            if (c < u'0' || c > u'9')
                fail();
            value = value * 10u + uint32_t(c.unicode() - u'0');
        }
        field = int32_t(negative ? 0u - value : value);
    }
    return TRect{fields[0], fields[1], fields[2], fields[3]};
}

bool StrToIntStrict(const QString &text, int &value)
{
    qsizetype i = 0;
    const bool negative = text.startsWith(u'-');
    if (negative)
        ++i;
    if (i >= text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c.unicode() - u'0');
        if (v > int64_t(INT32_MAX) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = int(v);
    return true;
}

void ExtIniFilesInit() {}
