// The activity stamp: written by the main window's timer, never at start or close, rewritten whole,
// and reported once when it cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "comum/caminhos_locais.h"
#include "support/arquivos.h"
#include "support/janela_demo.h"
#include "support/principal.h"

namespace {

// Checks when the main window's Timer2 writes ULTATIV.LLF in the fixture folder pasta_, and what
// happens when that write fails. Each test builds TFormMorvane, then cuts Timer2 from its 60000 ms
// default to 20 ms and restarts it so that stamps come within milliseconds. Carimbo gives the
// stamp's path, and DialogosMostrados is read to see which dialogs were shown.
class Atividade : public JanelaDemo {
 protected:
  QString Carimbo() const { return pasta_.filePath(QStringLiteral("ULTATIV.LLF")); }
};

TEST_F(Atividade, TheStampIsTwoLinesOfEightCharactersRewrittenWholeAndNeverAtStartOrClose) {
  // A 5000-byte seed: a stamp is only 20 bytes (8 + CRLF + 8 + CRLF), so any write that truncates
  // shows up as a size change.
  EscreverArquivo(Carimbo(), QByteArray(5000, 'x'));
  janela_ = std::make_unique<TFormMorvane>();
  EXPECT_EQ(janela_->Timer2->interval(), 60000);
  EXPECT_TRUE(janela_->Timer2->isActive());
  EXPECT_EQ(LerArquivo(Carimbo()), QByteArray(5000, 'x'));  // nothing at creation

  janela_->Timer2->setInterval(20);
  janela_->Timer2->start();
  // Waits up to 5000 ms for the first tick to replace the seed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile(Carimbo()).size() != 5000; }, 5000));
  QTest::qWait(100);  // several more stamps
  const QByteArray carimbo = LerArquivo(Carimbo());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\r\n\\d\\d:\\d\\d:\\d\\d\r\n$"))
                  .match(QString::fromLatin1(carimbo))
                  .hasMatch())
      << carimbo.toStdString();
  EXPECT_EQ(carimbo.left(8), QDate::currentDate().toString(QStringLiteral("dd/MM/yy")).toLatin1());
  EXPECT_TRUE(janela_->Timer2->isActive());
  EXPECT_TRUE(DialogosMostrados().isEmpty());

  // With the file gone, showing and closing must not recreate it.
  ASSERT_TRUE(QFile::remove(Carimbo()));
  janela_->show();
  janela_->close();
  QTest::qWait(100);
  EXPECT_FALSE(QFile::exists(Carimbo()));
}

TEST_F(Atividade, AMissingSuiteFolderIsReportedOnceAndTheTimerStaysOff) {
  // Points the suite root at a folder that does not exist, so writing the stamp fails.
  qputenv("QUILMORA_ROOT", pasta_.filePath(QStringLiteral("nao-existe")).toUtf8());
  janela_ = std::make_unique<TFormMorvane>();
  // Called and discarded before the timer runs, so the later call is meant to see only what the
  // ticks reported.
  DialogosMostrados();
  janela_->Timer2->setInterval(20);
  janela_->Timer2->start();
  // About twenty ticks at 20 ms; exactly one report means the failure stops the timer rather than
  // repeating.
  QTest::qWait(400);
  const QStringList relatados = DialogosMostrados();
  ASSERT_EQ(relatados.size(), 1);
  EXPECT_TRUE(relatados[0].contains(QStringLiteral("ULTATIV.LLF"))) << relatados[0].toStdString();
  EXPECT_TRUE(relatados[0].contains(QStringLiteral("EInOutError"))) << relatados[0].toStdString();
  EXPECT_FALSE(janela_->Timer2->isActive());
}

}  // namespace
