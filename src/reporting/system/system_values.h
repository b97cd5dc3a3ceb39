// The facts of the machine that the report's general sections show: user, computer, operating
// system and network, each from its Linux source.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "report/report_data.h"

// One network adapter's IPv4 configuration; 0 is a missing address.
struct TNetworkAdapter {
  std::uint32_t Address = 0, Mask = 0, Gateway = 0;  // host byte order
  bool Dhcp = false;
};

// An address as four numbers of three digits: "192.168.001.010"; "000.000.000.000" when missing.
QString ThreeDigitAddress(std::uint32_t address);
// A dotted address text as such a value; "000.000.000.000" when it is not one.
QString ThreeDigitAddress(const QString& dotted);

// The six network items (IP, mask, gateway, DNS 1, DNS 2, DHCP): per adapter each value followed
// by " - ", the name servers the same for every adapter.
std::array<QString, 6> NetworkValues(const std::vector<TNetworkAdapter>& adapters, const QStringList& nameServers);

// The adapters that are up, loopback excepted.
std::vector<TNetworkAdapter> ReadAdapters();

// The resolver configuration: $VIGRUNLOG_RESOLV_CONF when set (tests point it elsewhere), else /etc/resolv.conf.
QString ResolverConfigurationPath();

// "cap_sys_admin                   - ON": one line per capability the process holds.
QString PrivilegeLines(std::uint64_t permitted, std::uint64_t effective);

// Fills the user, computer, operating-system and network items.
void FillSystemValues(TVigrunReportData& data);
