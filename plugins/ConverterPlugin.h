/* The interface of a text format converter plug-in for Pelmaro Client.
 *
 * A converter is a shared library ("*.so") in the folder "PLUGINS/" of the
 * client's home directory that exports the six functions below by these
 * names with C linkage and the platform's C calling convention. Integers and
 * handles are signed 32-bit; texts are NUL-terminated UTF-8, owned by the
 * client and valid only during the call. The client uses no result but that
 * of beginsave.
 *
 * Calls: getinfo once after loading; then per save beginsave, and when it
 * returned 0 or more, for every grid begingrid, gridline once per row in
 * display order and endgrid, and last endsave exactly once.
 *
 * A row text holds the texts of the grid's exported columns in order, each
 * followed by one NUL, and two more NULs after the last one's NUL. A text
 * may be empty, so a converter splits a row by counting the columns.
 */
#ifndef PLM_CONVERTER_PLUGIN_H
#define PLM_CONVERTER_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Column alignments. */
#define PLM_ALIGN_LEFT 0
#define PLM_ALIGN_RIGHT 1
#define PLM_ALIGN_CENTER 2

/* Size of each of getinfo's two buffers. */
#define PLM_INFO_SIZE 256

/* One exported column: 69 bytes, packed. */
#pragma pack(push, 1)
typedef struct PlmColumn {
    uint8_t Alignment; /* PLM_ALIGN_LEFT, _RIGHT or _CENTER */
    int32_t Width;     /* in pixels on the screen */
    char Text[64];     /* caption, NUL-terminated, at most 63 bytes */
} PlmColumn;
#pragma pack(pop)

/* Writes a description of the format and the file mask for the save
 * dialog ("*.csv") into the two buffers, each NUL-terminated, at most 255
 * bytes. */
typedef int32_t (*PlmGetInfo)(char *description, char *mask);
/* Opens the output file; a handle of 0 or more, negative on failure. */
typedef int32_t (*PlmBeginSave)(const char *fileName, const char *title);
/* columns points to columnCount pointers to column records; sortField
 * counts every column of the grid, also those not exported; sortType is 0
 * unsorted, 1 or 2 for the two directions. */
typedef int32_t (*PlmBeginGrid)(int32_t handle, const char *title, int32_t columnCount, int32_t rowCount,
                                const PlmColumn *const *columns, int32_t sortField, int32_t sortType);
typedef int32_t (*PlmGridLine)(int32_t handle, const char *rowText);
typedef int32_t (*PlmEndGrid)(int32_t handle);
/* A negative result of begingrid, gridline, endgrid or endsave reports that
 * the save failed (a write error, a full disk); the program tells the user
 * once the save has ended. endsave is called for every opened save. */
typedef int32_t (*PlmEndSave)(int32_t handle);

#if defined(__GNUC__)
#define PLM_CONVERTER_EXPORT __attribute__((visibility("default")))
#else
#define PLM_CONVERTER_EXPORT
#endif

#ifdef __cplusplus
}
static_assert(sizeof(PlmColumn) == 69, "column record is 69 bytes");
static_assert(offsetof(PlmColumn, Alignment) == 0, "alignment at 0");
static_assert(offsetof(PlmColumn, Width) == 1, "width at 1");
static_assert(offsetof(PlmColumn, Text) == 5, "caption at 5");
#else
_Static_assert(sizeof(PlmColumn) == 69, "column record is 69 bytes");
_Static_assert(offsetof(PlmColumn, Alignment) == 0, "alignment at 0");
_Static_assert(offsetof(PlmColumn, Width) == 1, "width at 1");
_Static_assert(offsetof(PlmColumn, Text) == 5, "caption at 5");
#endif

#endif
