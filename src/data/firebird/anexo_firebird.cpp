// Attachment, transaction and statement over the object interface; values travel as parameters.
#include "anexo_firebird.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "data/erro_banco.h"
#include "comum/texto_1252.h"

using namespace Firebird;

namespace {

// The size of each piece written to a blob, and of the stack buffer LerObjeto reads into.
constexpr unsigned kSegmentoBlob = 32768;
// The connect timeout handed to the server; connections through the embedded engine never get it.
constexpr int kSegundosParaConectar = 15;
constexpr int kTamanhoPaginaNovaBase = 8192;  // as the suite's own databases

// A byte array is passed as it is; every other value goes as its text in code page 1252, the
// encoding the statement text uses too.
QByteArray BytesDoParametro(const ValorCampo& valor) {
  if (const auto* bytes = std::get_if<QByteArray>(&valor)) return *bytes;
  return ParaCp1252(ValorComoTexto(valor));
}

}  // namespace

namespace {

// Opens (or creates) the database; raises EDatabaseError.
IAttachment* Abrir(ClienteFirebird& cliente, const QString& banco, const ParametrosAnexo& p) {
  // Calls made through `status` report failure as FbException, which the catch below handles.
  StatusFirebird status(cliente);
  IXpbBuilder* dpb = nullptr;
  IAttachment* anexo = nullptr;
  try {
    // The builder is disposed on both paths: after the open on success, and in the catch if it was
    // ever made.
    dpb = cliente.util()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, p.usuario.toUtf8().constData());
    dpb->insertString(&status, isc_dpb_password, p.senha.toUtf8().constData());
    if (!p.papel.isEmpty()) dpb->insertString(&status, isc_dpb_sql_role_name, p.papel.toUtf8().constData());
    if (!p.conjuntoCaracteres.isEmpty())
      dpb->insertString(&status, isc_dpb_lc_ctype, p.conjuntoCaracteres.toUtf8().constData());
    dpb->insertInt(&status, isc_dpb_sql_dialect, p.dialeto);
    // The embedded engine is chosen through the provider list in the parameter block; only a
    // server connection gets the timeout.
    if (p.motorLocal) dpb->insertString(&status, isc_dpb_config, "Providers=Engine12");
    // A server that accepts the connection and then says nothing must not hold the screen forever.
    if (!p.motorLocal) dpb->insertInt(&status, isc_dpb_connect_timeout, kSegundosParaConectar);
    const QByteArray nome = banco.toUtf8();
    // Page size and the database's default character set are set only when a new database is being
    // created.
    if (p.criar) {
      dpb->insertInt(&status, isc_dpb_page_size, kTamanhoPaginaNovaBase);
      if (!p.conjuntoDaBase.isEmpty())
        dpb->insertString(&status, isc_dpb_set_db_charset, p.conjuntoDaBase.toUtf8().constData());
      anexo = cliente.provedor()->createDatabase(&status, nome.constData(), dpb->getBufferLength(&status),
                                                 dpb->getBuffer(&status));
    } else {
      anexo = cliente.provedor()->attachDatabase(&status, nome.constData(), dpb->getBufferLength(&status),
                                                 dpb->getBuffer(&status));
    }
    // Disposed only after the create or attach call has read its buffer.
    dpb->dispose();
  } catch (const FbException& falha) {
    if (dpb) dpb->dispose();
    cliente.LancarErro(falha);
  }
  return anexo;
}

// Detach is tried first; when it fails the handle is released without the server, so closing never
// raises FbException.
void Soltar(ClienteFirebird& cliente, IAttachment* anexo) {
  StatusFirebird status(cliente);
  try {
    anexo->detach(&status);
  } catch (const FbException&) {
    anexo->release();  // the server is gone: drop the handle all the same
  }
}

