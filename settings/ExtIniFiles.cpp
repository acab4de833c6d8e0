#include "ExtIniFiles.h"

#include "Errors.h"
#include "StringLists.h"
#include "Texts.h"

#include <QFile>
#include <QHash>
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

// ---- The parsed file ---------------------------------------------------------

qsizetype skipBlanks(const char *d, qsizetype from, qsizetype end)
{
    while (from < end && isBlank(d[from]))
        ++from;
    return from;
}

qsizetype dropBlanks(const char *d, qsizetype from, qsizetype end)
{
    while (end > from && isBlank(d[end - 1]))
        --end;
    return end;
}

// How a line ends: a lone "\r" can only be the end of the last line.
enum class LineEnd : uint8_t { None, Lf, CrLf, Cr };

// One line of a file: its bytes without the line break, and what it is. A
// header is "[name]" with blanks around it allowed; an entry is a line of a
// section with "=" in it (blanks around the key and around "=" are no part
// of the key or the value); everything else is another line.
struct IniLine {
    enum Kind : uint8_t { Other, Header, Entry };
    QByteArray text;
    LineEnd end = LineEnd::Lf;
    Kind kind = Other;
    QByteArray name;          // the section of a header, the key of an entry
    qsizetype valueBegin = 0; // an entry's value in text, without the blanks around it
    qsizetype valueEnd = 0;
};

void classify(IniLine &line, bool inSection)
{
    const char *d = line.text.constData();
    const qsizetype e = line.text.size();
    const qsizetype b = skipBlanks(d, 0, e);
    const qsizetype t = dropBlanks(d, b, e);
    QByteArray storage;
    line.kind = IniLine::Other;
    line.name.clear();
    if (t - b >= 2 && d[b] == '[' && d[t - 1] == ']') {
        line.kind = IniLine::Header;
        line.name = decodeWhole(d, b + 1, t - 1, storage).toByteArray();
        return;
    }
    if (!inSection)
        return;
    qsizetype eq = -1;
    if (b < e && d[b] == '"') {
        const qsizetype after = decodeQuoted(d, b, e, storage);
        if (after > 0) {
            const qsizetype at = skipBlanks(d, after, e);
            if (at < e && d[at] == '=') {
                line.name = storage;
                eq = at;
            }
        }
    }
    if (eq < 0) {
        const void *found = memchr(d + b, '=', size_t(e - b));
        if (!found)
            return;
        eq = static_cast<const char *>(found) - d;
        line.name = QByteArray(d + b, dropBlanks(d, b, eq) - b);
    }
    line.kind = IniLine::Entry;
    line.valueBegin = skipBlanks(d, eq + 1, e);
    line.valueEnd = dropBlanks(d, line.valueBegin, e);
}

// An entry's value as stored, without quotes and escapes.
QByteArray valueBytes(const IniLine &line)
{
    QByteArray storage;
    return decodeWhole(line.text.constData(), line.valueBegin, line.valueEnd, storage).toByteArray();
}

QString valueText(const IniLine &line)
{
    return CutText(QString::fromUtf8(valueBytes(line)));
}

QByteArray nameBytes(const QString &name)
{
    return CutText(name).toUtf8();
}

QByteArray entryLine(const QByteArray &key, const QByteArray &value)
{
    return encodeToken(key, TokenKind::Key) + '=' + encodeToken(value, TokenKind::Value);
}

} // namespace

// One write: a key's new value, the removal of a key or of a section.
struct IniChange {
    enum Kind { Write, Delete, Erase };
    Kind kind;
    QByteArray section;
    QByteArray key;
    QByteArray value;  // Write: the value
    QByteArray line;   // Write: the entry line that takes the key's place
};

