// The program's message boxes: Portuguese buttons in every locale, and every box on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

#include "comum/mensagens.h"
#include "support/principal.h"

namespace {

// Reads the buttons of every message box as it is shown (the test main answers it afterwards).
class LeitorDeBotoes : public QObject {
 public:
  QStringList botoes;

 protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override {
    auto* caixa = qobject_cast<QMessageBox*>(objeto);
    if (!caixa || evento->type() != QEvent::Show) return false;
    for (QAbstractButton* botao : caixa->buttons()) botoes << botao->text().remove(QLatin1Char('&'));
    botoes.sort();
    return false;
  }
};

// What the code writes to standard error while it runs.
QString ErroPadraoDe(const std::function<void()>& codigo) {
  QTemporaryDir pasta;
  const QString caminho = pasta.filePath(QStringLiteral("stderr.txt"));
  std::fflush(stderr);
  const int copia = dup(STDERR_FILENO);
  FILE* arquivo = std::fopen(caminho.toLocal8Bit().constData(), "w");
  dup2(fileno(arquivo), STDERR_FILENO);
  codigo();
  std::fflush(stderr);
  dup2(copia, STDERR_FILENO);
  close(copia);
  std::fclose(arquivo);
  QFile lido(caminho);
  lido.open(QIODevice::ReadOnly);
  return QString::fromUtf8(lido.readAll());
}

class CaixasDeMensagem : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { PrepararCaixasDeMensagem(*qApp); }
  void SetUp() override {
    qApp->installEventFilter(&leitor_);
    DialogosMostrados();
  }
  void TearDown() override {
    qApp->removeEventFilter(&leitor_);
    QLocale::setDefault(QLocale::c());
  }
  QStringList Botoes(const std::function<void()>& mostrar) {
    leitor_.botoes.clear();
    mostrar();
    return leitor_.botoes;
  }
  LeitorDeBotoes leitor_;
};

TEST_F(CaixasDeMensagem, EveryButtonReadsPortugueseWhateverTheLocale) {
  for (const char* local : {"C", "pt_BR", "en_US"}) {
    SCOPED_TRACE(local);
    QLocale::setDefault(QLocale(QLatin1String(local)));
    EXPECT_EQ(Botoes([] { PerguntarSimNao(QStringLiteral("Confirma?")); }),
              (QStringList{QStringLiteral("Não"), QStringLiteral("Sim")}));
    EXPECT_EQ(Botoes([] { MostrarMensagem(QStringLiteral("Pronto.")); }), QStringList{QStringLiteral("OK")});
    // A box of other code, with the standard buttons the program's boxes do not use.
    EXPECT_EQ(Botoes([] {
                QMessageBox caixa(QMessageBox::Warning, QStringLiteral("t"), QStringLiteral("x"),
                                  QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Close);
                caixa.exec();
              }),
              (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Fechar"), QStringLiteral("OK")}));
  }
}

TEST_F(CaixasDeMensagem, ABoxShownByOtherCodeIsWrittenToStandardErrorOnce) {
  const QString erro = ErroPadraoDe([] {
    QMessageBox caixa(QMessageBox::Critical, QStringLiteral("MORVANE"), QStringLiteral("'' não é um valor inteiro válido."),
                      QMessageBox::Ok);
    caixa.exec();
    MostrarMensagem(QStringLiteral("Senha incorreta. Tente novamente."));
  });
  // Only the program's own lines: the headless platform adds notes of its own.
  QStringList linhas;
  for (const QString& linha : erro.split(QLatin1Char('\n')))
    if (linha.startsWith(QStringLiteral("Mensagem ["))) linhas << linha;
  EXPECT_EQ(linhas.join(QLatin1Char('\n')).toStdString(),
            (QStringLiteral("Mensagem [MORVANE]: '' não é um valor inteiro válido.\nMensagem [") +
             QApplication::applicationDisplayName() + QStringLiteral("]: Senha incorreta. Tente novamente."))
                .toStdString());
}

}  // namespace
