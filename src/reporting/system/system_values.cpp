// Where Linux has no counterpart (a registered company, a version resource), the value stays empty
// rather than invented.
#include "system_values.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <langinfo.h>
#include <net/if.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <cmath>

#include "report/formats.h"
#include "system/proc_readers.h"

namespace {

// The array index is the capability's bit number in the status masks, so entry 0 is bit 0. The 41
// names cover bits 0 to 40, and higher bits are never listed.
const char* const kCapabilities[] = {
    "cap_chown", "cap_dac_override", "cap_dac_read_search", "cap_fowner", "cap_fsetid", "cap_kill", "cap_setgid",
    "cap_setuid", "cap_setpcap", "cap_linux_immutable", "cap_net_bind_service", "cap_net_broadcast", "cap_net_admin",
    "cap_net_raw", "cap_ipc_lock", "cap_ipc_owner", "cap_sys_module", "cap_sys_rawio", "cap_sys_chroot", "cap_sys_ptrace",
    "cap_sys_pacct", "cap_sys_admin", "cap_sys_boot", "cap_sys_nice", "cap_sys_resource", "cap_sys_time",
    "cap_sys_tty_config", "cap_mknod", "cap_lease", "cap_audit_write", "cap_audit_control", "cap_setfcap",
    "cap_mac_override", "cap_mac_admin", "cap_syslog", "cap_wake_alarm", "cap_block_suspend", "cap_audit_read",
    "cap_perfmon", "cap_bpf", "cap_checkpoint_restore"};

// The masks in /proc/self/status are hexadecimal, as in "CapEff: 0000000000000000"; a missing key
// or a bad number yields 0, which lists nothing.
std::uint64_t StatusMask(const QByteArray& status, const QByteArray& key) {
  for (const QByteArray& line : status.split('\n'))
    if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().toULongLong(nullptr, 16);
  return 0;
}

// The default route of each interface, from the kernel's routing table.
std::uint32_t GatewayOf(const QByteArray& routes, const QByteArray& interface) {
  for (const QByteArray& line : routes.split('\n')) {
    const QList<QByteArray> f = line.simplified().split(' ');
    // Only this interface's lines with destination 00000000, the default route, count; the "Iface"
    // header line never matches.
    if (f.size() < 3 || f[0] != interface || f[1] != "00000000") continue;
    bool ok = false;
    const std::uint32_t raw = f[2].toUInt(&ok, 16);  // network byte order, written as a host number
    if (ok) return ntohl(raw);
  }
  return 0;
}

// This is a guess from file names: any file in these folders whose name holds both the interface
// name and "lease" counts. A missing folder gives no entries.
bool LeasedByDhcp(const QString& interface) {
  const QStringList places = {QStringLiteral("/var/lib/dhcp"), QStringLiteral("/var/lib/dhclient"),
                              QStringLiteral("/var/lib/NetworkManager"), QStringLiteral("/run/systemd/netif/leases")};
  for (const QString& place : places)
    for (const QString& file : QDir(place).entryList(QDir::Files))
      if (file.contains(interface) && file.contains(QStringLiteral("lease"))) return true;
  return false;
}

QString Processor() {
  const QByteArray info = ReadSystemFile(QStringLiteral("/proc/cpuinfo"));
  QString model, vendor, family;
  for (const QByteArray& line : info.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) continue;
    const QByteArray key = line.left(colon).trimmed();
    const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
    // /proc/cpuinfo repeats its block for each processor, so only the first value of each key is
    // kept.
    if (key == "model name" && model.isEmpty()) model = value;
    if (key == "vendor_id" && vendor.isEmpty()) vendor = value;
    if (key == "cpu family" && family.isEmpty()) family = QStringLiteral("Family ") + value;
  }
  if (!model.isEmpty()) return model;
  // With no model name, vendor and family stand in, as in "GenuineIntel - Family 6".
  if (!vendor.isEmpty()) return vendor + QStringLiteral(" - ") + family;
  return QStringLiteral("Unknown processor");
}