namespace {

// A file's content as lines, grouped into parts: the lines before the first
// header, then one part per header with the lines up to the next one. A
// section that appears several times has several parts. What was never
// changed serializes to the bytes it was parsed from.
class IniDocument {
public:
    void parse(const QByteArray &content)
    {
        m_bom.clear();
        m_parts.clear();
        m_sections.clear();
        m_parts.emplace_back();
        const char *d = content.constData();
        const qsizetype size = content.size();
        qsizetype pos = 0;
        if (content.startsWith("\xEF\xBB\xBF")) {
            m_bom = content.left(3);
            pos = 3;
        }
        while (pos < size) {
            const void *nl = memchr(d + pos, '\n', size_t(size - pos));
            qsizetype end = nl ? static_cast<const char *>(nl) - d : size;
            const qsizetype next = nl ? end + 1 : size;
            IniLine line;
            line.end = nl ? LineEnd::Lf : LineEnd::None;
            if (end > pos && d[end - 1] == '\r') {
                --end;
                line.end = nl ? LineEnd::CrLf : LineEnd::Cr;
            }
            line.text = QByteArray(d + pos, end - pos);
            classify(line, m_parts.size() > 1);
            if (line.kind == IniLine::Header) {
                m_sections[line.name].push_back(m_parts.size());
                m_parts.emplace_back();
            }
            m_parts.back().lines.push_back(std::move(line));
            pos = next;
        }
    }

    QByteArray serialize() const
    {
        qsizetype size = m_bom.size();
        for (const Part &p : m_parts)
            for (const IniLine &l : p.lines)
                size += l.text.size() + 2;
        QByteArray out;
        out.reserve(size);
        out += m_bom;
        for (const Part &p : m_parts) {
            for (const IniLine &l : p.lines) {
                out += l.text;
                switch (l.end) {
                case LineEnd::None: break;
                case LineEnd::Lf: out += '\n'; break;
                case LineEnd::CrLf: out += "\r\n"; break;
                case LineEnd::Cr: out += '\r'; break;
                }
            }
        }
        return out;
    }

    // The first copy of the key in the section, or none.
    const IniLine *find(const QByteArray &section, const QByteArray &key) const
    {
        const auto it = m_sections.constFind(section);
        if (it == m_sections.cend())
            return nullptr;
        for (size_t part : *it)
            for (const IniLine &l : m_parts[part].lines)
                if (l.kind == IniLine::Entry && l.name == key)
                    return &l;
        return nullptr;
    }

    // fn(key, line) for the first copy of every key of the section, in the
    // order of the file.
    template <class Fn>
    void forEachKey(const QByteArray &section, Fn fn) const
    {
        const auto it = m_sections.constFind(section);
        if (it == m_sections.cend())
            return;
        QSet<QByteArray> seen;
        for (size_t part : *it) {
            for (const IniLine &l : m_parts[part].lines) {
                if (l.kind != IniLine::Entry || seen.contains(l.name))
                    continue;
                seen.insert(l.name);
                fn(l.name, l);
            }
        }
    }

    // Whether applying the change would change the content.
    bool changes(const IniChange &c) const
    {
        switch (c.kind) {
        case IniChange::Write: {
            const auto it = m_sections.constFind(c.section);
            if (it == m_sections.cend())
                return true;
            bool found = false;
            for (size_t part : *it) {
                for (const IniLine &l : m_parts[part].lines) {
                    if (l.kind != IniLine::Entry || l.name != c.key)
                        continue;
                    if (found || valueBytes(l) != c.value)
                        return true;   // a new value, or a later copy that goes
                    found = true;
                }
            }
            return !found;
        }
        case IniChange::Delete:
            return find(c.section, c.key) != nullptr;
        case IniChange::Erase:
            return m_sections.contains(c.section);
        }
        return false;
    }

    void apply(const IniChange &c)
    {
        switch (c.kind) {
        case IniChange::Write: write(c); break;
        case IniChange::Delete: removeEntries(c.section, c.key); break;
        case IniChange::Erase: erase(c.section); break;
        }
    }

private:
    struct Part {
        std::vector<IniLine> lines;   // the header first, except in the first part
    };

    static void terminate(IniLine &line)
    {
        if (line.end == LineEnd::None)
            line.end = LineEnd::Lf;
        else if (line.end == LineEnd::Cr)
            line.end = LineEnd::CrLf;
    }

    static IniLine makeLine(const QByteArray &text, bool inSection)
    {
        IniLine l;
        l.text = text;
        classify(l, inSection);
        return l;
    }

