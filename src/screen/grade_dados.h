// A read-only grid over a data source's dataset: one row per cached record, read when drawn (no
// object per row), each column one field by name in its display format. The grid's current row is
// the dataset's current record both ways: moving in the grid moves the dataset's cursor.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>
#include <vector>

class TClientDataSet;
class TDataSource;

struct ColunaDeGrade {
  QString campo;
  QString titulo;
  int largura = 0;  // 0: the grid's default
};

class ModeloDeGrade : public QAbstractTableModel {
 public:
  ModeloDeGrade(TClientDataSet& dataset, std::vector<ColunaDeGrade> colunas, QObject* pai);

  int rowCount(const QModelIndex& pai = {}) const override;
  int columnCount(const QModelIndex& pai = {}) const override;
  QVariant data(const QModelIndex& indice, int papel) const override;
  QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

  // The dataset's rows or current record changed.
  void Atualizar();
  const std::vector<ColunaDeGrade>& Colunas() const { return colunas_; }

 private:
  TClientDataSet& dataset_;
  std::vector<ColunaDeGrade> colunas_;
  std::vector<int> indices_;  // of each column's field in the dataset, -1 when it has none
  int linhas_ = 0;
};

class TDBGrid : public QTableView {
 public:
  explicit TDBGrid(QWidget* pai);

  void DefinirFonte(TDataSource& fonte, std::vector<ColunaDeGrade> colunas);
  TDataSource* Fonte() const { return fonte_; }

 private:
  void AoMudarDados();
  void AoMudarLinhaAtual(const QModelIndex& atual);

  TDataSource* fonte_ = nullptr;
  ModeloDeGrade* modelo_ = nullptr;
  bool sincronizando_ = false;
};
