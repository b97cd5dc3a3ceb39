// Timer2Timer: the activity stamp the suite's other programs read to know this program is alive.
#include <QDateTime>
#include <QFile>
#include <QTimer>

#include "comum/caminhos_locais.h"
#include "comum/data_hora_local.h"
#include "comum/erros.h"
#include "form_morvane.h"

// A failure leaves the timer off: one report, not one a minute. The file is emptied and written in
// place, as the suite's readers expect it.
void TFormMorvane::Timer2Timer() {
  Timer2->stop();
  QFile arquivo(CaminhoLocal(QStringLiteral("c:\\quilmora\\ULTATIV.LLF")));
  if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EInOutError(QStringLiteral("Erro de E/S ao criar %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  const QByteArray data = DataCurta(QDate::currentDate()).toLatin1() + "\r\n";
  const QByteArray hora = HoraCompleta(QTime::currentTime()).toLatin1() + "\r\n";
  if (arquivo.write(data) != data.size() || arquivo.write(hora) != hora.size() || !arquivo.flush())
    throw EInOutError(QStringLiteral("Erro de E/S ao gravar %1: %2").arg(arquivo.fileName(), arquivo.errorString()));
  arquivo.close();
  Timer2->start();
}
