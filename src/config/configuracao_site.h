// The suite's site configuration file QUILMORA.INI: fixed-column labelled lines, read once at start.
#pragma once

#include <QString>
#include <QStringList>

// The 109 key texts, in the order in which every line is tested against them.
const QStringList& ChavesConfiguracao();

// The label of a key as it stands in positions 1 to 48 of its line: the key, dots up to 47, ":" at 48.
QString RotuloDaChave(const QString& chave);

// The text without its leading and trailing blanks (character 32 only).
QString AparaEspacos(const QString& texto);

// Reads QUILMORA.INI from the executable's folder into EstadoSessao; false when there is no such
// file. A read or conversion failure is raised and ends the reading at that line.
bool CarregarConfiguracao();

// The reading itself, from the given file.
void CarregarConfiguracaoDe(const QString& caminho);

// Whether the site asks for an initial stock lot for each new product: the setting reads "SIM"
// in any letter case.
bool VendaSemLotePermitida();
