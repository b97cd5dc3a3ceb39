// Sending a report: the screenshot encoded to PNG by the library beside ImageMagick's
// `convert … PNG8:` of the same picture (time and size), zipping a 5 MB report, and a 5 MB zip
// handed to Debian's aiosmtpd on 127.0.0.1, and a whole delivery of a 5 MB report by mail. Goals: the
// PNG no slower and at most 1.2 times ImageMagick's size; the send under 1 s.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "delivery/email_delivery.h"
#include "delivery/png_writer.h"
#include "delivery/report_sender.h"

namespace {

// A desktop as a screenshot shows it: a gradient background, windows with title bars, text and
// controls.
QImage Desktop() {
  // 1920 by 1080 in 32-bit RGB, the picture every encoder in this file receives.
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 1080);
  sky.setColorAt(0, QColor(30, 60, 120));
  sky.setColorAt(1, QColor(120, 160, 200));
  painter.fillRect(image.rect(), sky);
  // A fixed seed makes every run draw the same pixels, so the byte counts compare across runs and
  // with the reference.
  QRandomGenerator random(3);
  for (int w = 0; w < 12; ++w) {
    // Windows start at x below 1500 and y below 700, are 300 to 599 wide and 200 to 399 high, so
    // some cross the right or bottom edge and the painter clips them.
    const QRect window(random.bounded(1500), random.bounded(700), 300 + random.bounded(300), 200 + random.bounded(200));
    painter.fillRect(window, QColor(236, 233, 216));
    painter.fillRect(window.x(), window.y(), window.width(), 22, QColor(130, 154, 194));
    painter.setPen(Qt::black);
    // One text line every 16 pixels from 40 below the window's top, two fewer than its height
    // holds: a 320-pixel window gets 18.
    for (int line = 0; line < window.height() / 16 - 2; ++line)
      painter.drawText(window.x() + 8, window.y() + 40 + line * 16, QStringLiteral("Produto %1 — estoque %2 un, lote %3").arg(line).arg(random.bounded(999)).arg(random.bounded(99999)));
    painter.fillRect(window.right() - 90, window.bottom() - 30, 80, 24, QColor(212, 208, 200));
  }
  return image;
}

void BM_PngScreenshotLibrary(benchmark::State& state) {
  const QImage desktop = Desktop();
  QByteArray png;
  // Quantizing and encoding are both timed; the size of the last result becomes the counter.
  for (auto _ : state) png = PngBytes(Quantize(desktop));
  state.counters["bytes"] = static_cast<double>(png.size());
}

void BM_PngScreenshotImageMagickReference(benchmark::State& state) {
  QTemporaryDir dir;
  const QString input = dir.filePath(QStringLiteral("desktop.ppm"));
  const QString output = dir.filePath(QStringLiteral("desktop.png"));
  // Saved once as PPM, the format taken from the suffix, so only the conversion runs inside the
  // loop; each iteration starts a new process, counting its start-up, and waits up to 60 s.
  Desktop().save(input);
  for (auto _ : state) {
    QProcess convert;
    convert.start(QStringLiteral("convert"), {input, QStringLiteral("PNG8:") + output});
    convert.waitForFinished(60000);
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(output).size());
}

void BM_Zip5MBReport(benchmark::State& state) {
  QTemporaryDir dir;
  const QString report = dir.filePath(QStringLiteral("tessaly.log"));
  QFile file(report);
  file.open(QIODevice::WriteOnly);
  QRandomGenerator random(5);
  // Lines are appended until the file reaches 5 MiB, 5,242,880 bytes; toLatin1 keeps each accented
  // letter as one byte, and the fixed seed makes the content repeat from run to run.
  while (file.size() < 5 * 1024 * 1024)
    file.write(QStringLiteral("  %1.%2 Item    : valor %3 do relatório\r\n").arg(random.bounded(9)).arg(random.bounded(9)).arg(random.bounded(100000)).toLatin1());
  file.close();
  TVigrunModuleOptions o;
  // Each iteration writes the same zip path with default options, so the size read after the loop
  // is that of the last one.
  for (auto _ : state) PackAttachments(o, {report}, dir.filePath(QStringLiteral("BugReport.zip")), QDateTime::currentDateTime());
  state.counters["zip_bytes"] = static_cast<double>(QFileInfo(dir.filePath(QStringLiteral("BugReport.zip"))).size());
}

