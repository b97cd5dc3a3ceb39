// "VG_REQUEST": asks the user how to reproduce the failure, after the detailed dialog.
#pragma once

#include <QDialog>

#include "vigrunlog/TVigrunModuleOptions.h"

class QPlainTextEdit;

// The object names of the dialog's controls: the identifiers of its template.
constexpr char kRequestEdit[] = "101";
constexpr char kRequestOkButton[] = "2";

class TVigrunRequestDialog : public QDialog {
 public:
  explicit TVigrunRequestDialog(const TVigrunModuleOptions& options);
  // What the user typed, trimmed.
  QString Text() const;
  QPlainTextEdit* Edit() const { return text_; }

 private:
  QPlainTextEdit* text_;
};
