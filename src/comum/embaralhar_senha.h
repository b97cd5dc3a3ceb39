// The suite's keyless scrambling of user names and passwords into letters "A" to "P".
#pragma once

#include <QString>

// The input's code page 1252 codes as one number, rotated left by 3 bits within its 8·n bits, its
// bytes written from the least significant, each as two letters (high half first). Inputs of any
// length are scrambled whole.
QString EmbaralharSenha(const QString& texto);
