// Shared libraries loaded at run time (dlopen, dlsym, dlclose). A module
// handle is an integer, 0 for none.
#pragma once

#include <QString>
#include <cstdint>

using TModuleHandle = intptr_t;

// Loads the library file with every symbol resolved at once; 0 when the
// system cannot load it.
TModuleHandle OpenModule(const QString &fileName);
// Releases one load of the library; true when the system did so.
bool CloseModule(TModuleHandle module);
// The address of the library's export of that name, nullptr when it has none.
void *ModuleSymbol(TModuleHandle module, const char *name);
