// What an administrator should fix when a connection to the suite's database fails, in Portuguese.
#pragma once

#include <QString>

class EDatabaseError;

// The likely cause and its fix for the common mistakes of a site (the alias, the address, SYSDBA's
// password, the database file and its permissions), or the empty text when none fits. `servidor` is
// the address as QUILMORA.INI gives it (empty for a local file).
QString ExplicacaoDaConexao(const EDatabaseError& falha, const QString& servidor);
