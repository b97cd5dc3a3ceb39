// The model reads each cell from the dataset's packed rows when the view draws it.
#include "grade_dados.h"

#include <algorithm>

#include <QHeaderView>

#include "data/conjuntos/data_source.h"

ModeloDeGrade::ModeloDeGrade(TClientDataSet& dataset, std::vector<ColunaDeGrade> colunas, QObject* pai)
    : QAbstractTableModel(pai), dataset_(dataset), colunas_(std::move(colunas)) {
  // Fills the row count and field indices before any view asks for them.
  Atualizar();
}

// The table is flat: a valid parent has no children, so only the root reports rows and columns.
int ModeloDeGrade::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : linhas_; }
int ModeloDeGrade::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : static_cast<int>(colunas_.size()); }

QVariant ModeloDeGrade::data(const QModelIndex& indice, int papel) const {
  if (papel != Qt::DisplayRole || !indice.isValid()) return {};
  // A column whose field name matched nothing in the dataset, or any column while it is inactive,
  // has index -1 and shows empty text.
  const int campo = indices_[indice.column()];
  if (campo < 0) return QString();
  return TextoDeExibicao(dataset_.Definicoes()[campo], dataset_.ValorNaLinha(indice.row(), campo));
}

QVariant ModeloDeGrade::headerData(int secao, Qt::Orientation orientacao, int papel) const {
  if (papel != Qt::DisplayRole) return {};
  if (orientacao == Qt::Horizontal) return colunas_[secao].titulo;
  // RecNo is 1-based and rows are 0-based, so RecNo 3 marks row 2.
  return secao == dataset_.RecNo() - 1 ? QStringLiteral("▶") : QString();  // the indicator column
}

void ModeloDeGrade::Atualizar() {
  // An inactive dataset gives zero rows, and the loop's Active test leaves every index at -1.
  const int linhas = dataset_.Active() ? dataset_.RecordCount() : 0;
  std::vector<int> indices;
  for (const ColunaDeGrade& coluna : colunas_) {
    int indice = -1;
    // Field names match case-insensitively; if two fields match, the later one wins.
    for (size_t i = 0; dataset_.Active() && i < dataset_.Definicoes().size(); ++i)
      if (dataset_.Definicoes()[i].nome.compare(coluna.campo, Qt::CaseInsensitive) == 0) indice = static_cast<int>(i);
    indices.push_back(indice);
  }
  // A full reset only when the row count or the column-to-field map changed; otherwise only the
  // cell values and the indicator move.
  if (linhas != linhas_ || indices != indices_) {
    beginResetModel();
    linhas_ = linhas;
    indices_ = std::move(indices);
    endResetModel();
    return;
  }
  // With no rows, index(-1, …) would be invalid, so nothing is signalled.
  if (linhas_ == 0) return;
  emit dataChanged(index(0, 0), index(linhas_ - 1, columnCount() - 1));
  emit headerDataChanged(Qt::Vertical, 0, linhas_ - 1);
}

TDBGrid::TDBGrid(QWidget* pai) : QTableView(pai) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setTabKeyNavigation(true);
  // Rows 18 pixels high and a 14-pixel fixed header that holds only the indicator.
  verticalHeader()->setDefaultSectionSize(18);
  verticalHeader()->setFixedWidth(14);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

void TDBGrid::DefinirFonte(TDataSource& fonte, std::vector<ColunaDeGrade> colunas) {
  fonte_ = &fonte;
  modelo_ = new ModeloDeGrade(*fonte.DataSet, std::move(colunas), this);
  setModel(modelo_);
  // A column is never narrower than its title as the header's font draws it.
  for (int i = 0; i < static_cast<int>(modelo_->Colunas().size()); ++i)
    if (modelo_->Colunas()[i].largura > 0)
      setColumnWidth(i, std::max(modelo_->Colunas()[i].largura, horizontalHeader()->sectionSizeHint(i)));
  connect(&fonte, &TDataSource::DadosMudaram, this, &TDBGrid::AoMudarDados);
  connect(&fonte, &TDataSource::CampoMudou, this, &TDBGrid::AoMudarDados);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, &TDBGrid::AoMudarLinhaAtual);
  // Syncs once at once, so the grid shows the dataset's state without waiting for a signal.
  AoMudarDados();
}

// The dataset moved or was read again: the grid follows, without moving it back.
void TDBGrid::AoMudarDados() {
  // The flag stops the currentChanged that setCurrentIndex raises from writing the row back into
  // the dataset.
  sincronizando_ = true;
  modelo_->Atualizar();
  const TClientDataSet& ds = *fonte_->DataSet;
  if (ds.Active() && !ds.IsEmpty() && ds.RecNo() >= 1 && ds.RecNo() <= ds.RecordCount()) {
    // Keeps the user's column when moving rows, or column 0 when nothing is current.
    const int coluna = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex atual = modelo_->index(ds.RecNo() - 1, coluna);
    selectionModel()->setCurrentIndex(atual, QItemSelectionModel::ClearAndSelect);
    scrollTo(atual);
  }
  sincronizando_ = false;
}

void TDBGrid::AoMudarLinhaAtual(const QModelIndex& atual) {
  if (sincronizando_ || !atual.isValid()) return;
  TClientDataSet& ds = *fonte_->DataSet;
  // Row 4 becomes RecNo 5; an equal RecNo is skipped, so the cursor is not set to where it already
  // is.
  if (ds.Active() && atual.row() + 1 != ds.RecNo()) ds.SetRecNo(atual.row() + 1);
}
