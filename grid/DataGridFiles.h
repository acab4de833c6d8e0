// Saving data grids to a file through converter plug-ins. The program
// writes no export format itself: every format comes from a converter
// library found at run time (ConverterPlugin.h).
#pragma once

#include "ConverterPlugin.h"
#include "Events.h"
#include "Modules.h"
#include "StringLists.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class TDataGrid;

// Library functions of the export, over the platform's module loading.
TModuleHandle LoadModule(const QString &fileName);
// Frees the library and sets the handle to 0; false (and nothing done) for 0.
bool FreeModule(TModuleHandle &module);
void *ProcAddr(TModuleHandle module, const char *name);

// TSaveDataGrid: finds and loads the converters (LoadPlugins), offers them
// as the file types of the save dialog and opens one save through the
// chosen converter (BeginExport); then takes any number of grids
// (ExportGrid) until EndExport. endsave is called exactly once for every
// save that beginsave opened, never after a failed beginsave. A save that
// fails (beginsave, or any later converter call, gives a negative result)
// shows an error box naming the file; EndExport shows it once, after
// endsave, for a failure after the open. The accepted
// libraries stay loaded until the object is destroyed (its owner is its Qt
// parent or a std::unique_ptr).
class TSaveDataGrid : public QObject, public TObject {
public:
    explicit TSaveDataGrid(QObject *Owner = nullptr);
    ~TSaveDataGrid() override;

    // Loads every "*.so" of the folder (ending in "/") that exports all six
    // functions; warns with message 42 when none does.
    void LoadPlugins(const QString &Folder);
    // Loads one library and keeps it bound when it has all six exports.
    bool LoadPlugin(const QString &FileName);
    void BindPlugin(TModuleHandle Module);
    bool HasPlugins() const { return m_converters->Count() > 0; }

    // Asks for the file and the converter, and opens the save. A file that
    // exists and is no regular file (a folder, a pipe, a device, a socket)
    // is refused with message 41 before the overwrite question; no converter
    // sees it.
    bool BeginExport(const QString &Title);
    void ExportGrid(TDataGrid &Grid, const QString &Title);
    void EndExport();

    int32_t ExportHandle() const { return m_exportHandle; }
    bool SaveOpen() const { return m_saveOpen; }
    // One item per accepted converter: "description|mask", the object its
    // library's handle.
    const TStringList &Converters() const { return *m_converters; }
    TModuleHandle PluginModule() const { return m_pluginModule; }

private:
    void freeConverters();

    int32_t m_exportHandle = 0;
    bool m_saveOpen = false;
    bool m_saveFailed = false;   // a converter call of the open save gave a negative result
    QString m_fileName;          // of the open save
    std::unique_ptr<TStringList> m_converters;
    TModuleHandle m_pluginModule = 0;
    PlmGetInfo m_getInfo = nullptr;
    PlmBeginSave m_beginSave = nullptr;
    PlmBeginGrid m_beginGrid = nullptr;
    PlmGridLine m_gridLine = nullptr;
    PlmEndGrid m_endGrid = nullptr;
    PlmEndSave m_endSave = nullptr;
};
