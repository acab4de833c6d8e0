// A converter for tests that records every call with its arguments in a
// text the test reads through the extra export recordedcalls(). Variants by
// definition: BEGINSAVE_RESULT fixes beginsave's result (else 7, 8, 9, ...
// per save); ONLY_TWO exports only getinfo and beginsave; CONVERTER_NAME and
// CONVERTER_MASK are what getinfo tells; WRITES_ITS_NAME makes beginsave
// write the path of its own library file into the file it saves to, so
// that the file shows which converter saved it. The extra export
// failat(name) makes the function of that name give -1 from then on.
#include "ConverterPlugin.h"

#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <string>

namespace {

std::string calls;
std::string failing;
std::map<int32_t, int32_t> columnsOf;
#ifndef BEGINSAVE_RESULT
int32_t nextHandle = 7;
#endif

void record(const std::string &line)
{
    calls += line + "\n";
}

std::string text(const char *s)
{
    return s ? s : "(nil)";
}

[[maybe_unused]] int32_t result(const char *function)
{
    return failing == function ? -1 : 0;
}

} // namespace

#ifndef CONVERTER_NAME
#define CONVERTER_NAME "Recording"
#endif
#ifndef CONVERTER_MASK
#define CONVERTER_MASK "*.rec"
#endif

extern "C" {

PLM_CONVERTER_EXPORT const char *recordedcalls()
{
    return calls.c_str();
}

PLM_CONVERTER_EXPORT void clearrecording()
{
    calls.clear();
}

PLM_CONVERTER_EXPORT void failat(const char *function)
{
    failing = function ? function : "";
}

PLM_CONVERTER_EXPORT int32_t getinfo(char *description, char *mask)
{
    record("getinfo");
    std::snprintf(description, PLM_INFO_SIZE, "%s", CONVERTER_NAME);
    std::snprintf(mask, PLM_INFO_SIZE, "%s", CONVERTER_MASK);
    return 0;
}

PLM_CONVERTER_EXPORT int32_t beginsave(const char *fileName, const char *title)
{
#ifdef BEGINSAVE_RESULT
    const int32_t h = BEGINSAVE_RESULT;
#else
    const int32_t h = nextHandle++;
#endif
    record("beginsave " + text(fileName) + "|" + text(title) + " -> " + std::to_string(h));
#ifdef WRITES_ITS_NAME
    Dl_info self{};
    std::FILE *f = fileName ? std::fopen(fileName, "w") : nullptr;
    if (!f || dladdr(reinterpret_cast<void *>(&record), &self) == 0 || !self.dli_fname) {
        if (f)
            std::fclose(f);
        return -1;
    }
    std::fputs(self.dli_fname, f);
    std::fclose(f);
#endif
    return h;
}

#ifndef ONLY_TWO

PLM_CONVERTER_EXPORT int32_t begingrid(int32_t handle, const char *title, int32_t columnCount, int32_t rowCount,
                                       const PlmColumn *const *columns, int32_t sortField, int32_t sortType)
{
    std::string line = "begingrid " + std::to_string(handle) + "|" + text(title) + "|" +
                       std::to_string(columnCount) + "|" + std::to_string(rowCount) + "|" +
                       std::to_string(sortField) + "|" + std::to_string(sortType) + "|";
    for (int32_t i = 0; i < columnCount; ++i) {
        const PlmColumn *c = columns[i];
        line += std::to_string(c->Alignment) + "," + std::to_string(c->Width) + "," + c->Text + ";";
    }
    columnsOf[handle] = columnCount;
    record(line);
    return result("begingrid");
}

PLM_CONVERTER_EXPORT int32_t gridline(int32_t handle, const char *rowText)
{
    // the row's bytes, NULs shown as \0: the fields by count, then the two
    // closing NULs
    std::string bytes;
    const char *p = rowText;
    for (int32_t i = 0; i < columnsOf[handle]; ++i) {
        const std::string field(p);
        bytes += field + "\\0";
        p += field.size() + 1;
    }
    for (int i = 0; i < 2; ++i)
        bytes += p[i] == '\0' ? "\\0" : "(missing NUL)";
    record("gridline " + std::to_string(handle) + "|" + bytes);
    return result("gridline");
}

PLM_CONVERTER_EXPORT int32_t endgrid(int32_t handle)
{
    record("endgrid " + std::to_string(handle));
    return result("endgrid");
}

PLM_CONVERTER_EXPORT int32_t endsave(int32_t handle)
{
    record("endsave " + std::to_string(handle));
    return result("endsave");
}

#endif

} // extern "C"
