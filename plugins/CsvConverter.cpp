// Converter to comma-separated values (RFC 4180): CRLF line ends, a field
// quoted when it holds a quote, a comma, CR or LF, quotes doubled. First a
// line with the save's title (the statistics period), then per grid a line
// with its title, a line of column captions, then its rows.
#include "ConverterSupport.h"

#include <cstdio>

namespace {

struct Save {
    std::FILE *file = nullptr;
    int32_t columns = 0;
};

converter::Saves<Save> saves;
using converter::write;

std::string quoted(const std::string &s)
{
    if (s.find_first_of("\",\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void writeLine(std::FILE *f, const std::vector<std::string> &fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += quoted(fields[i]);
    }
    line += "\r\n";
    write(f, line);
}

} // namespace

extern "C" {

PLM_CONVERTER_EXPORT int32_t getinfo(char *description, char *mask)
{
    converter::info(description, "Comma separated values (CSV)");
    converter::info(mask, "*.csv");
    return 0;
}

PLM_CONVERTER_EXPORT int32_t beginsave(const char *fileName, const char *title)
{
    return saves.begin(fileName, quoted(title ? title : "") + "\r\n");
}

PLM_CONVERTER_EXPORT int32_t begingrid(int32_t handle, const char *title, int32_t columnCount, int32_t,
                                       const PlmColumn *const *columns, int32_t, int32_t)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    s->columns = columnCount < 0 ? 0 : columnCount;
    writeLine(s->file, {title ? title : ""});
    std::vector<std::string> captions;
    for (const converter::Column &c : converter::takeColumns(columns, s->columns))
        captions.push_back(c.caption);
    writeLine(s->file, captions);
    return 0;
}

PLM_CONVERTER_EXPORT int32_t gridline(int32_t handle, const char *rowText)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    writeLine(s->file, converter::splitRow(rowText, s->columns));
    return 0;
}

PLM_CONVERTER_EXPORT int32_t endgrid(int32_t handle)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    s->columns = 0;
    return 0;
}

PLM_CONVERTER_EXPORT int32_t endsave(int32_t handle)
{
    return saves.end(handle);
}

} // extern "C"
