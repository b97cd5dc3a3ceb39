// Test main of the real-desktop tests: the desktop starts before the test program's own
// application object, which joins it to take screenshots.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>

#include "support/tela_real.h"

namespace {
AreaDeTrabalho* area = nullptr;
}

const QString& TelaDosTestes() { return area->Tela(); }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir pasta;
  auto desktop = std::make_unique<AreaDeTrabalho>(pasta.path());
  if (desktop->Tela().isEmpty()) {
    fprintf(stderr, "A área de trabalho de teste (Xvfb e openbox) não pôde ser iniciada.\n");
    return 1;
  }
  area = desktop.get();
  qputenv("DISPLAY", desktop->Tela().toUtf8());
  qputenv("QT_QPA_PLATFORM", "xcb");
  QGuiApplication aplicacao(argc, argv);
  return RUN_ALL_TESTS();
}
