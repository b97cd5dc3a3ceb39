// Statements built at run time from the stored ones.
#include "comandos_armazenados.h"

QString ComandoProdutoUnico(const QString& codigo) {
  QString literal = codigo;
  literal.replace(QLatin1Char('\''), QStringLiteral("''"));
  const QString colunas = kComandoProdutos.section(QStringLiteral(" from COMPONEN"), 0, 0);
  return colunas + QStringLiteral(" from COMPONEN where CODIGO = '") + literal + QLatin1Char('\'');
}
