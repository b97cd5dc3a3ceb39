// The client dataset's operations, with the event order the record rules rely on.
#include "client_dataset.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>
#include <unordered_map>

#include "data/conexao_sql.h"
#include "data/erro_banco.h"
#include "registro_compacto.h"
#include "comum/erros.h"
#include "comum/mensagens.h"
#include "comum/texto_1252.h"

TClientDataSet::TClientDataSet(const QString& nome, TDataSetProvider& provider)
    : ProviderName(&provider), AoRecusarLinhas([](TClientDataSet& ds, const std::vector<LinhaRecusada>& recusadas) {
        RegistrarNoErroPadrao(TextoDasLinhasRecusadas(ds, recusadas));
      }), nome_(nome), provider_(provider) {
  setObjectName(nome);
}

TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::DefinirCampo(const QString& nome, bool chave, bool obrigatorio, const QString& formato,
                                  const QString& mascara) {
  DefinicaoCampo def;
  def.nome = nome.toUpper();
  def.chave = chave;
  def.obrigatorio = obrigatorio;
  def.formatoExibicao = formato;
  def.mascaraEdicao = mascara;
  extras_[def.nome] = def;
}

void TClientDataSet::Disparar(const Evento& evento) {
  if (evento) evento(*this);
}

void TClientDataSet::MudarEstado(EstadoDataSet estado) {
  if (estado_ == estado) return;
  estado_ = estado;
  emit EstadoMudou();
}

void TClientDataSet::ExigirAtivo() const {
  if (estado_ == EstadoDataSet::Inativo)
    throw EDatabaseError(QStringLiteral("O conjunto de dados %1 está fechado").arg(nome_));
}

