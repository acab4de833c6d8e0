#include "DataGridFiles.h"

#include "DataGrids.h"
#include "Dialogs.h"
#include "FileSearch.h"
#include "MessageTable.h"
#include "Texts.h"

#include <QFileInfo>
#include <set>
#include <vector>

namespace {

// Shown when a converter failed after the save was opened (a full disk);
// the message table has no text that names the file.
constexpr char SaveFailedText[] = "File %s write error. The file is incomplete.";

// Message 41, naming the file.
void showOpenError(const QString &fileName)
{
    ShowMessage(TMsgKind::Error, LoadStr(msgFileOpenError) + u'\n' + fileName);
}

} // namespace

TModuleHandle LoadModule(const QString &fileName)
{
    return OpenModule(fileName);
}

bool FreeModule(TModuleHandle &module)
{
    if (module == 0)
        return false;
    // A refused close leaves the handle set, so the caller still holds the library.
    if (!CloseModule(module))
        return false;
    module = 0;
    return true;
}

void *ProcAddr(TModuleHandle module, const char *name)
{
    return ModuleSymbol(module, name);
}

TSaveDataGrid::TSaveDataGrid(QObject *Owner) : QObject(Owner), m_converters(std::make_unique<TStringList>()) {}

TSaveDataGrid::~TSaveDataGrid()
{
    // An open save must be ended before freeConverters, because m_endSave points into a library
    // that is closed there. A failure at this point is not shown.
    if (m_saveOpen && m_endSave)
        m_endSave(m_exportHandle);
    m_saveOpen = false;
    freeConverters();
}

// Frees every accepted library and the bound one, each once.
void TSaveDataGrid::freeConverters()
{
    std::set<TModuleHandle> modules;
    for (int i = 0; i < m_converters->Count(); ++i)
        modules.insert(TModuleHandle(m_converters->Objects(i)));
    // The bound library is usually in the list too, and the set keeps it from being closed twice.
    // One loaded directly with LoadPlugin is in no list item and would be missed without this.
    if (m_pluginModule != 0)
        modules.insert(m_pluginModule);
    m_converters->Clear();
    for (TModuleHandle m : modules)
        FreeModule(m);
    BindPlugin(0);
}

// Neither frees the library bound before nor checks that the names were found; LoadPlugin does the
// checking.
void TSaveDataGrid::BindPlugin(TModuleHandle Module)
{
    m_pluginModule = Module;
    m_getInfo = reinterpret_cast<PlmGetInfo>(ProcAddr(Module, "getinfo"));
    m_beginSave = reinterpret_cast<PlmBeginSave>(ProcAddr(Module, "beginsave"));
    m_beginGrid = reinterpret_cast<PlmBeginGrid>(ProcAddr(Module, "begingrid"));
    m_gridLine = reinterpret_cast<PlmGridLine>(ProcAddr(Module, "gridline"));
    m_endGrid = reinterpret_cast<PlmEndGrid>(ProcAddr(Module, "endgrid"));
    m_endSave = reinterpret_cast<PlmEndSave>(ProcAddr(Module, "endsave"));
}

bool TSaveDataGrid::LoadPlugin(const QString &FileName)
{
    const TModuleHandle module = LoadModule(FileName);
    if (module == 0)
        return false;
    BindPlugin(module);
    // BeginExport and ExportGrid call through these pointers without testing them, so a library
    // lacking even one is turned away here.
    if (m_getInfo && m_beginSave && m_beginGrid && m_gridLine && m_endGrid && m_endSave)
        return true;
    FreeModule(m_pluginModule);
    BindPlugin(0);
    return false;
}

void TSaveDataGrid::LoadPlugins(const QString &Folder)
{
    // Loading again lets go of the converters found before.
    freeConverters();
    for (const TSearchRec &entry : FindFiles(Folder + QStringLiteral("*.so"))) {
        if (entry.Directory)
            continue;
        if (!LoadPlugin(Folder + entry.Name))
            continue;
        char description[PLM_INFO_SIZE] = {};
        char mask[PLM_INFO_SIZE] = {};
        m_getInfo(description, mask);
        // Joins the two texts into the pair a file type needs, such as "Text|*.txt". The last byte
        // of each zeroed buffer is left out of the reading limit.
        const QString item = FromUtf8Buffer(description, PLM_INFO_SIZE - 1) + u'|' +
                             FromUtf8Buffer(mask, PLM_INFO_SIZE - 1);
        m_converters->AddObject(CutText(item, MaxTextLength), intptr_t(m_pluginModule));
    }
    if (!HasPlugins())
        ShowMessage(TMsgKind::Warning, LoadStr(msgNoConverters));
}

