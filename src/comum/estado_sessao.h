// The process-wide state record that every part of the application reads and writes.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// A text with a fixed capacity in characters: assigning a longer text keeps its first characters.
template <int Capacidade>
class TextoLimitado {
 public:
  TextoLimitado() = default;
  TextoLimitado(const QString& texto) { *this = texto; }  // NOLINT: used as a plain text
  TextoLimitado& operator=(const QString& texto) {
    valor_ = texto.left(Capacidade);
    return *this;
  }
  operator const QString&() const { return valor_; }  // NOLINT
  const QString& texto() const { return valor_; }
  bool isEmpty() const { return valor_.isEmpty(); }
  static constexpr int capacidade() { return Capacidade; }

 private:
  QString valor_;
};

using CorWindows = std::int32_t;  // red in the low byte, then green, then blue

struct TEstadoSessao {
  // Sign-in and workstation.
  TextoLimitado<60> NomeUsuario;
  TextoLimitado<100> DireitosAcesso;
  bool AcessoCusto = false;
  TextoLimitado<2> CodigoEstacao;
  TextoLimitado<14> CnpjEstacao;

  // Colours of the boxes and of the screens.
  CorWindows CorCampoNormal = 0;
  CorWindows CorCampoFoco = 0;
  CorWindows CorFundoTelas = 0;

  // Site settings.
  TextoLimitado<60> IpServidorCentral;
  TextoLimitado<30> PermitirVendaSemLote;
  QStringList ConfiguracaoSite;  // one text per key of the site configuration, in the keys' order

  // Screen flags.
  bool ExclusaoPendente = false;
  bool FecharAoSairDescricao = false;
  bool PularChecagemUnidade = false;
  TextoLimitado<60> AssuntoAjuda;

  // Flags of the product rules.
  bool ProdutoNovo = false;
  bool CriarLotePendente = false;
  TextoLimitado<2> PrefixoCodigo;
  std::int32_t NumeroUltimoCodigo = 0;
  TextoLimitado<40> NomeAnterior;
  bool PerguntaSubstituicaoFeita = false;
  QString ColunasLoteInicial;
};

// The one instance, zero-filled at start and alive until the process ends.
extern TEstadoSessao EstadoSessao;