void BM_Send5MBZipToLocalSmtp(benchmark::State& state) {
  QTemporaryDir dir;
  QProcess server;
  // The server script gets the temporary folder as its argument, and the benchmark waits up to 10
  // s for its first output.
  server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSALY_RAIZ "/tests/reporting/delivery/smtp_server.py"), dir.path()});
  server.waitForReadyRead(10000);
  // The port is whatever follows the first six characters of the server's first line; toInt gives
  // 0 if that is not a number.
  const int port = server.readLine().trimmed().mid(6).toInt();
  const QString zip = dir.filePath(QStringLiteral("BugReport.zip"));
  QFile file(zip);
  file.open(QIODevice::WriteOnly);
  QRandomGenerator random(9);
  QByteArray bytes(5 * 1024 * 1024, '\0');
  // Bytes drawn from a fixed seed, the same 5 MiB attachment on every run.
  for (char& c : bytes) c = static_cast<char>(random.bounded(256));
  file.write(bytes);
  file.close();
  TVigrunModuleOptions o;
  o.MailDelivery = 2;
  o.SMTPHost = QStringLiteral("127.0.0.1");
  o.SMTPPort = port;
  o.SenderAddress = QStringLiteral("vigrun@farmacia.example");
  TEmail email;
  email.Recipients = {QStringLiteral("suporte@farmacia.example")};
  email.Subject = QStringLiteral("Bug Report");
  email.Attachments = {{zip, QStringLiteral("BugReport.zip")}};
  for (auto _ : state)
    if (!SendBySmtp(o, email, {}, {})) state.SkipWithError("not sent");
  // The server is stopped only after the loop, so all iterations send to one server on one port.
  server.terminate();
  server.waitForFinished();
}

// One whole delivery of a 5 MB report by mail, as the pipeline makes it: the report packed into the
// zip and attached (argument 0), or every log in the mail's body (argument 1), each sent to Debian's
// aiosmtpd on 127.0.0.1.
void BM_Deliver5MBReportByMail(benchmark::State& state) {
  // dir receives what the server stores and holds the log path; temp stands in as TMPDIR during
  // the sends.
  QTemporaryDir dir, temp;
  QProcess server;
  server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSALY_RAIZ "/tests/reporting/delivery/smtp_server.py"), dir.path()});
  server.waitForReadyRead(10000);
  const int port = server.readLine().trimmed().mid(6).toInt();
  // The report grows until it holds 5 MiB counted in UTF-16 characters, with the fixed seed 5
  // making it repeat.
  QString report = QStringLiteral("VigrunLog 6.0.21\r\n");
  QRandomGenerator random(5);
  while (report.size() < 5 * 1024 * 1024)
    report += QStringLiteral("  %1.%2 Item    : valor %3 do relatório de falha, pressão e ação\r\n").arg(random.bounded(9)).arg(random.bounded(9)).arg(random.bounded(100000));
  TVigrunModuleOptions o;
  o.MailDelivery = 2;
  o.SMTPHost = QStringLiteral("127.0.0.1");
  o.SMTPPort = port;
  o.SenderAddress = QStringLiteral("vigrun@farmacia.example");
  o.MailAddresses = QStringLiteral("suporte@farmacia.example");
  o.MailSubject = QStringLiteral("Falha no cadastro de produtos");
  // Argument 0 sends the packed report as an attachment, and argument 1 puts every log in the
  // body.
  o.AllLogsInMailBody = state.range(0) == 1;
  o.ShowResultMessage = false;
  TSendRequest request;
  request.Report = report;
  request.LogFile = dir.filePath(QStringLiteral("tessaly.log"));
  request.Time = QDateTime::currentDateTime();
  request.BugIdentifier = QStringLiteral("3A9F01C2");
  const QByteArray previous = qgetenv("TMPDIR");
  // While the loop runs, files the sends make in the temporary folder land in temp and go away
  // with it; the previous value is restored afterwards.
  qputenv("TMPDIR", temp.path().toUtf8());
  for (auto _ : state)
    if (!SendReport(o, request)) state.SkipWithError("not sent");
  qputenv("TMPDIR", previous);
  // The size of the message file the server wrote in dir, read after the loop.
  state.counters["message_bytes"] = static_cast<double>(QFileInfo(dir.filePath(QStringLiteral("msg-1.eml"))).size());
  server.terminate();
  server.waitForFinished();
}

BENCHMARK(BM_PngScreenshotLibrary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngScreenshotImageMagickReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zip5MBReport)->Unit(benchmark::kMillisecond);
// The two benchmarks that send mail run exactly five iterations, each through the local server.
BENCHMARK(BM_Send5MBZipToLocalSmtp)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Deliver5MBReportByMail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
