// Without a way to send, the dialog only tells: no send button, "&OK" instead of "&Don't Send",
// no e-mail row.
#include "classic_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "core/events.h"
#include "dialogs/dialog_behaviour.h"

namespace {

// Fixed width that CentreOnActiveMonitor gives the dialog; the detailed dialog uses the same
// number as its minimum width.
constexpr int kWidth = 419;

// Every label word-wraps and is parented to the dialog, and its object name is the template
// identifier it is given, so each control can be found by name.
QLabel* Label(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

// The address is trimmed first, so one of only spaces counts as empty and is accepted; otherwise
// "@" and "." must both appear somewhere, in any order, so "a.b@c" passes and "user@host" is
// refused.
bool AcceptableEmail(const QString& email) {
  const QString e = email.trimmed();
  return e.isEmpty() || (e.contains(QLatin1Char('@')) && e.contains(QLatin1Char('.')));
}

// The result starts from the configured Send and Screenshot choices, not from CanSend; the Don't
// Send handler decides later whether Send survives.
TVigrunClassicDialog::TVigrunClassicDialog(const TVigrunModuleOptions& o, const TVigrunDialogContext& context, const QString& email)
    : options_(o), context_(context) {
  setObjectName(QStringLiteral("VG_MS_DIALOG"));
  setWindowTitle(o.Texts[kTextDialogCaption]);
  const TDialogFonts fonts = DialogFonts();
  setFont(fonts.Normal);
  if (o.StayOnTop) {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    new TStayInFront(this);
  }
  // NeverPainted asks this object.
  painted_ = new TPaintedCheck(this);
  result_.Send = o.SendChecked;
  result_.Screenshot = o.ScreenshotChecked;

  auto* layout = new QVBoxLayout(this);
  AddTitleAndMessage(layout, fonts.Title);
  AddTerminateBox(layout);
  AddRequest(layout);
  AddEmailRow(layout, email);
  AddButtons(layout);
  // Both branches need send_ and the e-mail row, so this comes after AddEmailRow and AddButtons;
  // OnlyTell hides those controls but keeps them, so Finish can still read email_.
  if (context.CanSend)
    send_->setDefault(true);
  else
    OnlyTell();
  ConnectButtons();
  // Centring comes last, because adjustSize must see every row before the height is known.
  CentreOnActiveMonitor();
}

void TVigrunClassicDialog::AddTitleAndMessage(QVBoxLayout* layout, const QFont& titleFont) {
  // The title gets a white background of its own: autoFillBackground makes the label paint its
  // Window colour.
  auto* title = Label(options_.Texts[kTextApology], this, kClassicTitle);
  title->setAutoFillBackground(true);
  QPalette white = title->palette();
  white.setColor(QPalette::Window, Qt::white);
  title->setPalette(white);
  title->setMargin(8);
  title->setFont(titleFont);
  layout->addWidget(title);

  auto* message = new QPlainTextEdit(context_.Message, this);
  message->setObjectName(QLatin1String(kClassicMessage));
  message->setReadOnly(true);
  // Tab moves on, in every box of the dialogs: a tab character has no place in a report.
  message->setTabChangesFocus(true);
  message->setMaximumHeight(60);
  layout->addWidget(message);
}

void TVigrunClassicDialog::AddTerminateBox(QVBoxLayout* layout) {
  // The text depends on whether terminating restarts; the box is hidden unless ShowTerminate, and
  // Finish reads its check only in that case.
  terminate_ = new QCheckBox(context_.TerminateRestarts ? options_.Texts[kTextRestartBox] : options_.Texts[kTextTerminateBox], this);
  terminate_->setObjectName(QLatin1String(kClassicTerminateBox));
  terminate_->setVisible(context_.ShowTerminate);
  layout->addWidget(terminate_);
}

// The request to send, the link to the detailed dialog and the box for what the user was doing.
void TVigrunClassicDialog::AddRequest(QVBoxLayout* layout) {
  const TVigrunModuleOptions& o = options_;
  auto* request = Label(o.Texts[kTextTellUs], this, kClassicRequest);
  QFont bold = request->font();
  bold.setWeight(QFont::Bold);
  request->setFont(bold);
  layout->addWidget(request);
  layout->addWidget(Label(o.Texts[kTextReportExplanation], this, kClassicExplanation));
  // Both texts are HTML-escaped, so a "&" or "<" in them shows as written; the href value is not
  // read by the handler.
  link_ = Label(QStringLiteral("%1 <a href=\"details\">%2</a>")
                    .arg(o.Texts[kTextToSeeTheReport].toHtmlEscaped(), o.Texts[kTextClickHere].toHtmlEscaped()),
                this, kClassicDetailsLink);
  link_->setTextFormat(Qt::RichText);
  // The link closes the dialog like a button, through Finish; when Finish refuses the e-mail
  // address, NextType stays 3 and the dialog stays open.
  connect(link_, &QLabel::linkActivated, this, [this] {
    result_.NextType = 3;
    if (Finish(false)) accept();
  });
  layout->addWidget(link_);
  layout->addWidget(Label(o.Texts[kTextWhatWereYouDoing], this, kClassicQuestion));
  reproduce_ = new QPlainTextEdit(o.ReproduceText, this);
  reproduce_->setObjectName(QLatin1String(kClassicReproduceEdit));
  reproduce_->setMaximumHeight(70);
  reproduce_->setTabChangesFocus(true);
  layout->addWidget(reproduce_);
}

void TVigrunClassicDialog::AddEmailRow(QVBoxLayout* layout, const QString& email) {
  emailLabel_ = Label(options_.Texts[kTextEmailLabel], this, kClassicEmailLabel);
  email_ = new QLineEdit(email, this);
  email_->setObjectName(QLatin1String(kClassicEmailEdit));
  layout->addWidget(emailLabel_);
  layout->addWidget(email_);
}

void TVigrunClassicDialog::AddButtons(QVBoxLayout* layout) {
  auto* buttons = new QHBoxLayout;
  custom_ = new QPushButton(options_.Texts[kTextCustomButton], this);
  custom_->setObjectName(QLatin1String(kClassicCustomButton));
  custom_->setVisible(options_.ShowCustomButton);
  // Not auto-default, so Enter never triggers the custom button.
  custom_->setAutoDefault(false);
  buttons->addWidget(custom_);
  buttons->addStretch();
  send_ = new QPushButton(options_.Texts[kTextSendReportButton], this);
  send_->setObjectName(QLatin1String(kClassicSendButton));
  dontSend_ = new QPushButton(options_.Texts[kTextDontSendButton], this);
  dontSend_->setObjectName(QLatin1String(kClassicDontSendButton));
  buttons->addWidget(send_);
  buttons->addWidget(dontSend_);
  layout->addLayout(buttons);
}

void TVigrunClassicDialog::OnlyTell() {
  // Hidden and also disabled, so neither a click nor Enter can send.
  send_->setVisible(false);
  send_->setEnabled(false);
  dontSend_->setText(options_.Texts[kTextOkButton]);
  dontSend_->setDefault(true);
  emailLabel_->setVisible(false);
  email_->setVisible(false);
}

void TVigrunClassicDialog::ConnectButtons() {
  connect(send_, &QPushButton::clicked, this, [this] {
    result_.Send = true;
    if (Finish(false)) accept();
  });
  connect(dontSend_, &QPushButton::clicked, this, [this] {
    // When sending is possible, Don't Send clears Send; when it is not, Send keeps its starting
    // value: SendChecked true and CanSend false leave Send true.
    result_.Send = result_.Send && !context_.CanSend;
    if (Finish(false)) accept();
  });
  connect(custom_, &QPushButton::clicked, this, [this] {
    // Finish runs only when FireCustomButtonClick returns true, so a false return keeps the dialog
    // open with nothing taken.
    if (FireCustomButtonClick(false) && Finish(false)) accept();
  });
}

void TVigrunClassicDialog::CentreOnActiveMonitor() {
  setFixedWidth(kWidth);
  adjustSize();
  // The active window's screen, or else the primary one; when there is neither, the dialog stays
  // where it was placed.
  QScreen* screen = QApplication::activeWindow() ? QApplication::activeWindow()->screen() : QGuiApplication::primaryScreen();
  if (screen) move(screen->availableGeometry().center() - rect().center());
}

bool TVigrunClassicDialog::NeverPainted() const { return painted_->GaveUp(); }

// Escape and the close button land here: Send is cleared and Finish runs cancelled, which skips
// the e-mail check, so cancelling always closes.
void TVigrunClassicDialog::reject() {
  result_.Send = false;
  Finish(true);
  QDialog::reject();
}

bool TVigrunClassicDialog::Finish(bool cancelled) {
  if (!cancelled) {
    const QString email = email_->text().trimmed();
    if (!AcceptableEmail(email)) {
      QMessageBox box(QMessageBox::Warning, options_.Texts[kTextErrorCaption], options_.Texts[kTextInvalidEmail], QMessageBox::Ok, this);
      box.exec();
      return false;
    }
    result_.Email = email;
    result_.ReproduceText = reproduce_->toPlainText().trimmed();
  }
  // A cancelled dialog never terminates; otherwise Terminate stays set once true, or turns true
  // when the visible box is checked.
  result_.Terminate = !cancelled && (result_.Terminate || (context_.ShowTerminate && terminate_->isChecked()));
  result_.Shown = true;
  return true;
}