int TClientDataSet::IndiceDoCampo(const QString& nome) const {
  for (size_t i = 0; i < definicoes_.size(); ++i)
    if (definicoes_[i].nome.compare(nome, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

TCampo* TClientDataSet::FindField(const QString& nome) {
  const int i = IndiceDoCampo(nome);
  return i < 0 ? nullptr : campos_[i].get();
}

TCampo& TClientDataSet::FieldByName(const QString& nome) {
  TCampo* campo = FindField(nome);
  if (!campo) throw EDatabaseError(QStringLiteral("%1: campo '%2' não encontrado").arg(nome_, nome));
  return *campo;
}

void TClientDataSet::Carregar(ResultadoLeitura leitura) {
  for (DefinicaoCampo& def : leitura.campos) {
    auto extra = extras_.find(def.nome.toUpper());
    if (extra == extras_.end()) continue;
    def.chave = extra->second.chave;
    def.obrigatorio = extra->second.obrigatorio;
    def.formatoExibicao = extra->second.formatoExibicao;
    def.mascaraEdicao = extra->second.mascaraEdicao;
  }
  bool mesmosCampos = leitura.campos.size() == definicoes_.size();
  for (size_t i = 0; mesmosCampos && i < definicoes_.size(); ++i)
    mesmosCampos = definicoes_[i].nome == leitura.campos[i].nome && definicoes_[i].tipo == leitura.campos[i].tipo;
  definicoes_ = std::move(leitura.campos);
  if (mesmosCampos) {
    for (size_t i = 0; i < campos_.size(); ++i) campos_[i]->Definicao() = definicoes_[i];
  } else {
    campos_.clear();
    for (size_t i = 0; i < definicoes_.size(); ++i)
      campos_.push_back(std::make_unique<TCampo>(*this, static_cast<int>(i), definicoes_[i]));
  }
  linhas_.clear();
  linhas_.reserve(leitura.linhas.size());
  for (size_t i = 0; i < leitura.linhas.size(); ++i) {
    const VersaoDaLinha versao = i < leitura.versoes.size() ? leitura.versoes[i] : VersaoDaLinha{};
    linhas_.push_back(Linha{std::move(leitura.linhas[i]), nullptr, versao});
  }
  excluidas_.clear();
  comandoLido_ = provider_.DataSet->CommandText;
  parametrosLidos_ = provider_.DataSet->Params;
  limiteVersoes_ = leitura.limiteVersoes;
  contadorProcurado_ = false;
  contadorConferido_ = -1;
}

// The rows written since the cache was read, learnt without listing every row: the server counts
// the rows and lists the keys and versions of those written from the limit on. Cached rows among
// them at another version, and rows cached without a server key (added here since), are read
// again. False when the count shows that rows went away (deleted, or out of the statement's
// condition): which ones only a listing of every row tells.
bool TClientDataSet::MudancasPelaContagem(std::vector<Linha>& mantidas, std::vector<std::uint64_t>& faltando,
                                          std::int64_t& limite) {
  const MudancasDesde mudancas = provider_.DataSet->LerMudancas(limiteVersoes_);
  if (!mudancas.lidas) return false;
  std::unordered_map<std::uint64_t, std::int64_t> escritas;
  for (const VersaoDaLinha& v : mudancas.escritas) escritas.emplace(v.chave, v.versao);
  std::int64_t conhecidas = 0, escritasConhecidas = 0;
  for (const Linha& l : linhas_) {
    if (l.versao.chave == 0) continue;
    ++conhecidas;
    escritasConhecidas += escritas.count(l.versao.chave);
  }
  const auto novas = static_cast<std::int64_t>(escritas.size()) - escritasConhecidas;
  if (mudancas.total != conhecidas + novas) return false;
  mantidas.reserve(linhas_.size());
  for (const Linha& l : linhas_) {
    if (l.versao.chave == 0) continue;
    if (auto v = escritas.find(l.versao.chave); v != escritas.end()) {
      if (v->second != l.versao.versao) continue;
      escritas.erase(v);  // what is left is new or changed
    }
    mantidas.push_back(Linha{l.atual, nullptr, l.versao});  // a refresh runs with no change pending
  }
  for (const auto& par : escritas) faltando.push_back(par.first);
  limite = mudancas.limiteVersoes;
  return true;
}

// The keys and versions of every row the statement selects: rows no longer listed leave the cache.
void TClientDataSet::MudancasPelaLista(std::vector<Linha>& mantidas, std::vector<std::uint64_t>& faltando,
                                       std::int64_t& limite) {
  std::unordered_map<std::uint64_t, std::int64_t> servidor;
  for (const VersaoDaLinha& v : provider_.DataSet->LerVersoes(&limite)) servidor.emplace(v.chave, v.versao);
  mantidas.reserve(servidor.size());
  for (const Linha& l : linhas_) {
    auto v = servidor.find(l.versao.chave);
    if (v == servidor.end() || v->second != l.versao.versao) continue;
    mantidas.push_back(Linha{l.atual, nullptr, l.versao});  // a refresh runs with no change pending
    servidor.erase(v);  // what is left is new or changed
  }
  for (const auto& par : servidor) faltando.push_back(par.first);
}

// The table's change counter, where the database keeps one, tells in one short question that nothing
// was written since the cached rows were found to be the server's; on a database without it, and
// whenever it moved, the changes are learnt from the rows' versions.
bool TClientDataSet::NadaEscritoPeloContador(std::int64_t& contador, std::int64_t& ultimaTransacao) {
  const TSQLDataSet& sql = *provider_.DataSet;
  if (!contadorProcurado_) {
    contador_ = sql.ProcurarContador();
    contadorProcurado_ = true;
  }
  if (contador_.isEmpty()) return false;
  try {
    contador = sql.LerSequencia(contador_);
    if (contador >= 0 && contador == contadorConferido_) return true;
    // Read after the counter: a transaction raises this before it moves the counter.
    ultimaTransacao = sql.LerSequencia(contador_ + QStringLiteral("_TRANSACAO"));
  } catch (const EConexaoPerdida&) {
    throw;
  } catch (const EDatabaseError&) {
    contador_.clear();  // taken away since it was found: the versions serve alone
    contador = ultimaTransacao = -1;
  }
  return false;
}

// Another program's changes are seen through the versions, and only the rows not cached at their
// version are read and put in their place in the dataset's order. Datasets without one ordering
// column are small and read whole.
bool TClientDataSet::ReleituraIncremental() {
  const TSQLDataSet& sql = *provider_.DataSet;
  const int ordem = IndiceDoCampo(sql.ColunaDeOrdem());
  if (ordem < 0 || !sql.OrdemDeUmaColuna() || comandoLido_ != sql.CommandText || parametrosLidos_ != sql.Params ||
      !sql.Versionavel())
    return false;
  std::int64_t contador = -1, ultimaTransacao = -1;
  if (NadaEscritoPeloContador(contador, ultimaTransacao)) return true;
  // The cached rows and what is known of them change only once every reading succeeded: a
  // connection lost halfway leaves the cache as it was, to be compared again at the next refresh.
  std::vector<Linha> mantidas;
  std::vector<std::uint64_t> faltando;
  std::int64_t limite = limiteVersoes_;
  // Counting gives up before it keeps any row: the listing starts from nothing.
  if (limiteVersoes_ < 0 || !MudancasPelaContagem(mantidas, faltando, limite))
    MudancasPelaLista(mantidas, faltando, limite);
  // Past a share of the rows, one whole reading costs less than a reading per row.
  if (faltando.size() > std::max<size_t>(64, mantidas.size() / 8)) return false;

  // The dataset's order: the ordering column's bytes, nulls after every value, as a whole reading gives.
  auto antes = [&](const Linha& a, const Linha& b) {
    const bool nuloA = EhNulo(ValorDoRegistro(definicoes_, a.atual, ordem));
    const bool nuloB = EhNulo(ValorDoRegistro(definicoes_, b.atual, ordem));
    if (nuloA || nuloB) return !nuloA && nuloB;
    return CompararComoServidor(BytesDoTexto(definicoes_, a.atual, ordem), BytesDoTexto(definicoes_, b.atual, ordem)) < 0;
  };
  for (auto& [versao, compacto] : sql.LerPorChave(faltando, definicoes_)) {
    Linha nova{compacto, nullptr, versao};
    mantidas.insert(std::upper_bound(mantidas.begin(), mantidas.end(), nova, antes), std::move(nova));
  }
  linhas_ = std::move(mantidas);
  limiteVersoes_ = limite;
  // The comparison began after every transaction that moved the counter had ended only when the
  // oldest one active then is newer than all of them; a change still uncommitted then is not in
  // the rows and would not move the counter again, so the counter is not taken as the rows' before.
  contadorConferido_ = ultimaTransacao >= 0 && limiteVersoes_ > ultimaTransacao ? contador : -1;
  return true;
}

void TClientDataSet::CarregarRegistroAtual() {
  if (cursor_ >= 0 && cursor_ < static_cast<int>(linhas_.size()))
    buffer_ = ExpandirRegistro(definicoes_, linhas_[cursor_].atual);
  else
    buffer_.assign(definicoes_.size(), std::monostate{});
}

void TClientDataSet::Open() {
  if (Active()) return;
  Carregar(provider_.Ler());
  cursor_ = linhas_.empty() ? -1 : 0;
  bof_ = true;
  eof_ = linhas_.empty();
  modificado_ = false;
  CarregarRegistroAtual();
  MudarEstado(EstadoDataSet::Navegacao);
  emit RegistroMudou();
  if (!linhas_.empty()) Disparar(AfterScroll);
}

void TClientDataSet::Close() {
  std::vector<Linha>().swap(linhas_);  // a closed dataset holds no rows
  excluidas_.clear();
  cursor_ = -1;
  eof_ = bof_ = true;
  modificado_ = false;
  buffer_.assign(definicoes_.size(), std::monostate{});
  MudarEstado(EstadoDataSet::Inativo);
  emit RegistroMudou();
}

void TClientDataSet::EncerrarPendente() {
  if (estado_ != EstadoDataSet::Edicao && estado_ != EstadoDataSet::Insercao) return;
  emit AtualizandoRegistro();
  if (modificado_)
    Post();
  else
    Cancel();
}

void TClientDataSet::MoverPara(int linha) {
  cursor_ = linha;
  CarregarRegistroAtual();
  emit RegistroMudou();
  Disparar(AfterScroll);
}

void TClientDataSet::First() {
  ExigirAtivo();
  EncerrarPendente();
  bof_ = true;
  eof_ = linhas_.empty();
  if (linhas_.empty()) return;
  MoverPara(0);
}

void TClientDataSet::Next() {
  ExigirAtivo();
  EncerrarPendente();
  if (cursor_ + 1 >= static_cast<int>(linhas_.size())) {
    eof_ = true;
    return;
  }
  bof_ = eof_ = false;
  MoverPara(cursor_ + 1);
}

void TClientDataSet::Prior() {
  ExigirAtivo();
  EncerrarPendente();
  if (cursor_ <= 0) {
    bof_ = true;
    return;
  }
  bof_ = eof_ = false;
  MoverPara(cursor_ - 1);
}

void TClientDataSet::Last() {
  ExigirAtivo();
  EncerrarPendente();
  eof_ = true;
  bof_ = linhas_.empty();
  if (linhas_.empty()) return;
  MoverPara(static_cast<int>(linhas_.size()) - 1);
}

bool TClientDataSet::Locate(const QString& campo, const ValorCampo& valor) {
  ExigirAtivo();
  EncerrarPendente();
  const int indice = IndiceDoCampo(campo);
  if (indice < 0) throw EDatabaseError(QStringLiteral("%1: campo '%2' não encontrado").arg(nome_, campo));
  ValorCampo procurado;
  try {
    procurado = ConverterParaCampo(definicoes_[indice], valor);
  } catch (const EConvertError&) {
    return false;  // a value the field cannot hold matches no record
  }
  const int achada = indice == IndiceDoCampo(provider_.DataSet->ColunaDeOrdem()) ? LinhaNaOrdem(indice, procurado)
                                                                                   : LinhaIgual(indice, procurado);
  if (achada < 0) return false;
  bof_ = eof_ = false;
  MoverPara(achada);
  return true;
}

int TClientDataSet::LinhaIgual(int indice, const ValorCampo& procurado) const {
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (ValorDoRegistro(definicoes_, linhas_[i].atual, indice) == procurado) return static_cast<int>(i);
  return -1;
}

// The rows are in the server's order of the ordering column, nulls last: the first equal text is
// found by halving, among the rows the server deems equal (trailing blanks aside).
int TClientDataSet::LinhaNaOrdem(int indice, const ValorCampo& procurado) const {
  const auto* texto = std::get_if<QString>(&procurado);
  if (!texto) return LinhaIgual(indice, procurado);
  for (QChar c : *texto)
    if (!CabeEmCp1252(c)) return -1;  // no stored text holds it
  const QByteArray chave = ParaCp1252(*texto);
  auto comparar = [&](const Linha& l) {
    if (EhNulo(ValorDoRegistro(definicoes_, l.atual, indice))) return 1;
    return CompararComoServidor(BytesDoTexto(definicoes_, l.atual, indice), chave);
  };
  auto i = std::partition_point(linhas_.begin(), linhas_.end(), [&](const Linha& l) { return comparar(l) < 0; });
  for (; i != linhas_.end() && comparar(*i) == 0; ++i)
    if (BytesDoTexto(definicoes_, i->atual, indice) == chave) return static_cast<int>(i - linhas_.begin());
  // A row inserted or changed here keeps its place until the next reading, out of the order the
  // halving relies on, and may hide the text: a miss is made sure of row by row.
  for (size_t j = 0; j < linhas_.size(); ++j)
    if (comparar(linhas_[j]) == 0 && BytesDoTexto(definicoes_, linhas_[j].atual, indice) == chave)
      return static_cast<int>(j);
  return -1;
}

bool TClientDataSet::FindKey(const QString& texto) {
  return Locate(provider_.DataSet->ColunaDeOrdem(), texto);
}

void TClientDataSet::FindNearest(const QString& texto) {
  ExigirAtivo();
  EncerrarPendente();
  if (linhas_.empty()) return;
  const int indice = IndiceDoCampo(provider_.DataSet->ColunaDeOrdem());
  if (indice < 0) throw EDatabaseError(QStringLiteral("%1 não tem ordem para a busca aproximada").arg(nome_));
  // The search compares the texts as the server ordered them.
  const QByteArray chave = ParaCp1252(texto);
  auto posicao = std::partition_point(linhas_.begin(), linhas_.end(), [&](const Linha& l) {
    if (EhNulo(ValorDoRegistro(definicoes_, l.atual, indice))) return false;  // nulls come last
    return CompararComoServidor(BytesDoTexto(definicoes_, l.atual, indice), chave) < 0;
  });
  if (posicao == linhas_.end()) --posicao;
  bof_ = eof_ = false;
  MoverPara(static_cast<int>(posicao - linhas_.begin()));
}

void TClientDataSet::Append() { Inserir(true); }
void TClientDataSet::Insert() { Inserir(false); }

// The new record goes at the end, or before the current one; it takes its place in the cache when
// it is posted.
void TClientDataSet::Inserir(bool noFim) {
  ExigirAtivo();
  EncerrarPendente();
  Disparar(BeforeInsert);
  cursorAntesDaInsercao_ = cursor_;
  cursor_ = noFim || cursor_ < 0 ? static_cast<int>(linhas_.size()) : cursor_;
  buffer_.assign(definicoes_.size(), std::monostate{});
  modificado_ = false;
  MudarEstado(EstadoDataSet::Insercao);
  emit RegistroMudou();
  Disparar(AfterInsert);
  Disparar(AfterScroll);
}

void TClientDataSet::SetRecNo(int numero) {
  ExigirAtivo();
  EncerrarPendente();
  const int linha = std::clamp(numero - 1, 0, static_cast<int>(linhas_.size()) - 1);
  if (linhas_.empty() || linha == cursor_) return;
  bof_ = eof_ = false;
  MoverPara(linha);
}

void TClientDataSet::Edit() {
  ExigirAtivo();
  if (estado_ == EstadoDataSet::Edicao || estado_ == EstadoDataSet::Insercao) return;
  if (linhas_.empty()) {
    Append();
    return;
  }
  Disparar(BeforeEdit);
  modificado_ = false;
  MudarEstado(EstadoDataSet::Edicao);
}

void TClientDataSet::GravarNoCache() {
  for (size_t i = 0; i < definicoes_.size(); ++i)
    if (definicoes_[i].obrigatorio && EhNulo(buffer_[i]))
      throw EDatabaseError(QStringLiteral("O campo '%1' precisa de um valor").arg(definicoes_[i].nome));
  QByteArray compacto = CompactarRegistro(definicoes_, buffer_);
  if (estado_ == EstadoDataSet::Insercao) {
    linhas_.insert(linhas_.begin() + cursor_, Linha{compacto, nullptr, {}, proximaAlteracao_++, Situacao::Inserido});
    return;
  }
  Linha& linha = linhas_[cursor_];
  if (compacto == linha.atual) return;
  if (linha.situacao == Situacao::Inalterado) {
    linha.situacao = Situacao::Modificado;
    linha.ordemAlteracao = proximaAlteracao_++;
    linha.original = std::make_unique<QByteArray>(linha.atual);
  }
  linha.atual = compacto;
}

void TClientDataSet::Post() {
  if (estado_ != EstadoDataSet::Edicao && estado_ != EstadoDataSet::Insercao) return;
  emit AtualizandoRegistro();
  Disparar(BeforePost);
  if (estado_ != EstadoDataSet::Edicao && estado_ != EstadoDataSet::Insercao) return;
  for (;;) {
    try {
      GravarNoCache();
      break;
    } catch (const std::exception& falha) {
      if (!OnPostError) throw;
      AcaoErro acao = AcaoErro::Falhar;
      OnPostError(*this, falha, acao);
      if (acao == AcaoErro::Repetir) continue;
      if (acao == AcaoErro::Abortar) throw EAbort();
      throw;
    }
  }
  modificado_ = false;
  MudarEstado(EstadoDataSet::Navegacao);
  emit RegistroMudou();
  Disparar(AfterPost);
}

void TClientDataSet::Cancel() {
  if (estado_ != EstadoDataSet::Edicao && estado_ != EstadoDataSet::Insercao) return;
  const bool eraInsercao = estado_ == EstadoDataSet::Insercao;
  if (eraInsercao) cursor_ = std::min(cursorAntesDaInsercao_, static_cast<int>(linhas_.size()) - 1);
  modificado_ = false;
  MudarEstado(EstadoDataSet::Navegacao);
  CarregarRegistroAtual();
  emit RegistroMudou();
  Disparar(AfterCancel);
  if (eraInsercao) Disparar(AfterScroll);
}

void TClientDataSet::Delete() {
  ExigirAtivo();
  if (estado_ == EstadoDataSet::Insercao) {
    Cancel();
    return;
  }
  if (linhas_.empty()) throw EDatabaseError(QStringLiteral("%1 está vazio: não há registro a excluir").arg(nome_));
  Disparar(BeforeDelete);
  Linha linha = std::move(linhas_[cursor_]);
  linhas_.erase(linhas_.begin() + cursor_);
  if (linha.situacao != Situacao::Inserido) excluidas_.push_back({linha.Original(), proximaAlteracao_++});
  cursor_ = std::min(cursor_, static_cast<int>(linhas_.size()) - 1);
  eof_ = linhas_.empty();
  modificado_ = false;
  MudarEstado(EstadoDataSet::Navegacao);
  CarregarRegistroAtual();
  emit RegistroMudou();
  Disparar(AfterDelete);
  Disparar(AfterScroll);
}

void TClientDataSet::Refresh() {
  ExigirAtivo();
  EncerrarPendente();
  // A rule run by ending the pending record may have started an edit of it again; an edit that
  // changed nothing does not survive the re-reading.
  if (estado_ != EstadoDataSet::Navegacao && !modificado_) MudarEstado(EstadoDataSet::Navegacao);
  if (const int pendentes = ChangeCount())
    throw EDatabaseError(QStringLiteral("%1 ainda tem %2 alteração(ões) não gravada(s) no servidor; os dados não foram relidos")
                             .arg(nome_)
                             .arg(pendentes));
  const int posicao = cursor_;
  const bool temAtual = cursor_ >= 0 && cursor_ < static_cast<int>(linhas_.size());
  const std::vector<ValorCampo> chave = temAtual ? ChaveDe(linhas_[cursor_].atual) : std::vector<ValorCampo>{};
  if (!ReleituraIncremental()) Carregar(provider_.Ler());
  const int total = static_cast<int>(linhas_.size());
  cursor_ = total == 0 ? -1 : std::clamp(posicao, 0, total - 1);
  // Other programs' rows may have come in before it: the record is followed by its key.
  if (const int achada = LinhaComChave(chave, posicao); achada >= 0) cursor_ = achada;
  eof_ = total == 0;
  CarregarRegistroAtual();
  emit RegistroMudou();
}

void TClientDataSet::GravarPendentesEReler() {
  ExigirAtivo();
  EncerrarPendente();
  if (ChangeCount() > 0) ApplyUpdates(-1);
  Refresh();
}

std::vector<ValorCampo> TClientDataSet::ChaveDe(const QByteArray& compacto) const {
  std::vector<ValorCampo> chave;
  for (size_t i = 0; i < definicoes_.size(); ++i)
    if (definicoes_[i].chave) chave.push_back(ValorDoRegistro(definicoes_, compacto, static_cast<int>(i)));
  return chave;
}

// The row with that key, looked for first where it was.
int TClientDataSet::LinhaComChave(const std::vector<ValorCampo>& chave, int perto) const {
  if (chave.empty()) return -1;
  const int total = static_cast<int>(linhas_.size());
  if (perto >= 0 && perto < total && ChaveDe(linhas_[perto].atual) == chave) return perto;
  for (int i = 0; i < total; ++i)
    if (ChaveDe(linhas_[i].atual) == chave) return i;
  return -1;
}

StatusAtualizacao TClientDataSet::UpdateStatus() const {
  if (estado_ == EstadoDataSet::Insercao) return StatusAtualizacao::Inserido;
  if (cursor_ < 0 || cursor_ >= static_cast<int>(linhas_.size())) return StatusAtualizacao::Inalterado;
  switch (linhas_[cursor_].situacao) {
    case Situacao::Inserido: return StatusAtualizacao::Inserido;
    case Situacao::Modificado: return StatusAtualizacao::Modificado;
    case Situacao::Inalterado: break;
  }
  return StatusAtualizacao::Inalterado;
}

int TClientDataSet::ChangeCount() const {
  int total = static_cast<int>(excluidas_.size());
  for (const Linha& l : linhas_) total += l.situacao != Situacao::Inalterado;
  return total;
}

QString TClientDataSet::DescreverRegistro(const QByteArray& compacto) const {
  QStringList partes;
  for (size_t i = 0; i < definicoes_.size(); ++i)
    if (definicoes_[i].chave)
      partes << definicoes_[i].nome + QStringLiteral(" = '") +
                    ValorComoTexto(ValorDoRegistro(definicoes_, compacto, static_cast<int>(i))) + QLatin1Char('\'');
  if (partes.isEmpty() && !definicoes_.empty())
    partes << definicoes_[0].nome + QStringLiteral(" = '") + ValorComoTexto(ValorDoRegistro(definicoes_, compacto, 0)) +
                  QLatin1Char('\'');
  return partes.join(QStringLiteral(", "));
}

int TClientDataSet::ApplyUpdates(int maxErros) {
  ExigirAtivo();
  struct Alteracao {
    std::uint32_t ordem;
    int linha;     // index into linhas_, or -1 for a deletion
    int exclusao;  // index into excluidas_
  };
  std::vector<Alteracao> alteracoes;
  for (size_t i = 0; i < linhas_.size(); ++i)
    if (linhas_[i].situacao != Situacao::Inalterado) alteracoes.push_back({linhas_[i].ordemAlteracao, static_cast<int>(i), -1});
  for (size_t i = 0; i < excluidas_.size(); ++i) alteracoes.push_back({excluidas_[i].ordemAlteracao, -1, static_cast<int>(i)});
  if (alteracoes.empty()) return 0;
  std::sort(alteracoes.begin(), alteracoes.end(), [](const Alteracao& a, const Alteracao& b) { return a.ordem < b.ordem; });

  // Without a connection nothing is sent: every change stays logged, for the next application.
  const QString pendentes = QStringLiteral("\r\n\r\nAs alterações não foram gravadas no servidor e continuam "
                                           "pendentes neste computador; serão gravadas na próxima operação com o "
                                           "servidor.\r\n") +
                            AlteracoesNomeadas();
  std::vector<LinhaRecusada> recusadas;
  std::vector<Alteracao> aceitas;
  QString perda;  // the lost connection that a new attempt follows: what the user is told if it fails
  // An attachment opened before a server restart is found dead only by its first use: the changes
  // are sent once more on a new one, unless the user gave the wait up. A commit whose answer was lost
  // may have happened: what it carried is first looked for on the server, and only what is missing
  // is sent again.
  for (int tentativa = 1;; ++tentativa) {
    const bool jaAberta = provider_.DataSet->SQLConnection->Connected();
    bool confirmando = false;
    recusadas.clear();
    aceitas.clear();
    AnexoFirebird* conectado = nullptr;
    try {
      conectado = &provider_.DataSet->SQLConnection->Anexo();
    } catch (const EDatabaseError& falha) {
      // A new connection given up by the user is told as such; one refused tells the first loss.
      const bool desistiu = provider_.DataSet->SQLConnection->Vigia().Desistiu();
      throw EConexaoPerdida((perda.isEmpty() || desistiu ? falha.mensagem() : perda) + pendentes);
    }
    try {
      AnexoFirebird& anexo = *conectado;
      TransacaoFirebird transacao(anexo);
      for (const Alteracao& a : alteracoes) {
        const QByteArray& descrita = a.linha >= 0 ? linhas_[a.linha].atual : excluidas_[a.exclusao].original;
        if (a.linha < 0 && excluidas_[a.exclusao].incerta &&
            JaNoServidor(anexo, transacao, &excluidas_[a.exclusao].original, nullptr)) {
          aceitas.push_back(a);
          continue;
        }
        if (a.linha >= 0 && linhas_[a.linha].enviada) {
          Linha& linha = linhas_[a.linha];
          const bool inclusao = linha.situacao == Situacao::Inserido;
          if (JaNoServidor(anexo, transacao, inclusao ? nullptr : &linha.Original(), linha.enviada.get())) {
            if (*linha.enviada == linha.atual) {
              aceitas.push_back(a);
              continue;
            }
            // What was sent is there; what the user changed since goes as an update of it.
            linha.original = std::move(linha.enviada);
            linha.situacao = Situacao::Modificado;
          }
        }
        try {
          if (a.linha < 0) {
            provider_.Excluir(anexo, transacao, definicoes_, ExpandirRegistro(definicoes_, excluidas_[a.exclusao].original));
          } else if (linhas_[a.linha].situacao == Situacao::Inserido) {
            Incluir(anexo, transacao, linhas_[a.linha], a.linha == cursor_);
          } else {
            provider_.Atualizar(anexo, transacao, definicoes_, ExpandirRegistro(definicoes_, linhas_[a.linha].Original()),
                                ExpandirRegistro(definicoes_, linhas_[a.linha].atual));
          }
          aceitas.push_back(a);
        } catch (const EConexaoPerdida&) {
          throw;
        } catch (const EDatabaseError& falha) {
          recusadas.push_back({DescreverRegistro(descrita), falha.mensagem()});
          if (maxErros >= 0 && static_cast<int>(recusadas.size()) > maxErros) break;
        }
      }
      confirmando = true;
      transacao.Confirmar();
      break;
    } catch (const EConexaoPerdida& falha) {
      if (confirmando)
        for (const Alteracao& a : aceitas)
          if (a.linha >= 0)
            linhas_[a.linha].enviada = std::make_unique<QByteArray>(linhas_[a.linha].atual);
          else
            excluidas_[a.exclusao].incerta = true;
      if (tentativa == 1 && jaAberta && !provider_.DataSet->SQLConnection->Vigia().Desistiu()) {
        perda = falha.mensagem();
        continue;
      }
      throw EConexaoPerdida(falha.mensagem() + pendentes);
    }
  }

  std::vector<int> exclusoesAceitas;
  for (const Alteracao& a : aceitas) {
    if (a.linha < 0) {
      exclusoesAceitas.push_back(a.exclusao);
      continue;
    }
    Linha& linha = linhas_[a.linha];
    linha.situacao = Situacao::Inalterado;
    linha.original.reset();
    linha.enviada.reset();
  }
  std::sort(exclusoesAceitas.rbegin(), exclusoesAceitas.rend());
  for (int i : exclusoesAceitas) excluidas_.erase(excluidas_.begin() + i);
  if (!recusadas.empty() && AoRecusarLinhas) AoRecusarLinhas(*this, recusadas);
  return static_cast<int>(recusadas.size());
}

namespace {

enum class TipoAlteracao : quint8 { Inclusao, Alteracao, Exclusao };
constexpr quint32 kMarcaDoRegistro = 0x54414C54;  // tells a change log from any other bytes

}  // namespace

// Each change: its kind, the row as read and the row as changed (empty for a deletion), after the
// fields' names, so that a log is never applied to a dataset of other fields.
QByteArray TClientDataSet::AlteracoesPendentes() const {
  struct Alteracao {
    std::uint32_t ordem;
    TipoAlteracao tipo;
    QByteArray original, atual;
  };
  std::vector<Alteracao> alteracoes;
  for (const Linha& l : linhas_)
    if (l.situacao == Situacao::Inserido)
      alteracoes.push_back({l.ordemAlteracao, TipoAlteracao::Inclusao, {}, l.atual});
    else if (l.situacao == Situacao::Modificado)
      alteracoes.push_back({l.ordemAlteracao, TipoAlteracao::Alteracao, l.Original(), l.atual});
  for (const Exclusao& e : excluidas_) alteracoes.push_back({e.ordemAlteracao, TipoAlteracao::Exclusao, e.original, {}});
  std::sort(alteracoes.begin(), alteracoes.end(), [](const Alteracao& a, const Alteracao& b) { return a.ordem < b.ordem; });
  QStringList nomes;
  for (const DefinicaoCampo& d : definicoes_) nomes << d.nome;
  QByteArray registro;
  QDataStream saida(&registro, QIODevice::WriteOnly);
  saida << kMarcaDoRegistro << nome_ << nomes << static_cast<quint32>(alteracoes.size());
  for (const Alteracao& a : alteracoes) saida << static_cast<quint8>(a.tipo) << a.original << a.atual;
  return registro;
}

void TClientDataSet::RetomarAlteracoes(const QByteArray& registro) {
  ExigirAtivo();
  EncerrarPendente();
  QDataStream entrada(registro);
  quint32 marca = 0, quantidade = 0;
  QString nome;
  QStringList nomes;
  entrada >> marca >> nome >> nomes >> quantidade;
  QStringList meus;
  for (const DefinicaoCampo& d : definicoes_) meus << d.nome;
  if (entrada.status() != QDataStream::Ok || marca != kMarcaDoRegistro || nome != nome_ || nomes != meus)
    throw EDatabaseError(QStringLiteral("O registro de alterações pendentes não é de %1 com os campos atuais").arg(nome_));
  struct Alteracao {
    quint8 tipo;
    QByteArray original, atual;
  };
  std::vector<Alteracao> alteracoes(quantidade);
  for (Alteracao& a : alteracoes) entrada >> a.tipo >> a.original >> a.atual;
  if (entrada.status() != QDataStream::Ok)
    throw EDatabaseError(QStringLiteral("O registro de alterações pendentes de %1 está incompleto").arg(nome_));
  for (Alteracao& a : alteracoes) {
    switch (static_cast<TipoAlteracao>(a.tipo)) {
      case TipoAlteracao::Inclusao: {
        Linha linha;
        linha.atual = a.atual;
        linha.situacao = Situacao::Inserido;
        linha.ordemAlteracao = proximaAlteracao_++;
        linha.enviada = std::make_unique<QByteArray>(a.atual);
        linhas_.push_back(std::move(linha));
        break;
      }
      case TipoAlteracao::Alteracao: {
        int i = LinhaComChave(ChaveDe(a.original), -1);
        if (i < 0) {
          linhas_.emplace_back();
          i = static_cast<int>(linhas_.size()) - 1;
        }
        Linha& linha = linhas_[i];
        linha.original = std::make_unique<QByteArray>(a.original);
        linha.atual = a.atual;
        linha.situacao = Situacao::Modificado;
        linha.ordemAlteracao = proximaAlteracao_++;
        linha.enviada = std::make_unique<QByteArray>(a.atual);
        break;
      }
      case TipoAlteracao::Exclusao: {
        const int i = LinhaComChave(ChaveDe(a.original), -1);
        if (i >= 0) linhas_.erase(linhas_.begin() + i);
        excluidas_.push_back({a.original, proximaAlteracao_++, true});
        break;
      }
    }
  }
  cursor_ = std::clamp(cursor_, linhas_.empty() ? -1 : 0, static_cast<int>(linhas_.size()) - 1);
  eof_ = linhas_.empty();
  bof_ = linhas_.empty();
  CarregarRegistroAtual();
  emit RegistroMudou();
}

bool TClientDataSet::JaNoServidor(AnexoFirebird& anexo, TransacaoFirebird& transacao, const QByteArray* original,
                                  const QByteArray* atual) const {
  const QByteArray& localizadora = atual ? *atual : *original;
  QStringList colunas;
  for (const DefinicaoCampo& d : definicoes_)
    if (d.chave) colunas << d.nome;
  if (colunas.isEmpty()) return false;
  const std::optional<QByteArray> lida =
      provider_.DataSet->LerLinhaComValores(anexo, transacao, definicoes_, colunas, ChaveDe(localizadora));
  if (!atual) return !lida;  // a delete is done once its row is gone
  if (!lida) return false;
  const std::vector<ValorCampo> servidor = ExpandirRegistro(definicoes_, *lida);
  const std::vector<ValorCampo> enviados = ExpandirRegistro(definicoes_, *atual);
  const std::vector<ValorCampo> antes = original ? ExpandirRegistro(definicoes_, *original) : std::vector<ValorCampo>{};
  for (size_t i = 0; i < definicoes_.size(); ++i) {
    // An insert sent its non-null values, an update its changed ones.
    const bool enviado = original ? !ValoresIguais(antes[i], enviados[i]) : !EhNulo(enviados[i]);
    if (enviado && !ValoresIguais(servidor[i], enviados[i])) return false;
  }
  return true;
}

QString TClientDataSet::AlteracoesNomeadas() const {
  QStringList nomes;
  for (const Linha& l : linhas_) {
    if (l.situacao == Situacao::Inserido) nomes << QStringLiteral("inclusão de ") + DescreverRegistro(l.atual);
    if (l.situacao == Situacao::Modificado) nomes << QStringLiteral("alteração de ") + DescreverRegistro(l.atual);
  }
  for (const Exclusao& e : excluidas_) nomes << QStringLiteral("exclusão de ") + DescreverRegistro(e.original);
  return QStringLiteral("Alterações pendentes de %1: %2.").arg(nome_, nomes.join(QStringLiteral("; ")));
}

// An insert the server refuses may be corrected by the dataset's handler and tried again, a few
// times at most; the corrected values become the row's.
void TClientDataSet::Incluir(AnexoFirebird& anexo, TransacaoFirebird& transacao, Linha& linha, bool corrente) {
  constexpr int kTentativas = 10;
  std::vector<ValorCampo> valores = ExpandirRegistro(definicoes_, linha.atual);
  for (int tentativa = 1;; ++tentativa) {
    try {
      provider_.Inserir(anexo, transacao, definicoes_, valores);
      return;
    } catch (const EConexaoPerdida&) {
      throw;
    } catch (const EDatabaseError& falha) {
      if (tentativa >= kTentativas || !AoRecusarInclusao || !AoRecusarInclusao(*this, falha, valores)) throw;
      linha.atual = CompactarRegistro(definicoes_, valores);
      if (corrente) CarregarRegistroAtual();
    }
  }
}

int TClientDataSet::RecordCount() const { return static_cast<int>(linhas_.size()); }

ValorCampo TClientDataSet::ValorNaLinha(int linha, int campo) const {
  if (linha < 0 || linha >= static_cast<int>(linhas_.size())) return std::monostate{};
  return ValorDoRegistro(definicoes_, linhas_[linha].atual, campo);
}

ValorCampo TClientDataSet::ValorLido(const QString& nome) const {
  const int indice = IndiceDoCampo(nome);
  if (indice < 0 || cursor_ < 0 || cursor_ >= static_cast<int>(linhas_.size())) return std::monostate{};
  return ValorDoRegistro(definicoes_, linhas_[cursor_].Original(), indice);
}

const ValorCampo& TClientDataSet::ValorAtual(int indice) const {
  ExigirAtivo();
  return buffer_.at(indice);
}

void TClientDataSet::DefinirValorAtual(int indice, const ValorCampo& valor) {
  if (estado_ != EstadoDataSet::Edicao && estado_ != EstadoDataSet::Insercao)
    throw EDatabaseError(QStringLiteral("%1 não está em edição nem em inclusão: o campo %2 não pode ser alterado")
                             .arg(nome_, definicoes_.at(indice).nome));
  buffer_.at(indice) = ConverterParaCampo(definicoes_[indice], valor);
  modificado_ = true;
  emit CampoMudou(indice);
}

QString TextoDasLinhasRecusadas(TClientDataSet& dataset, const std::vector<LinhaRecusada>& recusadas) {
  QString texto = QStringLiteral("O servidor não gravou %1 alteração(ões) de %2:").arg(recusadas.size()).arg(dataset.objectName());
  for (const LinhaRecusada& r : recusadas) texto += QStringLiteral("\r\n\r\n%1\r\n%2").arg(r.registro, r.motivo);
  texto += QStringLiteral("\r\n\r\nAs alterações recusadas continuam pendentes neste computador.");
  return texto;
}
