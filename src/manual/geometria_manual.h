// The manual window's remembered position and size: the small text file "Tutorial.ini" of the
// suite's folder.
#pragma once

#include <QString>

struct GeometriaManual {
  int superior = 200;
  int esquerda = 300;
  int altura = 272;
  int largura = 513;
};

// The geometry the file holds; a missing file is created with the defaults, which are returned. A
// value that is not an integer raises EConvertError, a file that cannot be read or created
// EInOutError. A value line the file lacks keeps its default.
GeometriaManual LerGeometriaManual();

// Writes the file anew with the given values; raises EInOutError when it cannot.
void GravarGeometriaManual(const GeometriaManual& geometria);

// At least three digits, zero-filled, the sign before them: 95 is "095", -5 is "-005".
QString ValorComTresDigitos(int valor);
