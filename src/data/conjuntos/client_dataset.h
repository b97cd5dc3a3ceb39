// The client dataset: an in-memory cache of a provider's rows with a cursor, the states browse,
// insert and edit, typed fields, a change log, and the events the record rules hang on.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "campo.h"
#include "provider.h"

class EDatabaseError;

enum class EstadoDataSet { Inativo, Navegacao, Edicao, Insercao };

// What the post-error event asks for: raise the failure, abort silently, or try the write again.
enum class AcaoErro { Falhar, Abortar, Repetir };

// Whether the current record differs from the server's row: a change or an insert not yet applied.
enum class StatusAtualizacao { Inalterado, Modificado, Inserido };

// A logged change the server refused: the row's key and the server's reason.
struct LinhaRecusada {
  QString registro;
  QString motivo;
};

class TClientDataSet : public QObject {
  Q_OBJECT
 public:
  using Evento = std::function<void(TClientDataSet&)>;

  TClientDataSet(const QString& nome, TDataSetProvider& provider);
  ~TClientDataSet() override;

  TDataSetProvider* ProviderName;

  Evento BeforeInsert, AfterInsert, BeforeEdit, BeforePost, AfterPost, AfterCancel, BeforeDelete, AfterDelete,
      AfterScroll;
  std::function<void(TClientDataSet&, const std::exception&, AcaoErro&)> OnPostError;
  // Called once per application of changes that the server refused rows of; the refused changes
  // stay in the log. Every dataset starts with a line on standard error; its data module tells the
  // user through what the screen lends it.
  std::function<void(TClientDataSet&, const std::vector<LinhaRecusada>&)> AoRecusarLinhas;
  // Asked when the server refuses a logged insert: it may correct the row's values and return true
  // to have the insert tried again within the same application of changes.
  std::function<bool(TClientDataSet&, const EDatabaseError&, std::vector<ValorCampo>&)> AoRecusarInclusao;

  // Key, required, display format and edit mask of a field, applied whenever the dataset opens.
  void DefinirCampo(const QString& nome, bool chave, bool obrigatorio = false, const QString& formato = {},
                    const QString& mascara = {});

  void Open();
  void Close();
  bool Active() const { return estado_ != EstadoDataSet::Inativo; }
  EstadoDataSet State() const { return estado_; }

  void First();
  void Next();
  void Prior();
  void Last();
  // Moves to the first record whose field equals the value exactly; false (and no move) when none.
  bool Locate(const QString& campo, const ValorCampo& valor);
  // The record whose ordering column equals the text exactly, or the first one after it in the
  // dataset's order.
  bool FindKey(const QString& texto);
  void FindNearest(const QString& texto);

  // A new record at the end, or (Insert) before the current one.
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();
  // Reads the rows again; the current record stays the same record, found by its key, while it
  // exists, and the ordinal position is kept otherwise.
  void Refresh();
  // Refresh as a user means it: the pending edit or insert is ended, the changes the log still holds
  // are sent to the server, and only then are the rows read again.
  void GravarPendentesEReler();
  // Sends the logged changes to the server in one transaction; stops after more than `maxErros`
  // refused rows (-1: no limit). Returns the number of refused rows. A lost connection sends
  // nothing and raises EConexaoPerdida; every change stays logged.
  int ApplyUpdates(int maxErros);
  // The change log as bytes, in the order the changes were made, for keeping it outside the program;
  // RetomarAlteracoes puts such a log back into the open dataset (raising EDatabaseError when the
  // bytes are not a log of this dataset's fields).
  QByteArray AlteracoesPendentes() const;
  void RetomarAlteracoes(const QByteArray& registro);
  // The logged changes, each named by its kind and key, in one sentence for a message.
  QString AlteracoesNomeadas() const;

  int RecordCount() const;
  int RecNo() const { return cursor_ + 1; }
  // Moves the cursor to the record with that 1-based number, as a grid does.
  void SetRecNo(int numero);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  bool IsEmpty() const { return RecordCount() == 0; }
  int ChangeCount() const;
  bool Modified() const { return modificado_; }
  StatusAtualizacao UpdateStatus() const;

  TCampo& FieldByName(const QString& nome);
  TCampo* FindField(const QString& nome);
  const std::vector<std::unique_ptr<TCampo>>& Fields() const { return campos_; }
  const std::vector<DefinicaoCampo>& Definicoes() const { return definicoes_; }

  // A field of the current record as last read from the server, before the changes not yet applied.
  ValorCampo ValorLido(const QString& nome) const;

  // A field of any cached record (0-based), without moving the cursor: for grids.
  ValorCampo ValorNaLinha(int linha, int campo) const;

  bool Filtered = false;

  // Used by the fields.
  const ValorCampo& ValorAtual(int indice) const;
  void DefinirValorAtual(int indice, const ValorCampo& valor);