    // The first copy of the key takes the new line unless it holds the value
    // already, later copies go; a new key follows the last header or entry
    // of the section's last part; a new section goes to the end of the file
    // after a blank line.
    void write(const IniChange &c)
    {
        const auto it = m_sections.find(c.section);
        if (it == m_sections.end()) {
            appendSection(c);
            return;
        }
        bool found = false;
        for (size_t part : *it) {
            std::vector<IniLine> &lines = m_parts[part].lines;
            for (size_t i = 0; i < lines.size();) {
                IniLine &l = lines[i];
                if (l.kind != IniLine::Entry || l.name != c.key) {
                    ++i;
                    continue;
                }
                if (found) {
                    lines.erase(lines.begin() + qsizetype(i));
                    continue;
                }
                found = true;
                if (valueBytes(l) != c.value) {
                    l.text = c.line;
                    classify(l, true);
                }
                ++i;
            }
        }
        if (found)
            return;
        std::vector<IniLine> &lines = m_parts[it->back()].lines;
        size_t anchor = lines.size() - 1;
        while (anchor > 0 && lines[anchor].kind == IniLine::Other)
            --anchor;
        terminate(lines[anchor]);
        lines.insert(lines.begin() + qsizetype(anchor + 1), makeLine(c.line, true));
    }

    void appendSection(const IniChange &c)
    {
        Part *lastPart = nullptr;
        for (auto p = m_parts.rbegin(); p != m_parts.rend() && !lastPart; ++p)
            if (!p->lines.empty())
                lastPart = &*p;
        if (lastPart) {
            terminate(lastPart->lines.back());
            lastPart->lines.push_back(IniLine{});
        } else if (!m_bom.isEmpty()) {
            m_parts.front().lines.push_back(IniLine{});
            m_parts.front().lines.push_back(IniLine{});
        }
        IniLine header;
        header.text = '[' + encodeToken(c.section, TokenKind::Section) + ']';
        header.kind = IniLine::Header;
        header.name = c.section;
        m_sections[c.section].push_back(m_parts.size());
        m_parts.emplace_back();
        m_parts.back().lines.push_back(std::move(header));
        m_parts.back().lines.push_back(makeLine(c.line, true));
    }

