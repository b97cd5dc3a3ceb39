// What the tracker dialogues read in a web page: its form fields (inputs, lists with their options,
// text areas), its links and its forms' targets. Read by libxml2's HTML parser, so that attribute
// order, quoting, case and whitespace do not matter and broken markup still yields what it holds.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

struct THtmlOption {
  QString Value, Text;
  bool Selected = false;
};

class THtmlPage {
 public:
  static THtmlPage Parse(const QByteArray& html);

  bool HasField(const QString& name) const;
  // An input's value (a checked one among radio buttons), a list's selected option's value (its
  // first option when none is selected), or a text area's text; empty when there is none.
  QString FieldValue(const QString& name) const;
  // The value of the list's option whose visible text is `text` (compared without regard to case
  // and surrounding blanks); empty when none.
  QString OptionValue(const QString& list, const QString& text) const;
  const std::vector<THtmlOption>& Options(const QString& list) const;
  // Every link's address and every form's target, as written.
  const QStringList& Links() const { return links_; }
  const QStringList& FormActions() const { return actions_; }

 private:
  QHash<QString, QString> values_;
  QHash<QString, std::vector<THtmlOption>> lists_;
  QStringList links_, actions_;
};
