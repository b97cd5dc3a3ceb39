// The mail exchanger of a domain, found by the library's own DNS query over UDP.
#pragma once

#include <QString>
#include <QStringList>

#include "vigrunlog/TVigrunModuleOptions.h"

// The servers to ask, in order: the options' own, the system's resolver, the fixed public server.
// Each is "host" or "host:port".
QStringList DnsServers(const TVigrunModuleOptions& options);
// Asks each server up to three times, with the time-outs derived from `timeoutMs`; raises
// EVigrunSocketError "Cannot resolve the "%s" MX record." when none answers with an exchanger.
QString LookupMx(const QString& domain, const QStringList& servers, int timeoutMs = 30000);
