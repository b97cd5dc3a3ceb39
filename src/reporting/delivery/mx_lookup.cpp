// Plain UDP with the time-outs the delivery has always used: for a time-out T, the try n (from 0)
// waits (T + 150) / 3 + 100 n milliseconds.
#include "mx_lookup.h"

#include <QRegularExpression>

#include "delivery/client_socket.h"
#include "delivery/dns_message.h"
#include "system/proc_readers.h"
#include "system/system_values.h"

QStringList DnsServers(const TVigrunModuleOptions& o) {
  QStringList servers = o.DNSServers.split(QRegularExpression(QStringLiteral("[;, ]")), Qt::SkipEmptyParts);
  servers += NameServers(ReadSystemFile(ResolverConfigurationPath()));
  if (!o.PublicDNSServer.isEmpty()) servers += o.PublicDNSServer;
  servers.removeDuplicates();
  return servers;
}

QString LookupMx(const QString& domain, const QStringList& servers, int timeoutMs) {
  const QByteArray query = MxQuery(domain);
  for (const QString& server : servers) {
    const QString host = server.section(QLatin1Char(':'), 0, 0);
    const int port = server.contains(QLatin1Char(':')) ? server.section(QLatin1Char(':'), 1).toInt() : 53;
    for (int attempt = 0; attempt < 3; ++attempt) {
      TVigrunClientSocket socket(host, port, TVigrunClientSocket::Kind::Datagram, (timeoutMs + 150) / 3 + 100 * attempt);
      try {
        socket.Connect();
        socket.Send(query);
        // One datagram is the whole answer.
        const QString exchanger = MxAnswerHost(socket.Receive([](const QByteArray&) { return true; }));
        if (!exchanger.isEmpty()) return exchanger;
        break;  // this server answered without an exchanger: the next one
      } catch (const EVigrunSocketError&) {
        // No answer in time, or refused: try again, then the next server.
      }
    }
  }
  throw EVigrunSocketError(QStringLiteral("Cannot resolve the \"%1\" MX record.").arg(domain));
}
