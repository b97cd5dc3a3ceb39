// The manual window's frame: caption, border and design size.
#include "form2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* pai) : QWidget(pai, Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Manual do QUILMORA"));
  setWindowModality(Qt::ApplicationModal);
  resize(270, 590);
  QFont fonte(QStringLiteral("MS Sans Serif"));
  fonte.setPixelSize(11);
  setFont(fonte);
}