    void removeEntries(const QByteArray &section, const QByteArray &key)
    {
        const auto it = m_sections.constFind(section);
        if (it == m_sections.cend())
            return;
        for (size_t part : *it) {
            std::vector<IniLine> &lines = m_parts[part].lines;
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&](const IniLine &l) { return l.kind == IniLine::Entry && l.name == key; }),
                        lines.end());
        }
    }

    void erase(const QByteArray &section)
    {
        const auto it = m_sections.constFind(section);
        if (it == m_sections.cend())
            return;
        for (size_t part : *it)
            m_parts[part].lines.clear();   // an erased part stays, empty, so the others keep their places
        m_sections.remove(section);
    }

    QByteArray m_bom;
    std::vector<Part> m_parts;
    QHash<QByteArray, std::vector<size_t>> m_sections;   // each section's parts, in the order of the file
};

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
// that cannot be read. When found is given, it tells whether something is
// there, and st what.
bool followLinks(const QByteArray &path, QByteArray &target, struct stat *st = nullptr, bool *found = nullptr)
{
    QByteArray p = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat s {};
        const bool there = ::lstat(p.constData(), &s) == 0;
        if (!there || !S_ISLNK(s.st_mode)) {
            target = p;
            if (st)
                *st = s;
            if (found)
                *found = there;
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
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return content;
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
bool writeInPlace(int fd, const struct stat &st, const QByteArray &content)
{
    const QByteArray old = readAll(fd, st);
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

// The new file gets the old one's owner and group, or at least its group,
// where this process may give them; else it stays the writer's.
void keepOwner(int fd, const struct stat &st)
{
    if (::fchown(fd, st.st_uid, st.st_gid) != 0)
        (void)::fchown(fd, uid_t(-1), st.st_gid);
}

// Puts the new content in the place of the open file fd (named target): a
// temporary file in its folder, with the file's owner and mode, renamed over
// it, so that no reader sees half a file and a killed writer leaves the old
// one; in place when the folder takes no new name. written: the file that
// holds the content, as it is right after the write (taken from the file
// itself, not from the name, which another writer may already have given
// to a file of its own).
bool replaceFile(const QByteArray &target, int fd, const struct stat &st, const QByteArray &content,
                 struct stat &written)
{
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    QByteArray tmp = folderOf(target) + "/." + base + ".XXXXXX";
    const int t = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (t < 0)
        return folderRefuses(errno) && writeInPlace(fd, st, content) && ::fstat(fd, &written) == 0;
    FileCloser closer{t};
    bool ok = writeAll(t, content.constData(), content.size());
    keepOwner(t, st);
    ok = ::fchmod(t, st.st_mode & 07777) == 0 && ok;
    if (ok && ::rename(tmp.constData(), target.constData()) == 0) {
        if (::fstat(t, &written) != 0)
            written = {};   // not known: the file is read again at its next use
        return true;
    }
    const int error = errno;
    ::unlink(tmp.constData());
    return ok && folderRefuses(error) && writeInPlace(fd, st, content) && ::fstat(fd, &written) == 0;
}

// ---- What the process knows of each file -----------------------------------------

// A file as stat shows it; two alike are taken to hold the same content.
struct FileId {
    bool exists = false;   // a regular file is there
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t ctime = 0;     // nanoseconds
    int64_t mtime = 0;
    bool operator==(const FileId &) const = default;
};

FileId idOf(const struct stat &st)
{
    FileId id;
    id.exists = S_ISREG(st.st_mode);
    if (!id.exists)
        return id;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.ctime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    id.mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

} // namespace

// One file as this process knows it (shared by every TIniFile that reaches
// it): its content as last read or written, with the writes of a batch that
// are not in the file yet. Guarded by mutex, which is never held while
// waiting for the file's lock.
struct IniFileState {
    explicit IniFileState(QByteArray t) : target(std::move(t)) {}

    enum class Rights { Unknown, Writable, Refused };   // whether a batch may write

    const QByteArray target;
    std::mutex mutex;
    bool known = false;             // doc is the file that id names, with pending applied
    FileId id;
    IniDocument doc;
    std::vector<IniChange> pending; // gathered by a batch, not in the file yet
    QString pendingName;            // the name the first of them came through
    Rights rights = Rights::Unknown;
    bool unsynced = false;          // rewritten since the last fsync

    // Makes doc the file as it is now (st: what lstat found there, or
    // nothing); reads the file only when it is not the one doc came from.
    void refresh(bool found, const struct stat &st)
    {
        const FileId now = found ? idOf(st) : FileId{};
        if (known && now == id)
            return;
        if (!now.exists) {
            reset(QByteArray(), now);
            known = !found;   // a FIFO or a folder in its place is looked at anew every time
            return;
        }
        const int fd = ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            reset(QByteArray(), FileId{});
            known = false;
            return;
        }
        FileCloser closer{fd};
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {   // replaced by a FIFO or a device since
            reset(QByteArray(), FileId{});
            known = false;
            return;
        }
        reset(readAll(fd, opened), idOf(opened));
    }

    // doc := content with the pending writes applied.
    void reset(const QByteArray &content, const FileId &of)
    {
        doc.parse(content);
        for (const IniChange &c : pending)
            doc.apply(c);
        id = of;
        known = true;
    }
};

namespace {

// Every file the process knows, by the path that links lead to.
std::mutex g_statesMutex;
QHash<QByteArray, std::weak_ptr<IniFileState>> g_states;

std::shared_ptr<IniFileState> stateOf(const QByteArray &target)
{
    std::lock_guard lock(g_statesMutex);
    std::weak_ptr<IniFileState> &slot = g_states[target];
    std::shared_ptr<IniFileState> state = slot.lock();
    if (state)
        return state;
    for (auto it = g_states.begin(); it != g_states.end();)
        it = it->expired() ? g_states.erase(it) : std::next(it);
    state = std::make_shared<IniFileState>(target);
    g_states.insert(target, state);
    return state;
}

// The batches open in this thread and what they gathered.
struct BatchRecord {
    int depth = 0;
    std::vector<std::shared_ptr<IniFileState>> touched;   // files used since the outermost began
    QStringList refused;                                  // files that refused a write

    bool used(const std::shared_ptr<IniFileState> &state) const
    {
        return std::find(touched.begin(), touched.end(), state) != touched.end();
    }
};
thread_local BatchRecord t_batch;

void noteRefused(const QString &name)
{
    if (!t_batch.refused.contains(name))
        t_batch.refused << name;
}

// Whether the file may be written: it opens for writing, or is missing (the
// write will create it).
IniFileState::Rights probeRights(const QByteArray &target)
{
    const int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return IniFileState::Rights::Writable;
    }
    return errno == ENOENT ? IniFileState::Rights::Writable : IniFileState::Rights::Refused;
}

// Writes the state's pending writes, and the change when given, into the
// file in one rewrite, under the file's lock; false when the file refuses.
// A file that changed since it was read is read again under the lock and
// the writes are applied to what it holds now, so no other writer's key is
// lost. On failure the pending writes are dropped and the file is read
// again at the next use.
bool commit(IniFileState &state, const IniChange *change)
{
    const QByteArray &target = state.target;
    // A writer that waited for the lock may find its file replaced by the
    // one before it: it then locks the file that is there now.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(target.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            fd = ::open(target.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
        std::unique_lock lock(state.mutex, std::defer_lock);
        auto fail = [&] {
            if (!lock.owns_lock())
                lock.lock();
            state.pending.clear();
            state.known = false;
            return false;
        };
        if (fd < 0)
            return fail();   // among others a file we may not write
        FileCloser closer{fd};   // closing ends the lock
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !lockExclusive(fd))
            return fail();
        struct stat named {};
        if (::stat(target.constData(), &named) != 0 || named.st_dev != st.st_dev || named.st_ino != st.st_ino)
            continue;
        ::fstat(fd, &st);   // as the writer before left it
        lock.lock();
        if (!state.known || idOf(st) != state.id)
            state.reset(readAll(fd, st), idOf(st));
        if (change) {
            if (state.pending.empty() && !state.doc.changes(*change))
                return true;
            state.doc.apply(*change);
        } else if (state.pending.empty()) {
            return true;
        }
        struct stat written {};
        if (!replaceFile(target, fd, st, state.doc.serialize(), written))
            return fail();
        state.pending.clear();
        state.unsynced = true;
        state.id = idOf(written);
        state.known = state.id.exists;
        return true;
    }
    std::lock_guard lock(state.mutex);
    state.pending.clear();
    state.known = false;
    return false;
}

