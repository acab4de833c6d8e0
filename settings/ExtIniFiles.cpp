#include "ExtIniFiles.h"

#include "Errors.h"
#include "StringLists.h"
#include "Texts.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char *const OpenErrorText = "Cannot open ini-file";
const char *const WriteErrorText = "Write Error";
const char *const RectErrorText = "Error conver string to values of rect ";

// ---- Names and values on disk --------------------------------------------
//
// A name or value is written as it is unless it could not be read back that
// way (control characters, a leading quote; for keys also "=" and a leading
// "["); then it is written in quotes with backslash escapes. A quoted text
// that does not decode cleanly is taken as it stands.

bool isControl(char c)
{
    return uchar(c) < 0x20 || uchar(c) == 0x7F;
}

enum class TokenKind { Section, Key, Value };

bool needsQuotes(const QByteArray &t, TokenKind kind)
{
    if (t.startsWith('"'))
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
    qsizetype valueBegin = 0; // entry: first byte after "="
};

// Walks the headers of a file's content and the lines of the section asked
// for (lines before the first header belong to no section). A line's name
// stays valid until the next call of next().
class IniScanner {
public:
    IniScanner(const QByteArray &content, const QByteArray &section)
        : m_d(content.constData()), m_size(content.size()), m_section(section)
    {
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
            if (at == 0 || m_d[at - 1] == '\n') {
                m_pos = at;
                return true;
            }
            m_pos = at + 1;
        }
        return false;
    }

    void classifyEntry(IniLine &line)
    {
        const qsizetype b = line.begin, e = line.end;
        if (b < e && m_d[b] == '"') {
            const qsizetype after = decodeQuoted(m_d, b, e, m_storage);
            if (after > 0 && after < e && m_d[after] == '=') {
                line.kind = IniLine::Entry;
                line.name = m_storage;
                line.valueBegin = after + 1;
                return;
            }
        }
        const void *eq = memchr(m_d + b, '=', size_t(e - b));
        if (!eq)
            return;
        const qsizetype at = static_cast<const char *>(eq) - m_d;
        line.kind = IniLine::Entry;
        line.name = QByteArrayView(m_d + b, at - b);
        line.valueBegin = at + 1;
    }

    const char *m_d;
    qsizetype m_size;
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
    return CutText(QString::fromUtf8(decodeWhole(s.data(), line.valueBegin, line.end, storage)));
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

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QStringLiteral(".");
    if (slash == 0)
        return QStringLiteral("/");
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

} // namespace

// ---- TIniFile -------------------------------------------------------------------

TIniFile::TIniFile(const QString &FileName) : m_fileName(FileName)
{
    // Writes replace the file by rename: aim them at the file a link points to.
    const QFileInfo info(FileName);
    if (info.isSymLink() && info.exists())
        m_fileName = info.canonicalFilePath();
    const QByteArray p = pathBytes(m_fileName);
    // Never blocking: a FIFO in the file's place must not hold the program.
    int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        fd = ::open(p.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        RaiseIniError(QString::fromLatin1(OpenErrorText) + u'.');
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular)
        RaiseIniError(QString::fromLatin1(OpenErrorText) + u'.');
}

TIniFile::~TIniFile()
{
    if (!m_written)
        return;
    syncPath(pathBytes(m_fileName), O_RDONLY);
    syncPath(pathBytes(folderOf(m_fileName)), O_RDONLY | O_DIRECTORY);
}

void TIniFile::RaiseIniError(const QString &message) const
{
    throw EIniFileError(message);
}

QByteArray TIniFile::readContent() const
{
    QByteArray content;
    const int fd = ::open(pathBytes(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return content;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {   // replaced by a FIFO or a device since
        ::close(fd);
        return content;
    }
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
    ::close(fd);
    return content;
}

void TIniFile::replaceContent(const QByteArray &content)
{
    const QString folder = folderOf(m_fileName);
    const QString base = m_fileName.mid(m_fileName.lastIndexOf(u'/') + 1);
    QByteArray tmp = pathBytes(folder + u'/' + u'.' + base) + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        RaiseIniError(QString::fromLatin1(WriteErrorText) + u'.');
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(pathBytes(m_fileName).constData(), &st) == 0)
        mode = st.st_mode & 07777;
    bool ok = writeAll(fd, content.constData(), content.size());
    ok = ::fchmod(fd, mode) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.constData(), pathBytes(m_fileName).constData()) == 0;
    if (!ok) {
        ::unlink(tmp.constData());
        RaiseIniError(QString::fromLatin1(WriteErrorText) + u'.');
    }
    m_written = true;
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
    const QByteArray content = readContent();
    const QByteArray section = nameBytes(Section), key = nameBytes(Key);
    const QByteArray newLine = entryLine(key, CutText(Value).toUtf8());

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
        return;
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
    replaceContent(applyEdits(content, std::move(edits)));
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
    const QByteArray content = readContent();
    const QByteArray key = nameBytes(Key);
    std::vector<Edit> edits;
    IniScanner s(content, nameBytes(Section));
    IniLine line;
    while (s.next(line))
        if (line.kind == IniLine::Entry && s.inSection() && line.name == QByteArrayView(key))
            edits.push_back(Edit{line.begin, line.next - line.begin, {}});
    if (!edits.empty())
        replaceContent(applyEdits(content, std::move(edits)));
}

void TIniFile::EraseSection(const QString &Section)
{
    const QByteArray content = readContent();
    std::vector<Edit> edits;
    IniScanner s(content, nameBytes(Section));
    IniLine line;
    while (s.next(line))
        if (s.inSection())
            edits.push_back(Edit{line.begin, line.next - line.begin, {}});
    if (!edits.empty())
        replaceContent(applyEdits(content, std::move(edits)));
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
