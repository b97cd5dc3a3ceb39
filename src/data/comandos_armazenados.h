// The stored statements of the main data module's dataset chains, as the suite's database expects them.
#pragma once

#include <QString>

// The product statement: every column of a supply product, in the order the product dataset uses.
inline const QString kComandoProdutos = QStringLiteral(
    "select CODIGO, COMPONENTE, GRUPO, FAMILIA, UNID, CONTROLADA, CUSTOUNITUS, CUSTOUNITR, MULTIPLICADOR, "
    "DIVISORUNID, PRECOUS, PRECOR, QDEESTOQUE, ESTOQUECRITICO, ESTOQUEMAXIMO, TRIBUTACAO, ICMS, FABRICANTE, "
    "FORNECEDOR, LOTE, FATORCORRECAO, DENSIDADE, USAEXCIPIENTE, DOSAGEMMIN, DOSAGEMMAX, DOSEMINPERC, DOSEMAXPERC, "
    "FICHATECNICA, EXCIPIENTE, VALIDADE, DCB, LISTA, USOCONTINUO, VALIDADEPRODMANIP, FATORDILUICAO, CORCAPSULA, "
    "COMISSAO, MEQ, GRUPOF, TEMPOMANIP, BC, UNID_VENDA, CUSTOFIXO, USAR_FORMPRECO, GRUPOS, TIPORECEITA, "
    "REGMSMEDICAM, EXCIPIENTE2, EXCIPIENTE3, EXCIPIENTE4, EXCIPIENTE5, CLASSE, DESCONTO, CONDARMAZENA, ALIQIPI, "
    "ALIQISS, BASEICMS, SUBSTRIB, LUCROST, ICMSECF, CST, NOMECIENTIFICO, GRUPOPRECO from COMPONEN where GRUPO = "
    "'SUP' order by COMPONENTE");

inline const QString kComandoCompNome =
    QStringLiteral("select CODIGO, COMPONENTE, GRUPO, UNID from COMPONEN where GRUPO = 'SUP' order by COMPONENTE");

inline const QString kComandoEstLote = QStringLiteral(
    "select DESCRICAO, LOTE, FORNECEDOR, CODIGO, SALDOPREVISTO, SALDOCORRENTE, UNIDADE, CODIGOEAN, FABRICANTE, "
    "VALIDADE, SITUACAO, DENSIDADE, FATORCORRECAO, LABORATORIO, CONTROLADA from ESTLOTE");

inline const QString kComandoUnidades = QStringLiteral("select UNIDADE from UNIDADES order by UNIDADE");

inline const QString kComandoUsuarios = QStringLiteral(
    "select USUARIO, CODIGO, SENHA, ACESSO, ARQUIVO, LOGADO, ESTACAO, CONSIST_INICIAL, DEFVIDEOZUD from USUARIOS "
    "order by USUARIO");

inline const QString kComandoEstacoes = QStringLiteral(
    "select ESTACAO, DATBASNAM, TIPO, ATCAIXA, ESVAZIAR, EMUSO, CAMINHOREQUISICAO, CAMINHOOM, CAMINHOECF, "
    "CAMINHOSEQUENCIAL1, CAMINHO2, ROTULO1, ROTULO2, ROTULO3, ROTULO4, ROTULO5, ROTULO6, USUARIO, CNPJ from ESTACOES "
    "order by ESTACAO");

inline const QString kComandoTutorial = QStringLiteral("select ASSUNTO, PAGINA, TEXTO from TUTORIAL");

// The product statement restricted to one product of any group, for a start with a product code.
QString ComandoProdutoUnico(const QString& codigo);