QString VideoCard() {
  // The pattern "card?" takes card0 to card9 and skips connector folders such as card0-DP-1. The
  // first card whose uevent names a driver is reported, with its PCI numbers as "vendor:device".
  for (const QString& card : QDir(QStringLiteral("/sys/class/drm")).entryList({QStringLiteral("card?")}, QDir::Dirs)) {
    const QString device = QStringLiteral("/sys/class/drm/") + card + QStringLiteral("/device/");
    QString driver;
    for (const QByteArray& line : ReadSystemFile(device + QStringLiteral("uevent")).split('\n'))
      if (line.startsWith("DRIVER=")) driver = QString::fromUtf8(line.mid(7));
    const QString id = QString::fromUtf8(ReadSystemFile(device + QStringLiteral("vendor")).trimmed() + ':' +
                                         ReadSystemFile(device + QStringLiteral("device")).trimmed());
    if (!driver.isEmpty()) return QStringLiteral("%1 (driver %1 - PCI %2)").arg(driver, id);
  }
  return {};
}

QString DefaultPrinter() {
  // The user's lpoptions is read before the system one; the first "Default" line gives the
  // printer, as its first word after "Default ".
  for (const QString& path : {QDir::homePath() + QStringLiteral("/.cups/lpoptions"), QStringLiteral("/etc/cups/lpoptions")})
    for (const QByteArray& line : ReadSystemFile(path).split('\n'))
      if (line.startsWith("Default ")) return QString::fromUtf8(line.mid(8).simplified().split(' ').value(0));
  return {};
}

// A negative size means missing and gives empty text; 16318480 kB is 15936.02 MB, rounded to
// "15936 Mb".
QString Megabytes(qint64 kilobytes) { return kilobytes < 0 ? QString() : QStringLiteral("%1 Mb").arg(std::llround(kilobytes / 1024.0)); }

QString Gigabytes(double bytes) {
  // The value gets two decimals with trailing zeros dropped: 1.50 gives "1.5 Gb" and 2.00 gives "2
  // Gb".
  QString text = QString::number(bytes / (1024.0 * 1024.0 * 1024.0), 'f', 2);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  return text + QStringLiteral(" Gb");
}

}  // namespace

QString ThreeDigitAddress(std::uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4")
      .arg((a >> 24) & 0xFF, 3, 10, QLatin1Char('0'))
      .arg((a >> 16) & 0xFF, 3, 10, QLatin1Char('0'))
      .arg((a >> 8) & 0xFF, 3, 10, QLatin1Char('0'))
      .arg(a & 0xFF, 3, 10, QLatin1Char('0'));
}

QString ThreeDigitAddress(const QString& dotted) {
  in_addr parsed{};
  // Empty or non-IPv4 text, such as a missing second name server, shows as the zero address.
  if (dotted.isEmpty() || ::inet_pton(AF_INET, dotted.toLatin1().constData(), &parsed) != 1) return ThreeDigitAddress(0u);
  return ThreeDigitAddress(ntohl(parsed.s_addr));
}

std::array<QString, 6> NetworkValues(const std::vector<TNetworkAdapter>& adapters, const QStringList& nameServers) {
  std::array<QString, 6> v;
  const QString separator = QStringLiteral(" - ");
  // With no adapters all six values stay empty; the name servers repeat once for each adapter.
  for (const TNetworkAdapter& a : adapters) {
    v[0] += ThreeDigitAddress(a.Address) + separator;
    v[1] += ThreeDigitAddress(a.Mask) + separator;
    v[2] += ThreeDigitAddress(a.Gateway) + separator;
    v[3] += ThreeDigitAddress(nameServers.value(0)) + separator;
    v[4] += ThreeDigitAddress(nameServers.value(1)) + separator;
    v[5] += (a.Dhcp ? QStringLiteral("ON") : QStringLiteral("OFF")).leftJustified(16, QLatin1Char(' ')) + QStringLiteral("- ");
  }
  return v;
}

std::vector<TNetworkAdapter> ReadAdapters() {
  std::vector<TNetworkAdapter> adapters;
  ifaddrs* list = nullptr;
  // If the interface list cannot be read, no adapter is reported.
  if (::getifaddrs(&list) != 0) return adapters;
  const QByteArray routes = ReadSystemFile(QStringLiteral("/proc/net/route"));
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // Only IPv4 entries that are up and not loopback count; an interface with two IPv4 addresses
    // yields two adapters.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP)) continue;
    TNetworkAdapter a;
    a.Address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    if (i->ifa_netmask) a.Mask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    a.Gateway = GatewayOf(routes, QByteArray(i->ifa_name));
    a.Dhcp = LeasedByDhcp(QString::fromLocal8Bit(i->ifa_name));
    adapters.push_back(a);
  }
  ::freeifaddrs(list);
  return adapters;
}

QString ResolverConfigurationPath() {
  const QString configured = qEnvironmentVariable("VIGRUNLOG_RESOLV_CONF");
  return configured.isEmpty() ? QStringLiteral("/etc/resolv.conf") : configured;
}