// Writes what a batch gathered for the state; when the file refuses, the
// name the writes came through is noted as refused.
void commitGathered(IniFileState &state)
{
    QString name;
    {
        std::lock_guard lock(state.mutex);
        if (state.pending.empty())
            return;
        name = state.pendingName;
    }
    if (!commit(state, nullptr))
        noteRefused(name);
    std::lock_guard lock(state.mutex);
    state.pendingName.clear();
}

} // namespace

// ---- TIniFile -------------------------------------------------------------------

TIniFile::TIniFile(const QString &FileName) : m_fileName(FileName), m_path(pathBytes(FileName))
{
    const QString openError = QString::fromLatin1(OpenErrorText) + u'.';
    const QByteArray &p = m_path;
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
    std::shared_ptr<IniFileState> state;
    {
        std::lock_guard lock(m_stateMutex);
        state = m_state;
    }
    if (!state)
        return;
    // What a batch gathered reaches the file before the object goes; a
    // refusal then is the open batch's to name.
    commitGathered(*state);
    if (t_batch.depth == 0)
        t_batch.refused.clear();
    bool sync = false;
    {
        std::lock_guard lock(state->mutex);
        sync = std::exchange(state->unsynced, false);
    }
    if (sync) {
        syncPath(state->target, O_RDONLY);
        syncPath(folderOf(state->target), O_RDONLY | O_DIRECTORY);
    }
}

void TIniFile::RaiseIniError(const QString &message) const
{
    throw EIniFileError(message);
}

