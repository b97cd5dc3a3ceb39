// The modules list: every ELF object loaded in the process, sorted by load address.
#pragma once

#include "vigrunlog/TVigrunStackList.h"

// Rebuilds the list from the loaded objects: path, the addresses they occupy, file size and time,
// the version their file name carries ("libQt6Core.so.6.4.2" is 6.4.2), or else their build stamp.
void RefreshModules(TVigrunModulesList& modules);

// The loaded object that holds `address`: where its mapping starts and its file (empty for the
// executable). Asks the loader without its lock, which a failing thread, or one inside a library's
// constructor, may hold. False when no object holds the address.
bool FindLoadedModule(const void* address, void** base, QString* path);

// The module whose segments hold the address; null when none does.
const TVigrunModuleInfo* ModuleOf(const TVigrunModulesList& modules, std::uintptr_t address);

// The version a shared object's real file name carries after ".so."; empty when none.
QString VersionFromFileName(const QString& fileName);

// The build stamp written into a module's file after its link: its version and link time. False
// when the file has none, or an empty one (a module linked without the stamping step).
bool ReadBuildStamp(const QString& path, QString* version, QDateTime* linkTime);
