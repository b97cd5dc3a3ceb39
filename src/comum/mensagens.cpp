// Message boxes over QMessageBox, echoed to standard error for support staff and automated runs.
#include "mensagens.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMessageBox>
#include <QTranslator>
#include <cstdio>

namespace {

QString UmaLinha(QString texto) {
  texto.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
  texto.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  return texto;
}

QMessageBox::Icon IconeDe(TipoMensagem tipo) {
  switch (tipo) {
    case TipoMensagem::Aviso: return QMessageBox::Warning;
    case TipoMensagem::Erro: return QMessageBox::Critical;
    case TipoMensagem::Informacao: break;
  }
  return QMessageBox::Information;
}

// Marks a box whose line this module wrote itself, so that the watcher below does not write it again.
constexpr char kJaRegistrada[] = "tessaly_registrada";

// Qt's standard buttons in Portuguese, whatever the locale and whether Qt's own translations are
// installed: the texts of the generic and of the GNOME platform themes.
class TextosDosBotoes : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* contexto, const char* texto, const char*, int) const override {
    static const QHash<QByteArray, QString> textos = {
        {"OK", QStringLiteral("OK")},
        {"&OK", QStringLiteral("&OK")},
        {"&Yes", QStringLiteral("&Sim")},
        {"&No", QStringLiteral("&Não")},
        {"Yes to &All", QStringLiteral("Sim para &todos")},
        {"N&o to All", QStringLiteral("Nã&o para todos")},
        {"Cancel", QStringLiteral("Cancelar")},
        {"&Cancel", QStringLiteral("&Cancelar")},
        {"Close", QStringLiteral("Fechar")},
        {"&Close", QStringLiteral("&Fechar")},
        {"Close without Saving", QStringLiteral("Fechar sem salvar")},
        {"Save", QStringLiteral("Salvar")},
        {"&Save", QStringLiteral("&Salvar")},
        {"Save All", QStringLiteral("Salvar todos")},
        {"Open", QStringLiteral("Abrir")},
        {"Abort", QStringLiteral("Anular")},
        {"Retry", QStringLiteral("Repetir")},
        {"Ignore", QStringLiteral("Ignorar")},
        {"Discard", QStringLiteral("Descartar")},
        {"Help", QStringLiteral("Ajuda")},
        {"Apply", QStringLiteral("Aplicar")},
        {"Reset", QStringLiteral("Redefinir")},
        {"Restore Defaults", QStringLiteral("Restaurar padrões")},
    };
    const QByteArray ctx(contexto);
    if (ctx != "QPlatformTheme" && ctx != "QGnomeTheme") return QString();
    return textos.value(QByteArray(texto));
  }
};

// Writes to standard error the boxes shown by other code than this module's (the failure boxes of
// the reporting library), so that every box of the program is there.
class ObservadorDeCaixas : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    if (evento->type() != QEvent::Show) return false;
    auto* caixa = qobject_cast<QMessageBox*>(objeto);
    if (!caixa || caixa->property(kJaRegistrada).toBool()) return false;
    caixa->setProperty(kJaRegistrada, true);
    RegistrarNoErroPadrao(QStringLiteral("Mensagem [%1]: %2").arg(caixa->windowTitle(), caixa->text()));
    return false;
  }
};

}  // namespace

void PrepararCaixasDeMensagem(QApplication& aplicacao) {
  QApplication::installTranslator(new TextosDosBotoes(&aplicacao));
  aplicacao.installEventFilter(new ObservadorDeCaixas(&aplicacao));
}

void RegistrarNoErroPadrao(const QString& linha) {
  const QByteArray bytes = UmaLinha(linha).toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

void MostrarMensagem(const QString& texto, TipoMensagem tipo, QWidget* dono) {
  const QString titulo = QApplication::applicationDisplayName();
  RegistrarNoErroPadrao(QStringLiteral("Mensagem [%1]: %2").arg(titulo, texto));
  QMessageBox caixa(IconeDe(tipo), titulo, texto, QMessageBox::Ok, dono);
  caixa.setProperty(kJaRegistrada, true);
  caixa.exec();
}

bool PerguntarSimNao(const QString& texto, QWidget* dono) {
  const QString titulo = QApplication::applicationDisplayName();
  QMessageBox caixa(QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No, dono);
  caixa.setProperty(kJaRegistrada, true);
  const bool sim = caixa.exec() == QMessageBox::Yes;
  RegistrarNoErroPadrao(QStringLiteral("Pergunta [%1]: %2 -> %3")
                            .arg(titulo, texto, sim ? QStringLiteral("Sim") : QStringLiteral("Não")));
  return sim;
}
