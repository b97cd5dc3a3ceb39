// Deleting the in-use marker at close.
#include "marcador_em_uso.h"

#include <QFile>

#include "comum/caminhos_locais.h"

void ApagarMarcadorEmUso() { QFile::remove(CaminhoLocal(QStringLiteral("C:\\QUILMORA\\Em_Uso.txt"))); }
