// ELF objects carry no version resource: a shared library's version is the one its real file name
// carries; a module built with the library carries its version and link time in a build stamp.
#include "modules.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gelf.h>
#include <link.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

// Called by dl_iterate_phdr for each loaded object; it always returns 0 so the iteration goes on.
// An empty name marks the main executable, whose path comes from /proc/self/exe.
int AddModule(dl_phdr_info* info, std::size_t, void* data) {
  auto& modules = *static_cast<TVigrunModulesList*>(data);
  TVigrunModuleInfo m;
  m.Handle = info->dlpi_addr;
  m.Path = info->dlpi_name && *info->dlpi_name ? QString::fromLocal8Bit(info->dlpi_name)
                                                : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  // The span runs from the lowest PT_LOAD start to the highest end, offset by the load base: base
  // 0x10000 with segments at 0 (size 0x1000) and 0x3000 (size 0x500) gives 0x10000 to 0x13500.
  std::uintptr_t low = UINTPTR_MAX, high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& h = info->dlpi_phdr[i];
    if (h.p_type != PT_LOAD) continue;
    low = std::min<std::uintptr_t>(low, info->dlpi_addr + h.p_vaddr);
    high = std::max<std::uintptr_t>(high, info->dlpi_addr + h.p_vaddr + h.p_memsz);
  }
  // An object with no loadable segment leaves `high` at 0 and is left out of the list.
  if (high == 0) return 0;
  m.Start = low;
  m.End = high;
  const QFileInfo file(m.Path);
  if (file.exists()) {
    m.Size = file.size();
    m.Modified = file.lastModified();
    // The canonical path resolves symbolic links, so a link named libx.so.1 pointing to
    // libx.so.1.2.3 yields 1.2.3.
    m.Version = VersionFromFileName(QFileInfo(file.canonicalFilePath()).fileName());
    if (m.Version.isEmpty()) ReadBuildStamp(m.Path, &m.Version, &m.LinkTime);
  }
  modules.push_back(std::move(m));
  return 0;
}

}  // namespace

// Uses the last ".so." so that "libQt6Core.so.6.4.2" yields "6.4.2"; a name without ".so." yields
// an empty string.
QString VersionFromFileName(const QString& fileName) {
  const qsizetype so = fileName.lastIndexOf(QStringLiteral(".so."));
  return so < 0 ? QString() : fileName.mid(so + 4);
}

bool ReadBuildStamp(const QString& path, QString* version, QDateTime* linkTime) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::elf_version(EV_CURRENT);
  QByteArray stamp;
  if (Elf* elf = ::elf_begin(fd, ELF_C_READ, nullptr)) {
    std::size_t names = 0;
    if (::elf_getshdrstrndx(elf, &names) == 0) {
      for (Elf_Scn* section = nullptr; (section = ::elf_nextscn(elf, section)) != nullptr;) {
        GElf_Shdr header;
        if (!::gelf_getshdr(section, &header) || header.sh_type != SHT_PROGBITS) continue;
        const char* name = ::elf_strptr(elf, names, header.sh_name);
        if (!name || std::strcmp(name, "VGBUILD") != 0) continue;
        // The bytes are copied out here because the section data is released by elf_end.
        if (Elf_Data* data = ::elf_getdata(section, nullptr); data && data->d_buf)
          stamp = QByteArray(static_cast<const char*>(data->d_buf), static_cast<qsizetype>(data->d_size));
        break;
      }
    }
    ::elf_end(elf);
  }
  ::close(fd);
  // "VGB1", the version and the link time in Unix seconds, one a line.
  const QList<QByteArray> lines = stamp.split('\n');
  // A stamp with fewer than three lines, another first line, or an empty version answers false and
  // leaves both outputs untouched.
  if (lines.size() < 3 || lines[0] != "VGB1" || lines[1].trimmed().isEmpty()) return false;
  bool number = false;
  const qint64 seconds = lines[2].trimmed().toLongLong(&number);
  if (version) *version = QString::fromUtf8(lines[1].trimmed());
  // A link time that does not parse still counts as a stamp: the version is set and the time is
  // null.
  if (linkTime) *linkTime = number ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC) : QDateTime();
  return true;
}

void RefreshModules(TVigrunModulesList& modules) {
  modules.clear();
  ::dl_iterate_phdr(AddModule, &modules);
  // Sorting by start is what allows ModuleOf to use a binary search.
  std::sort(modules.begin(), modules.end(), [](const TVigrunModuleInfo& a, const TVigrunModuleInfo& b) { return a.Start < b.Start; });
}

const TVigrunModuleInfo* ModuleOf(const TVigrunModulesList& modules, std::uintptr_t address) {
  // Sorted by start: the candidate is the last module that starts at or below the address.
  auto after = std::upper_bound(modules.begin(), modules.end(), address,
                                [](std::uintptr_t a, const TVigrunModuleInfo& m) { return a < m.Start; });
  // With modules [0x1000, 0x2000) and [0x5000, 0x6000), the address 0x5800 finds the second one;
  // 0x3000 falls in the gap and gets null, and 0x500 lies before every start.
  if (after == modules.begin()) return nullptr;
  const TVigrunModuleInfo& m = *(after - 1);
  return address < m.End ? &m : nullptr;
}

bool FindLoadedModule(const void* address, void** base, QString* path) {
  dl_find_object found{};
  // A null address is rejected before _dl_find_object, which returns 0 when it finds an object.
  if (!address || _dl_find_object(const_cast<void*>(address), &found) != 0) return false;
  if (base) *base = found.dlfo_map_start;
  if (path) *path = found.dlfo_link_map && found.dlfo_link_map->l_name ? QFile::decodeName(found.dlfo_link_map->l_name) : QString();
  return true;
}
