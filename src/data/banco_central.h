// The text that names the suite's central database.
#pragma once

#include <QString>

class ConexaoSQL;

// The central server address followed by ":C:\quilmora\dados\quilmora.bd"; in local mode the value
// of QUILMORA_DB replaces it.
QString TextoBancoCentral();

// The steps both data modules take at creation: the client library from the path file, the
// connection closed, and its "DataBase" parameter set to the central database text.
void ApontarParaBancoCentral(ConexaoSQL& conexao);