QString TIniFile::WriteErrorMessage()
{
    return QString::fromLatin1(WriteErrorText) + u'.';
}

std::shared_ptr<IniFileState> TIniFile::currentState()
{
    // Inside a batch the file is looked at once, at its first use: the
    // handler works on that view, and what others write meanwhile is merged
    // with the batch at its end.
    if (t_batch.depth > 0) {
        std::lock_guard lock(m_stateMutex);
        if (m_state && t_batch.used(m_state))
            return m_state;
    }
    QByteArray target;
    struct stat st {};
    bool found = false;
    if (!followLinks(m_path, target, &st, &found))
        return nullptr;
    std::shared_ptr<IniFileState> state;
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_state || m_state->target != target)
            m_state = stateOf(target);
        state = m_state;
    }
    {
        std::lock_guard lock(state->mutex);
        state->refresh(found, st);
    }
    if (t_batch.depth > 0 && !t_batch.used(state))
        t_batch.touched.push_back(state);
    return state;
}

void TIniFile::change(const IniChange &c)
{
    const std::shared_ptr<IniFileState> state = currentState();
    if (!state)
        RaiseIniError(WriteErrorMessage());
    {
        std::lock_guard lock(state->mutex);
        if (!state->doc.changes(c))
            return;
        if (t_batch.depth > 0) {
            if (state->rights == IniFileState::Rights::Unknown)
                state->rights = probeRights(state->target);
            if (state->rights == IniFileState::Rights::Refused) {
                noteRefused(m_fileName);
                return;
            }
            state->doc.apply(c);
            state->pending.push_back(c);
            if (state->pendingName.isEmpty())
                state->pendingName = m_fileName;
            return;
        }
    }
    if (!commit(*state, &c))
        RaiseIniError(WriteErrorMessage());
}

QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default)
{
    const std::shared_ptr<IniFileState> state = currentState();
    if (!state)
        return Default;
    std::lock_guard lock(state->mutex);
    const IniLine *line = state->doc.find(nameBytes(Section), nameBytes(Key));
    return line ? valueText(*line) : Default;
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

void TIniFile::ReadSection(const QString &Section, TStringList &List)
{
    const std::shared_ptr<IniFileState> state = currentState();
    if (!state)
        return;
    std::lock_guard lock(state->mutex);
    state->doc.forEachKey(nameBytes(Section), [&List](const QByteArray &key, const IniLine &) {
        List.Add(CutText(QString::fromUtf8(key)));
    });
}

void TIniFile::ReadSectionValues(const QString &Section, TStringList &List)
{
    const std::shared_ptr<IniFileState> state = currentState();
    if (!state)
        return;
    std::lock_guard lock(state->mutex);
    state->doc.forEachKey(nameBytes(Section), [&List](const QByteArray &key, const IniLine &line) {
        const QString value = valueText(line);
        if (!value.isEmpty())
            List.Add(CutText(QString::fromUtf8(key)) + u'=' + value);
    });
}

void TIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    const QByteArray key = nameBytes(Key), value = CutText(Value).toUtf8();
    change(IniChange{IniChange::Write, nameBytes(Section), key, value, entryLine(key, value)});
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
    change(IniChange{IniChange::Delete, nameBytes(Section), nameBytes(Key), {}, {}});
}

void TIniFile::EraseSection(const QString &Section)
{
    change(IniChange{IniChange::Erase, nameBytes(Section), {}, {}, {}});
}

// ---- Batches ----------------------------------------------------------------------

IniWriteBatch::IniWriteBatch()
{
    ++t_batch.depth;
}

IniWriteBatch::~IniWriteBatch()
{
    End();
}

QStringList IniWriteBatch::End()
{
    if (m_ended)
        return {};
    m_ended = true;
    if (--t_batch.depth > 0)
        return {};
    const std::vector<std::shared_ptr<IniFileState>> touched = std::move(t_batch.touched);
    t_batch.touched.clear();
    for (const std::shared_ptr<IniFileState> &state : touched) {
        commitGathered(*state);
        std::lock_guard lock(state->mutex);
        state->rights = IniFileState::Rights::Unknown;
    }
    return std::exchange(t_batch.refused, QStringList());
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
