// ELF objects carry no version resource: a shared library's version is the one its real file name
// carries, and no object records its link time.
#include "modules.h"

#include <dlfcn.h>
#include <link.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

int AddModule(dl_phdr_info* info, std::size_t, void* data) {
  auto& modules = *static_cast<TVigrunModulesList*>(data);
  TVigrunModuleInfo m;
  m.Handle = info->dlpi_addr;
  m.Path = info->dlpi_name && *info->dlpi_name ? QString::fromLocal8Bit(info->dlpi_name)
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    if (h.p_type != PT_LOAD) continue;
    low = std::min<std::uintptr_t>(low, info->dlpi_addr + h.p_vaddr);
    high = std::max<std::uintptr_t>(high, info->dlpi_addr + h.p_vaddr + h.p_memsz);
  }
  if (high == 0) return 0;
  m.Start = low;
  m.End = high;
  const QFileInfo file(m.Path);
  if (file.exists()) {
    m.Size = file.size();
    m.Modified = file.lastModified();
    m.Version = VersionFromFileName(QFileInfo(file.canonicalFilePath()).fileName());
  }
  modules.push_back(std::move(m));
  return 0;
}

}  // namespace

QString VersionFromFileName(const QString& fileName) {
  const qsizetype so = fileName.lastIndexOf(QStringLiteral(".so."));
  return so < 0 ? QString() : fileName.mid(so + 4);
}

void RefreshModules(TVigrunModulesList& modules) {
  modules.clear();
  ::dl_iterate_phdr(AddModule, &modules);
  std::sort(modules.begin(), modules.end(), [](const TVigrunModuleInfo& a, const TVigrunModuleInfo& b) { return a.Start < b.Start; });
}

const TVigrunModuleInfo* ModuleOf(const TVigrunModulesList& modules, std::uintptr_t address) {
  // Sorted by start: the candidate is the last module that starts at or below the address.
  auto after = std::upper_bound(modules.begin(), modules.end(), address,
                                [](std::uintptr_t a, const TVigrunModuleInfo& m) { return a < m.Start; });
  if (after == modules.begin()) return nullptr;
  const TVigrunModuleInfo& m = *(after - 1);
  return address < m.End ? &m : nullptr;
}

bool FindLoadedModule(const void* address, void** base, QString* path) {
  dl_find_object found{};
  if (!address || _dl_find_object(const_cast<void*>(address), &found) != 0) return false;
  if (base) *base = found.dlfo_map_start;
  if (path) *path = found.dlfo_link_map && found.dlfo_link_map->l_name ? QFile::decodeName(found.dlfo_link_map->l_name) : QString();
  return true;
}