// A connection being made on a thread of its own, so that its caller may stop waiting for it.
struct Abertura {
  // Guards every field below; whichever side takes it last decides who owns the attachment.
  std::mutex trava;
  std::condition_variable pronta;
  // Set by the connecting thread once its result is in place.
  bool terminou = false;
  // Set by the caller when it gives up waiting; the thread then closes any attachment it goes on
  // to make.
  bool abandonada = false;
  IAttachment* anexo = nullptr;
  std::exception_ptr falha;
};

}  // namespace

// The client library cannot cancel a connection being made: a watched one is made on a thread of
// its own, and the caller stops waiting when the user gives it up; an attachment made after that
// is closed by that thread.
AnexoFirebird::AnexoFirebird(ClienteFirebird& cliente, const QString& banco, const ParametrosAnexo& p,
                             VigiaDoServidor* vigia)
    : cliente_(cliente), dialeto_(p.dialeto), vigia_(vigia) {
  // Covers the wait on the server while no attachment exists yet.
  const EsperaNoServidor espera(vigia_, cliente.master(), nullptr);
  // Without a watcher, or for the embedded engine, the open runs on the caller's thread and blocks
  // until it ends.
  if (!vigia_ || p.motorLocal) {
    anexo_ = Abrir(cliente, banco, p);
    return;
  }
  // Shared so the state outlives both sides: the detached thread may still run after the
  // constructor has thrown.
  auto abertura = std::make_shared<Abertura>();
  // The database name and parameters are copied in, because the constructor can return before the
  // thread ends.
  std::thread([abertura, &cliente, banco, p] {
    IAttachment* anexo = nullptr;
    std::exception_ptr falha;
    try {
      anexo = Abrir(cliente, banco, p);
    } catch (...) {
      falha = std::current_exception();
    }
    // Under the lock the thread either hands its result over or, if the caller has left, closes
    // the attachment itself so that it is not left open.
    std::lock_guard<std::mutex> trava(abertura->trava);
    if (abertura->abandonada) {
      if (anexo) Soltar(cliente, anexo);
      return;
    }
    abertura->anexo = anexo;
    abertura->falha = falha;
    abertura->terminou = true;
    abertura->pronta.notify_all();
  }).detach();
  std::unique_lock<std::mutex> trava(abertura->trava);
  // Wakes every 50 ms to ask the watcher whether the user gave up; the predicate also catches a
  // notification sent before the wait began.
  while (!abertura->pronta.wait_for(trava, std::chrono::milliseconds(50), [&abertura] { return abertura->terminou; })) {
    if (!vigia_->Desistiu()) continue;
    // Set under the same lock the thread checks, so an attachment the thread makes later is closed
    // by that thread.
    abertura->abandonada = true;
    throw EConexaoPerdida(QStringLiteral("A operação foi cancelada porque o servidor de banco de dados não respondeu.\r\n"
                                         "O servidor aceitou o pedido de conexão, mas não respondeu a ele."));
  }
  // A failure of the open on the other thread is raised here, on the caller's thread, unchanged.
  if (abertura->falha) std::rethrow_exception(abertura->falha);
  anexo_ = abertura->anexo;
}

void AnexoFirebird::Falhar(const FbException& falha) {
  // Read before the conversion, so the cause reported matches the user's choice at the moment of
  // the failure.
  const bool desistiu = vigia_ && vigia_->Desistiu();
  try {
    cliente_.LancarErro(falha);
  } catch (const EDatabaseError& erro) {
    // Neither given up nor lost: the EDatabaseError made by LancarErro leaves here unchanged.
    if (!desistiu && !EhPerdaDeConexao(CodigosDaFalha(falha))) throw;
    // Only marks the state for Perdido(); the handle itself is kept until destruction.
    perdido_ = true;
    const QString motivo = desistiu ? QStringLiteral("A operação foi cancelada porque o servidor de banco de dados "
                                                     "não respondeu.\r\n") + erro.mensagem()
                                    : erro.mensagem();
    throw EConexaoPerdida(motivo, erro.codigoSql(), CodigosDaFalha(falha));
  }
}