QString PrivilegeLines(std::uint64_t permitted, std::uint64_t effective) {
  QStringList lines;
  for (std::size_t i = 0; i < std::size(kCapabilities); ++i) {
    // Only permitted capabilities are listed, and ON means the bit is also in the effective mask.
    // With bit 0 permitted but not effective, the line is "cap_chown" padded to 31, then " - OFF".
    if (!(permitted & (std::uint64_t{1} << i))) continue;
    lines << QString::fromLatin1(kCapabilities[i]).leftJustified(31, QLatin1Char(' ')) +
                 ((effective & (std::uint64_t{1} << i)) ? QStringLiteral(" - ON") : QStringLiteral(" - OFF"));
  }
  return lines.join(QStringLiteral("\r\n"));
}

void FillSystemValues(TVigrunReportData& d) {
  auto& i = d.Items;
  const QByteArray status = ReadSystemFile(QStringLiteral("/proc/self/status"));
  // Both masks come from a single read of the status file.
  i[kItemUserPrivileges] = PrivilegeLines(StatusMask(status, "CapPrm"), StatusMask(status, "CapEff"));

  const QByteArray memory = ReadSystemFile(QStringLiteral("/proc/meminfo"));
  i[kItemTotalMemory] = Megabytes(MemInfoKb(memory, "MemTotal"));
  i[kItemFreeMemory] = Megabytes(MemInfoKb(memory, "MemAvailable"));
  struct statvfs disk {};
  // The disk is the one holding the executable's folder, which is the path without its file name.
  // An unreadable link falls back to the root.
  const QByteArray folder = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), 0, -2));
  // If statvfs fails, the disk items are left as they were.
  if (::statvfs(folder.isEmpty() ? "/" : folder.constData(), &disk) == 0) {
    // The product is taken in double; f_bavail is the space open to unprivileged users, not every
    // free block.
    i[kItemTotalDisk] = Gigabytes(static_cast<double>(disk.f_blocks) * disk.f_frsize);
    i[kItemFreeDisk] = Gigabytes(static_cast<double>(disk.f_bavail) * disk.f_frsize);
  }
  bool ok = false;
  // The first number in /proc/uptime is seconds since boot, and the cast drops its fraction.
  const double upTime = ReadSystemFile(QStringLiteral("/proc/uptime")).split(' ').value(0).toDouble(&ok);
  if (ok) i[kItemSystemUpTime] = Duration(static_cast<qint64>(upTime));
  i[kItemProcessor] = Processor();
  // The screen values need a QGuiApplication with a primary screen; otherwise both items are left
  // untouched.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); gui && QGuiApplication::primaryScreen()) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    i[kItemDisplayMode] = QStringLiteral("%1 x %2, %3 bit").arg(screen->size().width()).arg(screen->size().height()).arg(screen->depth());
    i[kItemDisplayDpi] = QString::number(std::lround(screen->logicalDotsPerInchY()));
  }
  i[kItemVideoCard] = VideoCard();
  i[kItemPrinter] = DefaultPrinter();

  utsname system{};
  ::uname(&system);
  // PRETTY_NAME is preferred; the kernel's own name is used only when os-release gives none.
  QString type = OsReleaseValue(ReadSystemFile(QStringLiteral("/etc/os-release")), "PRETTY_NAME");
  if (type.isEmpty()) type = QString::fromLocal8Bit(system.sysname);
  // Only a 32-bit program on a 64-bit kernel runs "in 64 bit" in a way worth telling.
  if (sizeof(void*) == 4 && QByteArray(system.machine) == "x86_64") type += QStringLiteral(" (64 bit)");
  i[kItemOsType] = type;
  i[kItemOsBuild] = QString::fromLocal8Bit(system.release);
  i[kItemOsUpdate] = QString::fromLocal8Bit(system.version).trimmed();
  i[kItemOsLanguage] = QLocale::languageToString(QLocale::system().language());
  i[kItemOsCharset] = QString::fromLatin1(::nl_langinfo(CODESET));

  const std::array<QString, 6> network = NetworkValues(ReadAdapters(), NameServers(ReadSystemFile(ResolverConfigurationPath())));
  // The six network values go to six consecutive items from kItemIpAddress, in the order IP, mask,
  // gateway, DNS 1, DNS 2, DHCP.
  for (int n = 0; n < 6; ++n) i[kItemIpAddress + n] = network[n];
}
