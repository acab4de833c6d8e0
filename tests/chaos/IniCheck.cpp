/*
 * Checks settings text line by line and gathers readable faults instead of stopping at the first.
 * CheckIniFolder selects files by name and passes each one's text to CheckIniText, which splits it
 * into headers and key lines. Names and values are decoded first, and duplicates and value types
 * are then judged on the decoded text. Calls share no changing state, so files are judged
 * independently.
 */
#include "IniCheck.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

bool endsWith(const std::string &s, const char *suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    // The size test comes first because the subtraction would wrap around for a string shorter
    // than the suffix.
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

bool validUtf8(const std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of following bytes: 0xC3 >> 5 is 6, so one;
        // 0xE2 >> 4 is 14, so two; 0xF0 >> 3 is 30, so three. A stray 0x80 matches none and gives
        // -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // 0xC0 and 0xC1 could only start overlong forms of ASCII. The last test catches a
        // character cut off by the end of the text and keeps the loop below in bounds.
        if (extra < 0 || (extra > 0 && c < 0xC2) || i + size_t(extra) >= s.size())
            return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + size_t(k)]) & 0xC0) != 0x80)
                return false;
        i += size_t(extra) + 1;
    }
    return true;
}

// A token as the writer leaves it: plain (no control characters, no
// leading quote), or one quoted text with the writer's escapes.
bool decodeToken(const std::string &t, std::string &out)
{
    if (t.empty() || t[0] != '"') {
        // The text is copied even when the check fails, so the caller can still name the key in
        // its messages. Backslashes stay literal in a plain token, and an empty token is valid.
        out = t;
        return std::none_of(t.begin(), t.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
    }
    out.clear();
    for (size_t i = 1; i < t.size(); ++i) {
        const char c = t[i];
        // The closing quote must be the last character: "a" passes, "a"b does not.
        if (c == '"')
            return i + 1 == t.size();
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i >= t.size())
            return false;
        switch (t[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            // Both digits are checked before the conversion, so stoi cannot throw. \x1F gives the
            // byte 0x1F.
            if (i + 2 >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(t[i + 2])))
                return false;
            out += char(std::stoi(t.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step then passes the last of them.
            i += 2;
            break;
        default:
            return false;
        }
    }
    // The text ran out before a closing quote.
    return false;
}

bool isInteger(const std::string &v)
{
    // 11 characters is the length of -2147483648, so anything that passes fits a long long and
    // stoll cannot overflow.
    if (v.empty() || v.size() > 11)
        return false;
    size_t i = v[0] == '-' ? 1 : 0;
    // Rejects a lone minus sign.
    if (i == v.size())
        return false;
    for (size_t k = i; k < v.size(); ++k)
        if (!std::isdigit(static_cast<unsigned char>(v[k])))
            return false;
    const long long n = std::stoll(v);
    // Ten digits can still be too large for an int: 2147483648 passes the length test and fails
    // here.
    return n >= INT_MIN && n <= INT_MAX;
}

// Four integers separated by commas: left, bottom, right, top.
bool isRect(const std::string &v)
{
    std::stringstream in(v);
    std::string part;
    int fields = 0;
    while (std::getline(in, part, ','))
        if (!isInteger(part) || ++fields > 4)
            return false;
    // getline reports no empty field after a final comma, so "1,2,3,4," also counts four and needs
    // the second test. An empty value has zero fields, and back() is not reached.
    return fields == 4 && v.back() != ',';
}

// What the client reads a key as: 'r' rectangle, 'i' integer (booleans
// included), 0 text.
char kindOf(const std::string &section, const std::string &key)
{
    // The suffix tests come before the section tests, so these endings decide the kind in every
    // section.
    if (endsWith(key, "_pos"))
        return 'r';
    if (endsWith(key, "_state") || endsWith(key, "_font_size"))
        return 'i';
    if (section == "taborder")
        return 'i';
    // rfind with position 0 is a prefix test, so "$group1" matches as well.
    if (section.rfind("$group", 0) == 0)
        return key == "sortfield" || key == "sorttype" || endsWith(key, "_du") || endsWith(key, "_width") ||
                       endsWith(key, "_visible")
                   ? 'i'
                   : 0;
    static const std::set<std::string> numbers = {
        "port", "reconnect", "scaletime", "updatetime", "default", "sidebarsize", "groupwindowmode",
        "graphsize_x", "graphsize_y", "srchflags", "toolbarvisible", "ruleview_docking", "ruleview_align"};
    return section == "profile" && numbers.count(key) ? 'i' : 0;
}

} // namespace

std::vector<std::string> CheckIniText(const std::string &content)
{
    std::vector<std::string> faults;
    auto fault = [&faults](int line, const std::string &what) {
        faults.push_back("line " + std::to_string(line) + ": " + what);
    };
    // This fault and the next concern the whole text and carry no line number.
    if (!validUtf8(content))
        faults.push_back("not UTF-8 text");
    if (!content.empty() && content.back() != '\n')
        faults.push_back("the last line does not end");

    std::set<std::string> sections;
    std::set<std::string> keys;
    std::string section;
    bool inSection = false;
    std::stringstream in(content);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Accepts files with CRLF line ends; without this the carriage return would count as part
        // of the value.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            if (!decodeToken(line.substr(1, line.size() - 2), section))
                fault(number, "a section name that does not decode");
            // Decoded names are compared, so [a] and ["a"] are the same section.
            if (!sections.insert(section).second)
                fault(number, "section [" + section + "] again");
            // Key names have to be unique within one section, not across the file.
            keys.clear();
            inSection = true;
            continue;
        }
        // The key ends at the first "=" outside a quoted name.
        size_t eq = std::string::npos;
        if (line[0] == '"') {
            bool escaped = false;
            for (size_t i = 1; i < line.size(); ++i) {
                if (escaped) {
                    escaped = false;
                } else if (line[i] == '\\') {
                    escaped = true;
                } else if (line[i] == '"') {
                    // The "=" must directly follow the closing quote. In "a=b"=1 the one inside
                    // the quotes is passed over and the key is a=b.
                    eq = line.find('=', i + 1) == i + 1 ? i + 1 : std::string::npos;
                    break;
                }
            }
        } else {
            eq = line.find('=');
        }
        // An "=" at position 0 means an empty plain name; a quoted empty name puts it at 2 and
        // gets through.
        if (eq == std::string::npos || eq == 0) {
            fault(number, "neither a section nor a key: " + line.substr(0, 60));
            continue;
        }
        // Checking goes on after this fault, so one line can report several.
        if (!inSection)
            fault(number, "a key before the first section");
        std::string key, value;
        if (!decodeToken(line.substr(0, eq), key))
            fault(number, "a key name that does not decode");
        if (!decodeToken(line.substr(eq + 1), value))
            fault(number, "the value of " + key + " does not decode");
        if (!keys.insert(key).second)
            fault(number, "key " + key + " again in [" + section + "]");
        const char kind = kindOf(section, key);
        // The decoded value is tested, so a quoted "12" is a valid integer, while an empty value
        // is a fault.
        if (kind == 'i' && !isInteger(value))
            fault(number, key + " is no integer: " + value.substr(0, 60));
        if (kind == 'r' && !isRect(value))
            fault(number, key + " is no rectangle: " + value.substr(0, 60));
    }
    return faults;
}

std::vector<std::string> CheckIniFolder(const std::string &folder)
{
    std::vector<std::string> faults;
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return {"cannot list " + folder};
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        // Eight characters, a dot and three more make 12, which puts the dot at index 8 and the
        // extension at 9.
        if (name.size() != 12 || name[8] != '.')
            continue;
        std::string ext = name.substr(9);
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        if (ext != "INI")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st;
        // stat follows symbolic links, so a link to a regular file is accepted, while a directory
        // with a matching name is a fault.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            faults.push_back(name + ": not a regular file");
            continue;
        }
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        if (file.is_open())
            text << file.rdbuf();
        // The file's own state is tested because copying an empty file sets the fail bit on text;
        // an empty file is thus read as empty content without faults.
        if (!file.is_open() || file.bad()) {
            faults.push_back(name + ": cannot be read");
            continue;
        }
        for (const std::string &f : CheckIniText(text.str()))
            faults.push_back(name + ": " + f);
    }
    closedir(dir);
    std::sort(faults.begin(), faults.end());
    return faults;
}
