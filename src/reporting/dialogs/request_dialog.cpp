// The edit starts with the options' reproduce text, so a configured hint can be completed.
#include "request_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/dialog_behaviour.h"

// Lays out the request dialog from top to bottom: the request text from the options, the edit, and
// the centred OK button, which is the default and accepts. Tab moves focus out of the edit instead
// of typing a tab, so keyboard users can reach OK.
TVigrunRequestDialog::TVigrunRequestDialog(const TVigrunModuleOptions& o) {
  setObjectName(QStringLiteral("VG_REQUEST"));
  setWindowTitle(o.Texts[kTextDialogCaption]);
  setFont(DialogFonts().Normal);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(o.Texts[kTextReproduceRequest], this));
  text_ = new QPlainTextEdit(o.ReproduceText, this);
  text_->setObjectName(QLatin1String(kRequestEdit));
  text_->setTabChangesFocus(true);
  layout->addWidget(text_);
  auto* ok = new QPushButton(o.Texts[kTextRequestOkButton], this);
  ok->setObjectName(QLatin1String(kRequestOkButton));
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// An untouched empty edit, or one with only spaces and blank lines, gives an empty string.
QString TVigrunRequestDialog::Text() const { return text_->toPlainText().trimmed(); }
