// Windows colour values (red in the low byte, then green, then blue) on the program's widgets.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

#include "comum/estado_sessao.h"

class QWidget;

QColor CorDeWindows(CorWindows cor);

// Paints the widget's text-entry background (boxes) in the colour.
void PintarCaixa(QWidget* caixa, CorWindows cor);

// Colours a role of the widget's palette in its enabled states only: disabled, it keeps the system's grey.
void Colorir(QWidget* widget, QPalette::ColorRole papel, const QColor& cor);

// A font of the suite's screens by family name, size in pixels and weight.
QFont FonteTela(const QString& familia, int pixels, bool negrito);

// Paints the widget's own background (windows and panels) in the colour.
void PintarFundo(QWidget* widget, CorWindows cor);

// The title bar of a pop-up panel: aligned to its top, 26 pixels high, lowered inner bevel, white
// bold Arial 13 pixels on navy.
class QLabel;
QLabel* BarraDeTitulo(QWidget* painel, const QString& texto);
