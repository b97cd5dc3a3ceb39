// Reading rows back as another workstation does, for comparisons in the tests.
#pragma once

#include <QStringList>
#include <vector>

#include "data/firebird/valor_campo.h"

class ConexaoSQL;

// Every row of the statement, its columns joined by "|", nulls written as "<null>".
QStringList LinhasDaConsulta(ConexaoSQL& conexao, const QString& sql, const std::vector<ValorCampo>& parametros = {});
