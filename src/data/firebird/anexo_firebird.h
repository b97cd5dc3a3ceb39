// A thin RAII layer over Firebird's object interface: attachment, transaction and statement.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "cliente_firebird.h"
#include "valor_campo.h"
#include "vigia_do_servidor.h"

struct ParametrosAnexo {
  QString usuario;
  QString senha;
  QString papel;
  QString conjuntoCaracteres;  // empty: the server's NONE
  int dialeto = 3;
  bool motorLocal = false;  // the file is opened by the embedded engine, never through a server
  // The database is created rather than opened, with this default character set (the site tool
  // makes a new site's database this way, through the server that will serve it).
  bool criar = false;
  QString conjuntoDaBase;
};

class AnexoFirebird {
 public:
  // `vigia`, when given, watches every call that waits on the server.
  AnexoFirebird(ClienteFirebird& cliente, const QString& banco, const ParametrosAnexo& parametros,
                VigiaDoServidor* vigia = nullptr);
  ~AnexoFirebird();
  AnexoFirebird(const AnexoFirebird&) = delete;
  AnexoFirebird& operator=(const AnexoFirebird&) = delete;

  Firebird::IAttachment* get() const { return anexo_; }
  ClienteFirebird& cliente() const { return cliente_; }
  int dialeto() const { return dialeto_; }

  // A failure of an operation on this attachment, as EDatabaseError; EConexaoPerdida when it says
  // the connection is gone, which marks the attachment lost.
  [[noreturn]] void Falhar(const Firebird::FbException& falha);
  bool Perdido() const { return perdido_; }

  // A call on this attachment that waits on the server, for the time of the returned scope.
  EsperaNoServidor Espera() { return EsperaNoServidor(vigia_, cliente_.master(), anexo_); }

 private:
  ClienteFirebird& cliente_;
  Firebird::IAttachment* anexo_ = nullptr;
  int dialeto_;
  VigiaDoServidor* vigia_;
  bool perdido_ = false;
};

// Read committed, record version, waiting on locks; rolled back unless confirmed.
class TransacaoFirebird {
 public:
  explicit TransacaoFirebird(AnexoFirebird& anexo, bool esperarBloqueios = true);
  ~TransacaoFirebird();
  TransacaoFirebird(const TransacaoFirebird&) = delete;
  TransacaoFirebird& operator=(const TransacaoFirebird&) = delete;

  void Confirmar();
  Firebird::ITransaction* get() const { return transacao_; }

 private:
  AnexoFirebird& anexo_;
  Firebird::ITransaction* transacao_ = nullptr;
};

struct ColunaFirebird {
  QString nome;     // the column's alias as the statement names it
  QString tabela;   // the table it comes from, when it comes from one
  unsigned tipo;    // SQL_* type without the null flag
  int escala;       // digits after the point, as a positive count
  unsigned comprimento;
  unsigned conjunto;
  bool anulavel;
};

class ComandoFirebird {
 public:
  ComandoFirebird(AnexoFirebird& anexo, TransacaoFirebird& transacao, const QString& sql);
  ~ComandoFirebird();
  ComandoFirebird(const ComandoFirebird&) = delete;
  ComandoFirebird& operator=(const ComandoFirebird&) = delete;

  int QuantidadeParametros() const { return static_cast<int>(parametros_.size()); }
  void DefinirParametro(int indice, const ValorCampo& valor);

  // Runs a statement without a result set and returns the number of rows it changed.
  unsigned Executar();

  // Runs a select; Proximo() moves to the next row and is false after the last.
  void Abrir();
  bool Proximo();
  const std::vector<ValorCampo>& Linha() const { return linha_; }

  // The next row without decoding it, for readers that take the values straight from the message.
  bool ProximoBruto();
  bool Nulo(unsigned coluna) const;
  const unsigned char* Dado(unsigned coluna) const { return bufferSaida_.data() + deslocamentos_[coluna]; }
  // The whole output message of the current row, as the server sent it.
  const std::vector<unsigned char>& MensagemDaLinha() const { return bufferSaida_; }
  // The whole content of a large-object column of the current row.
  QByteArray LerObjeto(unsigned coluna);
  const std::vector<ColunaFirebird>& Colunas() const { return colunas_; }
  void Fechar();

 private:
  struct Mensagem;
  std::vector<unsigned char> MontarEntrada(Firebird::IMessageMetadata*& metadados);
  void LerLinha();
  ValorCampo LerValor(unsigned indice);

  AnexoFirebird& anexo_;
  TransacaoFirebird& transacao_;
  Firebird::IStatement* comando_ = nullptr;
  Firebird::IResultSet* cursor_ = nullptr;
  Firebird::IMessageMetadata* saida_ = nullptr;
  std::vector<unsigned char> bufferSaida_;
  std::vector<ColunaFirebird> colunas_;
  std::vector<unsigned> deslocamentos_;  // where each column's value and null flag lie in a row
  std::vector<unsigned> deslocamentosNulo_;
  std::vector<ValorCampo> parametros_;
  std::vector<ValorCampo> linha_;
};
