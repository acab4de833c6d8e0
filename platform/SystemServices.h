// System services the program asks for by name: the program file's folder,
// the local machine's host name, the deletion of a file.
#pragma once

#include <QString>

// The folder of the running program file, ending with "/".
QString ProgramDirectory();

// The host name of the local machine; "localhost" when it cannot be told.
QString LocalHostName();

// Deletes the file; true when it is gone because of this call.
bool DeleteFile(const QString &fileName);
