// Files for the tests: writing and reading bytes, site configuration lines, suite databases.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

void EscreverArquivo(const QString& caminho, const QByteArray& conteudo);
QByteArray LerArquivo(const QString& caminho);

// One line of QUILMORA.INI for the key, with the value written from the given position, ended by CR LF.
QByteArray LinhaIni(const QString& chave, const QString& valor, int posicaoValor = 50);

// Creates a suite database with the project's script ("quilmora" or "tutorial"); fails the test
// when the script fails.
void CriarBase(const QString& tipo, const QString& arquivo, const QStringList& opcoes = {});
