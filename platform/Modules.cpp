/*
 * Carries the pointer that dlopen returns as an integer, so its null on failure becomes handle 0,
 * which the other two functions turn away before calling the system.
 */
#include "Modules.h"

#include <QFile>
#include <dlfcn.h>

TModuleHandle OpenModule(const QString &fileName)
{
    // A name without a slash would be searched along the library path.
    if (!fileName.contains(u'/'))
        return 0;
    // RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded later.
    void *h = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    return reinterpret_cast<TModuleHandle>(h);
}

bool CloseModule(TModuleHandle module)
{
    if (module == 0)
        return false;
    return dlclose(reinterpret_cast<void *>(module)) == 0;
}

void *ModuleSymbol(TModuleHandle module, const char *name)
{
    if (module == 0 || name == nullptr)
        return nullptr;
    return dlsym(reinterpret_cast<void *>(module), name);
}