bool TSaveDataGrid::BeginExport(const QString &Title)
{
    TSaveDialogRequest request;
    QString filter;
    for (int i = 0; i < m_converters->Count(); ++i)
        filter += m_converters->Strings(i) + u'|';
    request.Filter = CutText(filter, MaxTextLength);
    request.FilterIndex = 1;
    const TSaveDialogAnswer answer = RunSaveDialog(request);
    if (!answer.Confirmed)
        return false;
    const QString fileName = answer.FileName;
    // Only a regular file, or none yet, is saved to: a converter's open of a
    // pipe without a reader (or of a device, a socket) need never return.
    const QFileInfo target(fileName);
    if (target.exists() && !target.isFile()) {
        showOpenError(fileName);
        return false;
    }
    if (target.exists() &&
        ShowMessage(TMsgKind::Question, FmtLoadStr(msgFileExists, {fileName})) != mrYes)
        return false;
    const int index = answer.FilterIndex - 1;
    if (index < 0 || index >= m_converters->Count())
        return false;
    BindPlugin(TModuleHandle(m_converters->Objects(index)));
    // The path goes whole: a cut one would name another file.
    const QByteArray file = fileName.toUtf8();
    const QByteArray title = ToUtf8Limited(Title, MaxTextLength);
    m_exportHandle = m_beginSave(file.constData(), title.constData());
    if (m_exportHandle >= 0) {
        m_saveOpen = true;
        m_saveFailed = false;
        m_fileName = fileName;
        return true;
    }
    m_saveOpen = false;
    showOpenError(fileName);
    return false;
}

void TSaveDataGrid::ExportGrid(TDataGrid &Grid, const QString &Title)
{
    if (!m_saveOpen)
        return;
    char title[PLM_INFO_SIZE];
    CopyToBuffer(Title, title, 255);   // at most 254 bytes and the NUL

    std::vector<PlmColumn> records;
    for (int32_t i = 0; i < Grid.ColumnCount(); ++i) {
        const TDGColumn *c = Grid.Column(i);
        // GetRowText skips hidden columns as well, which keeps the fields of a row in step with
        // these records.
        if (!c->Visible())
            continue;
        PlmColumn r{};
        r.Alignment = uint8_t(c->Alignment());
        r.Width = c->Width();
        CopyToBuffer(c->GetText(), r.Text, sizeof r.Text);
        records.push_back(r);
    }
    // The pointers are taken only once records is complete, since push_back may move its elements.
    std::vector<const PlmColumn *> columns;
    for (const PlmColumn &r : records)
        columns.push_back(&r);

    // A negative result on the way is a failed save, reported at its end.
    const auto check = [this](int32_t result) {
        if (result < 0)
            m_saveFailed = true;
    };
    check(m_beginGrid(m_exportHandle, title, int32_t(columns.size()), Grid.Count(), columns.data(),
                      Grid.SortField(), Grid.SortType()));
    // Sized to the row: a grid with long texts in many columns is not cut.
    QByteArray row(qsizetype(columns.size()) + 2, '\0');
    // r is a display position, so rows go out in the order shown. Without an OnGetFields handler
    // GetRowText leaves the buffer alone, and its zeros then read as empty fields: 3 columns give
    // 3 + 2 zero bytes.
    for (int32_t r = 0; r < Grid.Count(); ++r) {
        Grid.GetRowText(r, row);
        check(m_gridLine(m_exportHandle, row.constData()));
    }
    check(m_endGrid(m_exportHandle));
}

void TSaveDataGrid::EndExport()
{
    // The endsave call stands before m_saveFailed in the condition so that it also runs for a save
    // that has already failed; swapping the two would skip it.
    if (m_saveOpen && m_endSave && (m_endSave(m_exportHandle) < 0 || m_saveFailed))
        ShowMessage(TMsgKind::Error, FormatText(QString::fromLatin1(SaveFailedText), {m_fileName}));
    m_saveOpen = false;
    m_saveFailed = false;
    m_exportHandle = 0;
}