AnexoFirebird::~AnexoFirebird() {
  // Only an attachment that was really made is detached.
  if (anexo_) Soltar(cliente_, anexo_);
}

TransacaoFirebird::TransacaoFirebird(AnexoFirebird& anexo, bool esperarBloqueios) : anexo_(anexo) {
  const auto espera = anexo.Espera();
  ClienteFirebird& cliente = anexo.cliente();
  StatusFirebird status(cliente);
  IXpbBuilder* tpb = nullptr;
  try {
    tpb = cliente.util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0);
    // Writable, read committed, reading the last committed version of a row, and waiting on locks
    // or failing at once as asked.
    tpb->insertTag(&status, isc_tpb_write);
    tpb->insertTag(&status, isc_tpb_read_committed);
    tpb->insertTag(&status, isc_tpb_rec_version);
    tpb->insertTag(&status, esperarBloqueios ? isc_tpb_wait : isc_tpb_nowait);
    transacao_ = anexo.get()->startTransaction(&status, tpb->getBufferLength(&status), tpb->getBuffer(&status));
    tpb->dispose();
  } catch (const FbException& falha) {
    if (tpb) tpb->dispose();
    // Falhar never returns, so no transaction handle is kept after a failed start.
    anexo.Falhar(falha);
  }
}

TransacaoFirebird::~TransacaoFirebird() {
  // A confirmed transaction has a null handle, so only an unconfirmed one is rolled back here.
  if (!transacao_) return;
  const auto espera = anexo_.Espera();
  StatusFirebird status(anexo_.cliente());
  try {
    transacao_->rollback(&status);
  } catch (const FbException&) {
    // When the rollback fails the handle is still released, so the destructor never raises
    // FbException.
    transacao_->release();
  }
}

void TransacaoFirebird::Confirmar() {
  const auto espera = anexo_.Espera();
  StatusFirebird status(anexo_.cliente());
  try {
    transacao_->commit(&status);
    // Cleared only after a successful commit, so after a failed commit the destructor still rolls
    // back.
    transacao_ = nullptr;
  } catch (const FbException& falha) {
    anexo_.Falhar(falha);
  }
}

