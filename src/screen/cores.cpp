// Colour conversion and painting through the widgets' palettes.
#include "cores.h"

#include <QLabel>
#include <QWidget>

// The value packs red in the low byte, then green, then blue: 0x00804020 gives red 0x20, green
// 0x40 and blue 0x80.
QColor CorDeWindows(CorWindows cor) {
  const auto valor = static_cast<std::uint32_t>(cor);
  return QColor(valor & 0xFF, (valor >> 8) & 0xFF, (valor >> 16) & 0xFF);
}

void PintarCaixa(QWidget* caixa, CorWindows cor) {
  QPalette paleta = caixa->palette();
  // Base is the background of text-entry widgets.
  paleta.setColor(QPalette::Base, CorDeWindows(cor));
  caixa->setPalette(paleta);
}

void PintarFundo(QWidget* widget, CorWindows cor) {
  QPalette paleta = widget->palette();
  paleta.setColor(QPalette::Window, CorDeWindows(cor));
  widget->setPalette(paleta);
  // Without auto fill, the Window colour would not be painted behind the widget.
  widget->setAutoFillBackground(true);
}

void Colorir(QWidget* widget, QPalette::ColorRole papel, const QColor& cor) {
  QPalette paleta = widget->palette();
  // Only the active and inactive groups change; the disabled look stays the palette's own.
  paleta.setColor(QPalette::Active, papel, cor);
  paleta.setColor(QPalette::Inactive, papel, cor);
  widget->setPalette(paleta);
}

QFont FonteTela(const QString& familia, int pixels, bool negrito) {
  QFont fonte(familia);
  fonte.setPixelSize(pixels);
  fonte.setBold(negrito);
  return fonte;
}

QLabel* BarraDeTitulo(QWidget* painel, const QString& texto) {
  auto* barra = new QLabel(texto, painel);
  // The bar is inset one pixel inside the panel's width at this moment and is 26 pixels high; a
  // later resize of the panel does not follow.
  barra->setGeometry(1, 1, painel->width() - 2, 26);
  barra->setAlignment(Qt::AlignCenter);
  barra->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  barra->setFont(FonteTela(QStringLiteral("Arial"), 13, true));
  barra->setAutoFillBackground(true);
  Colorir(barra, QPalette::Window, QColor(0, 0, 128));
  Colorir(barra, QPalette::WindowText, Qt::white);
  return barra;
}
