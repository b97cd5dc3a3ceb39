// The renderer of the report's numbered sections: "Label:", a dash line, and items numbered
// "section.item" whose colons line up; hidden items keep their numbers.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class TLogItem {
 public:
  // The first section added gets the number after `firstSection`.
  explicit TLogItem(int firstSection) : section_(firstSection) {}

  void AddSection(const QString& label);
  // Counts the item in every case; writes it only when visible.
  void AddItem(const QString& label, const QString& value, bool visible = true);

  // The sections that hold at least one item line, each line ended by CR LF.
  QString Text() const;

 private:
  struct Section {
    QString label;
    QStringList items;  // each item: its lines, the first with the label and ": "
    std::vector<int> colons;
  };
  std::vector<Section> sections_;
  int section_;
  int item_ = 0;
};