ComandoFirebird::ComandoFirebird(AnexoFirebird& anexo, TransacaoFirebird& transacao, const QString& sql)
    : anexo_(anexo), transacao_(transacao) {
  const auto espera = anexo.Espera();
  ClienteFirebird& cliente = anexo.cliente();
  StatusFirebird status(cliente);
  try {
    const QByteArray texto = ParaCp1252(sql);
    // Prefetching the metadata brings the input and output descriptions with the prepare.
    comando_ = anexo.get()->prepare(&status, transacao.get(), texto.size(), texto.constData(), anexo.dialeto(),
                                    IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* entrada = comando_->getInputMetadata(&status);
    // Only the number of inputs is kept; MontarEntrada reads their types again on every run.
    parametros_.resize(entrada->getCount(&status));
    entrada->release();
    saida_ = comando_->getOutputMetadata(&status);
    const unsigned n = saida_->getCount(&status);
    for (unsigned i = 0; i < n; ++i) {
      // The low bit of the type (the null flag) is masked off, and the scale is negated:
      // NUMERIC(15,2) reports -2 and is stored as 2.
      colunas_.push_back({DeCp1252(saida_->getAlias(&status, i)), DeCp1252(saida_->getRelation(&status, i)),
                          saida_->getType(&status, i) & ~1u, -saida_->getScale(&status, i),
                          saida_->getLength(&status, i), saida_->getCharSet(&status, i),
                          saida_->isNullable(&status, i) != 0});
      // Offsets are cached so that each row is decoded without asking the metadata again.
      deslocamentos_.push_back(saida_->getOffset(&status, i));
      deslocamentosNulo_.push_back(saida_->getNullOffset(&status, i));
    }
  } catch (const FbException& falha) {
    anexo_.Falhar(falha);
  }
}

ComandoFirebird::~ComandoFirebird() {
  const auto espera = anexo_.Espera();
  StatusFirebird status(anexo_.cliente());
  try {
    // Errors of the close are swallowed, so that the statement and its metadata are still freed.
    Fechar();
  } catch (...) {
  }
  if (saida_) saida_->release();
  if (comando_) {
    try {
      comando_->free(&status);
    } catch (const FbException&) {
      // As with the other handles, a failed free still releases the handle.
      comando_->release();
    }
  }
}

void ComandoFirebird::DefinirParametro(int indice, const ValorCampo& valor) {
  // The index counts from zero and the message from one: index 3 is reported as "Parâmetro 4".
  if (indice < 0 || indice >= QuantidadeParametros())
    throw EDatabaseError(QStringLiteral("Parâmetro %1 inexistente no comando").arg(indice + 1));
  parametros_[indice] = valor;
}

// Every parameter travels as text (the server converts it exactly to the column's type), except
// large objects, which are written as blobs.
std::vector<unsigned char> ComandoFirebird::MontarEntrada(IMessageMetadata*& metadados) {
  // Null metadata and an empty buffer mean the statement takes no parameters, and the server is
  // given null for both.
  metadados = nullptr;
  if (parametros_.empty()) return {};
  ClienteFirebird& cliente = anexo_.cliente();
  StatusFirebird status(cliente);
  IMessageMetadata* original = comando_->getInputMetadata(&status);
  IMetadataBuilder* construtor = original->getBuilder(&status);
  std::vector<QByteArray> bytes(parametros_.size());
  std::vector<bool> ehBlob(parametros_.size());
  for (unsigned i = 0; i < parametros_.size(); ++i) {
    const unsigned tipo = original->getType(&status, i) & ~1u;
    ehBlob[i] = tipo == SQL_BLOB;
    bytes[i] = BytesDoParametro(parametros_[i]);
    if (ehBlob[i]) continue;
    const bool texto = tipo == SQL_TEXT || tipo == SQL_VARYING;
    // Each non-blob parameter becomes a nullable VARCHAR (the +1 is the null flag) with scale 0;
    // text columns keep their character set, all others get 0.
    construtor->setType(&status, i, SQL_VARYING + 1);
    construtor->setScale(&status, i, 0);
    construtor->setCharSet(&status, i, texto ? original->getCharSet(&status, i) : 0);
    // At least one byte, so even an empty string has a slot.
    construtor->setLength(&status, i, std::max<unsigned>(1, bytes[i].size()));
  }
  metadados = construtor->getMetadata(&status);
  construtor->release();
  original->release();

  // Sized from the rebuilt metadata, because each VARCHAR's length follows this run's values.
  std::vector<unsigned char> buffer(metadados->getMessageLength(&status));
  for (unsigned i = 0; i < parametros_.size(); ++i) {
    unsigned char* dado = buffer.data() + metadados->getOffset(&status, i);
    auto* nulo = reinterpret_cast<short*>(buffer.data() + metadados->getNullOffset(&status, i));
    *nulo = EhNulo(parametros_[i]) ? -1 : 0;
    if (*nulo) continue;
    // A blob is written in pieces of kSegmentoBlob bytes to a new blob, and its id goes into the
    // message: 70000 bytes go as 32768, 32768 and 4464.
    if (ehBlob[i]) {
      ISC_QUAD id{};
      IBlob* blob = anexo_.get()->createBlob(&status, transacao_.get(), &id, 0, nullptr);
      for (qsizetype feito = 0; feito < bytes[i].size(); feito += kSegmentoBlob) {
        const unsigned parte = std::min<qsizetype>(kSegmentoBlob, bytes[i].size() - feito);
        blob->putSegment(&status, parte, bytes[i].constData() + feito);
      }
      blob->close(&status);
      std::memcpy(dado, &id, sizeof id);
      continue;
    }
    // VARCHAR layout: a two-byte length, then the bytes.
    const auto tamanho = static_cast<unsigned short>(bytes[i].size());
    std::memcpy(dado, &tamanho, sizeof tamanho);
    std::memcpy(dado + sizeof tamanho, bytes[i].constData(), tamanho);
  }
  return buffer;
}

unsigned ComandoFirebird::Executar() {
  const auto espera = anexo_.Espera();
  ClienteFirebird& cliente = anexo_.cliente();
  StatusFirebird status(cliente);
  IMessageMetadata* metadados = nullptr;
  try {
    std::vector<unsigned char> entrada = MontarEntrada(metadados);
    comando_->execute(&status, transacao_.get(), metadados, entrada.empty() ? nullptr : entrada.data(),
                      nullptr, nullptr);
    // The metadata built for this run is released on both paths.
    if (metadados) metadados->release();
    return static_cast<unsigned>(comando_->getAffectedRecords(&status));
  } catch (const FbException& falha) {
    if (metadados) metadados->release();
    anexo_.Falhar(falha);
  }
}

void ComandoFirebird::Abrir() {
  const auto espera = anexo_.Espera();
  // Any earlier cursor is closed first, so reopening starts from the first row.
  Fechar();
  ClienteFirebird& cliente = anexo_.cliente();
  StatusFirebird status(cliente);
  IMessageMetadata* metadados = nullptr;
  try {
    std::vector<unsigned char> entrada = MontarEntrada(metadados);
    cursor_ = comando_->openCursor(&status, transacao_.get(), metadados,
                                   entrada.empty() ? nullptr : entrada.data(), saida_, 0);
    if (metadados) metadados->release();
    // Sized to the output message and zeroed; each fetch writes its row here.
    bufferSaida_.assign(saida_->getMessageLength(&status), 0);
  } catch (const FbException& falha) {
    if (metadados) metadados->release();
    anexo_.Falhar(falha);
  }
}

bool ComandoFirebird::Proximo() {
  // Proximo also decodes the row into linha_, while ProximoBruto leaves it raw in the buffer.
  if (!ProximoBruto()) return false;
  LerLinha();
  return true;
}

bool ComandoFirebird::Nulo(unsigned coluna) const {
  // Valid only after a fetch has returned true; it reads the current row's null flag.
  return *reinterpret_cast<const short*>(bufferSaida_.data() + deslocamentosNulo_[coluna]) != 0;
}

bool ComandoFirebird::ProximoBruto() {
  const auto espera = anexo_.Espera();
  // Without an open cursor it answers "no row" rather than failing.
  if (!cursor_) return false;
  ClienteFirebird& cliente = anexo_.cliente();
  StatusFirebird status(cliente);
  try {
    // Any result other than RESULT_OK, such as the end of the data, ends the loop.
    return cursor_->fetchNext(&status, bufferSaida_.data()) == IStatus::RESULT_OK;
  } catch (const FbException& falha) {
    anexo_.Falhar(falha);
  }
}

void ComandoFirebird::Fechar() {
  if (!cursor_) return;
  const auto espera = anexo_.Espera();
  IResultSet* cursor = cursor_;
  // Cleared before the close, so a failed close is never tried a second time by the destructor.
  cursor_ = nullptr;
  StatusFirebird status(anexo_.cliente());
  try {
    cursor->close(&status);
  } catch (const FbException& falha) {
    cursor->release();
    anexo_.Falhar(falha);
  }
}

void ComandoFirebird::LerLinha() {
  linha_.resize(colunas_.size());
  for (unsigned i = 0; i < colunas_.size(); ++i) linha_[i] = LerValor(i);
}

ValorCampo ComandoFirebird::LerValor(unsigned i) {
  const unsigned char* base = bufferSaida_.data();
  // A set null flag gives the empty value, whatever the column's type.
  if (*reinterpret_cast<const short*>(base + deslocamentosNulo_[i])) return std::monostate{};
  const unsigned char* dado = base + deslocamentos_[i];
  const ColunaFirebird& coluna = colunas_[i];
  auto inteiro = [&](std::int64_t v) -> ValorCampo {
    // With a scale the integer is an exact decimal: a stored 12345 with escala 2 is 123.45.
    if (coluna.escala > 0) return DecimalExato(v, coluna.escala);
    return v;
  };
  // Copying with memcpy avoids reading a misaligned value straight from the buffer.
  auto ler = [dado](auto exemplo) {
    decltype(exemplo) v;
    std::memcpy(&v, dado, sizeof v);
    return v;
  };
  switch (coluna.tipo) {
    case SQL_TEXT:
      // CHAR takes its full declared length, padding included.
      return DeCp1252(QByteArray(reinterpret_cast<const char*>(dado), coluna.comprimento));
    case SQL_VARYING: {
      const auto tamanho = ler(static_cast<unsigned short>(0));
      // VARCHAR starts with a two-byte length; the text follows it.
      return DeCp1252(QByteArray(reinterpret_cast<const char*>(dado) + 2, tamanho));
    }
    case SQL_SHORT: return inteiro(ler(std::int16_t{}));
    case SQL_LONG: return inteiro(ler(std::int32_t{}));
    case SQL_INT64: return inteiro(ler(std::int64_t{}));
    case SQL_FLOAT: return static_cast<double>(ler(float{}));
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ler(double{});
    case SQL_BOOLEAN: return ler(static_cast<unsigned char>(0)) != 0;
    case SQL_TYPE_DATE: {
      unsigned ano, mes, dia;
      anexo_.cliente().util()->decodeDate(ler(ISC_DATE{}), &ano, &mes, &dia);
      return QDate(static_cast<int>(ano), static_cast<int>(mes), static_cast<int>(dia));
    }
    case SQL_TYPE_TIME: {
      unsigned h, m, s, fracao;
      anexo_.cliente().util()->decodeTime(ler(ISC_TIME{}), &h, &m, &s, &fracao);
      // The fraction is in tenths of a millisecond, so it is divided by 10: 12345 gives 1234 ms.
      return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(fracao / 10));
    }
    case SQL_TIMESTAMP: {
      const auto marca = ler(ISC_TIMESTAMP{});
      unsigned ano, mes, dia, h, m, s, fracao;
      anexo_.cliente().util()->decodeDate(marca.timestamp_date, &ano, &mes, &dia);
      anexo_.cliente().util()->decodeTime(marca.timestamp_time, &h, &m, &s, &fracao);
      // The timestamp is read as UTC, without any time-zone conversion.
      return QDateTime(QDate(static_cast<int>(ano), static_cast<int>(mes), static_cast<int>(dia)),
                       QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(fracao / 10)), Qt::UTC);
    }
    case SQL_BLOB: return LerObjeto(i);
    default:
      // Any other type is refused, with its code and the column's name in the message.
      throw EDatabaseError(QStringLiteral("Tipo de coluna %1 não suportado (%2)").arg(coluna.tipo).arg(coluna.nome));
  }
}

QByteArray ComandoFirebird::LerObjeto(unsigned coluna) {
  const auto espera = anexo_.Espera();
  ClienteFirebird& cliente = anexo_.cliente();
  StatusFirebird status(cliente);
  ISC_QUAD id;
  // The column holds only the blob's id; the content is read through it.
  std::memcpy(&id, Dado(coluna), sizeof id);
  QByteArray conteudo;
  try {
    IBlob* blob = anexo_.get()->openBlob(&status, transacao_.get(), &id, 0, nullptr);
    char parte[kSegmentoBlob];
    unsigned lidos = 0;
    for (;;) {
      const int r = blob->getSegment(&status, sizeof parte, parte, &lidos);
      // RESULT_SEGMENT means the piece filled the buffer and more follows; both results are kept,
      // and anything else ends the read.
      if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT) break;
      conteudo.append(parte, lidos);
    }
    blob->close(&status);
  } catch (const FbException& falha) {
    anexo_.Falhar(falha);
  }
  return conteudo;
}
