// Windows colour values (red in the low byte, then green, then blue) on the program's widgets.
#pragma once

#include <QColor>

#include "shell/estado_sessao.h"

class QWidget;

QColor CorDeWindows(CorWindows cor);

// Paints the widget's text-entry background (boxes) in the colour.
void PintarCaixa(QWidget* caixa, CorWindows cor);

// Paints the widget's own background (windows and panels) in the colour.
void PintarFundo(QWidget* widget, CorWindows cor);