 signals:
  void EstadoMudou();
  // The current record is another one, or was re-read, posted or had its changes discarded.
  void RegistroMudou();
  // One field of the current record was written.
  void CampoMudou(int indice);
  // A post begins: bound controls write what was typed into the fields.
  void AtualizandoRegistro();

 private:
  enum class Situacao : unsigned char { Inalterado, Modificado, Inserido };
  struct Linha {
    QByteArray atual;
    std::unique_ptr<QByteArray> original;  // the row as last read, kept only while it is modified
    VersaoDaLinha versao;                  // of the row on the server, as last read
    std::uint32_t ordemAlteracao = 0;
    Situacao situacao = Situacao::Inalterado;
    // The row as sent in a commit whose answer was lost: the server may hold it already.
    std::unique_ptr<QByteArray> enviada;
    const QByteArray& Original() const { return original ? *original : atual; }
  };
  struct Exclusao {
    QByteArray original;
    std::uint32_t ordemAlteracao;
    bool incerta = false;
  };

  void ExigirAtivo() const;
  void EncerrarPendente();  // a pending edit or insert is posted when changed, cancelled otherwise
  void Carregar(ResultadoLeitura leitura);
  // Re-reads only the rows whose server version changed; false when a whole reading is needed.
  bool ReleituraIncremental();
  // True when the table's change counter shows nothing written since the rows were last compared;
  // otherwise gives the counter and the newest writing transaction it names (-1 when unknown).
  bool NadaEscritoPeloContador(std::int64_t& contador, std::int64_t& ultimaTransacao);
  // Both leave the cache untouched and give the limit the next comparison starts from.
  bool MudancasPelaContagem(std::vector<Linha>& mantidas, std::vector<std::uint64_t>& faltando, std::int64_t& limite);
  void MudancasPelaLista(std::vector<Linha>& mantidas, std::vector<std::uint64_t>& faltando, std::int64_t& limite);
  void CarregarRegistroAtual();
  void MoverPara(int linha);
  void Disparar(const Evento& evento);
  void MudarEstado(EstadoDataSet estado);
  void GravarNoCache();
  QString DescreverRegistro(const QByteArray& compacto) const;
  // The values of the key fields in a packed row; empty when the dataset has no key fields.
  std::vector<ValorCampo> ChaveDe(const QByteArray& compacto) const;
  int LinhaComChave(const std::vector<ValorCampo>& chave, int perto) const;
  int LinhaIgual(int indice, const ValorCampo& procurado) const;
  int LinhaNaOrdem(int indice, const ValorCampo& procurado) const;
  void Inserir(bool noFim);
  void Incluir(AnexoFirebird& anexo, TransacaoFirebird& transacao, Linha& linha, bool corrente);
  int IndiceDoCampo(const QString& nome) const;
  // Whether the server already holds a change sent in a commit whose answer was lost: an insert
  // whose row is there with the values sent, an update whose row holds the new values, a delete
  // whose row is gone. False when the rows cannot be told apart by a key.
  bool JaNoServidor(AnexoFirebird& anexo, TransacaoFirebird& transacao, const QByteArray* original,
                    const QByteArray* atual) const;

  QString nome_;
  TDataSetProvider& provider_;
  std::vector<DefinicaoCampo> definicoes_;
  std::vector<std::unique_ptr<TCampo>> campos_;
  std::map<QString, DefinicaoCampo> extras_;  // by upper-case name
  std::vector<Linha> linhas_;
  std::vector<Exclusao> excluidas_;
  std::vector<ValorCampo> buffer_;  // the current record, decoded
  EstadoDataSet estado_ = EstadoDataSet::Inativo;
  int cursor_ = -1;
  int cursorAntesDaInsercao_ = -1;
  bool eof_ = true;
  bool bof_ = true;
  bool modificado_ = false;
  std::uint32_t proximaAlteracao_ = 1;
  QString comandoLido_;  // the statement the cached rows were read with, and its parameters
  std::vector<ValorCampo> parametrosLidos_;
  std::int64_t limiteVersoes_ = -1;  // every version the cached rows were not read at is numbered from here on
  // The table's change counter (empty when the database keeps none), whether it was looked for since
  // the rows were read, and its value when the cached rows were last found to be the server's (-1:
  // not known).
  QString contador_;
  bool contadorProcurado_ = false;
  std::int64_t contadorConferido_ = -1;
};

// Closes the dataset when the scope ends, however it ends.
class FecharAoSair {
 public:
  explicit FecharAoSair(TClientDataSet& dataset) : dataset_(dataset) {}
  ~FecharAoSair() { dataset_.Close(); }
  FecharAoSair(const FecharAoSair&) = delete;
  FecharAoSair& operator=(const FecharAoSair&) = delete;

 private:
  TClientDataSet& dataset_;
};

// The refused rows and the server's reasons, as one message.
QString TextoDasLinhasRecusadas(TClientDataSet& dataset, const std::vector<LinhaRecusada>& recusadas);
