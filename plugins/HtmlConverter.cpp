// Converter to HTML: one document (UTF-8) with the save's title, and per
// grid one <table> with the grid's title as caption, a header row of the
// column captions and one row per grid row, each cell aligned as its column.
// Every text is escaped.
#include "ConverterSupport.h"

#include <cstdio>

namespace {

// Saves sets and closes the member named file, so it must keep that name. The columns last from
// begingrid to endgrid and decide how a row is split and aligned.
struct Save {
    std::FILE *file = nullptr;
    std::vector<converter::Column> columns;
};

converter::Saves<Save> saves;
using converter::write;

// Works character by character, so the ampersand of an inserted entity is not escaped again: "<b>"
// becomes "&lt;b&gt;". Bytes of multi-byte UTF-8 characters pass unchanged.
std::string escaped(const std::string &s)
{
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

const char *alignment(int a)
{
    switch (a) {
    case PLM_ALIGN_RIGHT: return "right";
    case PLM_ALIGN_CENTER: return "center";
    default: return "left";
    }
}

// The tag name comes in cell, "th" or "td". The number of cells follows texts; a cell without a
// matching column is aligned left.
void writeRow(Save &s, const char *cell, const std::vector<std::string> &texts)
{
    std::string line = "<tr>";
    for (size_t i = 0; i < texts.size(); ++i) {
        const int a = i < s.columns.size() ? s.columns[i].alignment : PLM_ALIGN_LEFT;
        line += std::string("<") + cell + " style=\"text-align:" + alignment(a) + "\">" + escaped(texts[i]) +
                "</" + cell + ">";
    }
    line += "</tr>\n";
    write(s.file, line);
}

} // namespace

extern "C" {

PLM_CONVERTER_EXPORT int32_t getinfo(char *description, char *mask)
{
    converter::info(description, "HTML tables");
    converter::info(mask, "*.html");
    return 0;
}

PLM_CONVERTER_EXPORT int32_t beginsave(const char *fileName, const char *title)
{
    return saves.begin(fileName, "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                                     escaped(title ? title : "") + "</title>\n</head>\n<body>\n");
}

PLM_CONVERTER_EXPORT int32_t begingrid(int32_t handle, const char *title, int32_t columnCount, int32_t,
                                       const PlmColumn *const *columns, int32_t, int32_t)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    // The columns must be stored before the header row is written, because writeRow takes the
    // alignments from them.
    s->columns = converter::takeColumns(columns, columnCount);
    write(s->file, "<table>\n<caption>" + escaped(title ? title : "") + "</caption>\n<thead>\n");
    std::vector<std::string> captions;
    for (const converter::Column &c : s->columns)
        captions.push_back(c.caption);
    writeRow(*s, "th", captions);
    write(s->file, "</thead>\n<tbody>\n");
    return 0;
}

PLM_CONVERTER_EXPORT int32_t gridline(int32_t handle, const char *rowText)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    // The count comes from the stored columns, not from the text, since an empty cell is just a
    // lone NUL.
    writeRow(*s, "td", converter::splitRow(rowText, int32_t(s->columns.size())));
    return 0;
}

// Closes the table and body that begingrid left open; the save stays open for another grid.
PLM_CONVERTER_EXPORT int32_t endgrid(int32_t handle)
{
    Save *s = saves.find(handle);
    if (!s)
        return -1;
    write(s->file, "</tbody>\n</table>\n");
    s->columns.clear();
    return 0;
}

PLM_CONVERTER_EXPORT int32_t endsave(int32_t handle)
{
    // The grid calls return 0 even when a write failed; Saves::end finds such an error in the
    // stream's state and returns -1.
    return saves.end(handle, "</body>\n</html>\n");
}

} // extern "C"
