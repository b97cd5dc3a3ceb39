// The suite's users: the name as the sign-in reads it, and the rights coded in the access string.
#pragma once

#include <QByteArray>
#include <QString>

// Upper case of the letters a to z only; accented letters keep their case.
QString MaiusculasAZ(const QString& texto);

// One right of the access string: granted when the character at its position (from 1), less its
// offset (modulo 256), is the initial of the user's name.
struct DireitoDeAcesso {
  const char* nome;  // the name the site tool knows it by
  int posicao;
  int deslocamento;
};

// May use this program.
inline constexpr DireitoDeAcesso kDireitoUsoPrograma{"programa", 2, 3};
// May enter and change the unit cost.
inline constexpr DireitoDeAcesso kDireitoCusto{"custo", 24, 25};

// Whether the access string grants the right to the user of that name (both code page 1252); a
// position beyond the string's end is not granted.
bool DireitoConcedido(const QByteArray& direitos, const QByteArray& nome, const DireitoDeAcesso& direito);

// The character that grants the right to a name of that initial.
unsigned char CodigoDoDireito(unsigned char inicial, const DireitoDeAcesso& direito);
