// The classic error-report dialog: the apology, the message, the question whether to send the
// report, what the user was doing and the e-mail address to answer to.
#pragma once

#include <QDialog>

#include "dialogs/dialog_result.h"
#include "vigrunlog/TVigrunModuleOptions.h"

class QCheckBox;
class QFont;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class TPaintedCheck;

// The object names of the dialog's controls: the identifiers of its template.
constexpr char kClassicTitle[] = "102";
constexpr char kClassicMessage[] = "103";
constexpr char kClassicTerminateBox[] = "104";
constexpr char kClassicRequest[] = "105";
constexpr char kClassicExplanation[] = "106";
constexpr char kClassicDetailsLink[] = "107";
constexpr char kClassicQuestion[] = "108";
constexpr char kClassicReproduceEdit[] = "109";
constexpr char kClassicEmailLabel[] = "110";
constexpr char kClassicEmailEdit[] = "111";
constexpr char kClassicSendButton[] = "1000";
constexpr char kClassicDontSendButton[] = "1001";
constexpr char kClassicCustomButton[] = "1002";

class TVigrunClassicDialog : public QDialog {
 public:
  TVigrunClassicDialog(const TVigrunModuleOptions& options, const TVigrunDialogContext& context, const QString& email);

  const TVigrunDialogResult& Result() const { return result_; }

  // The dialog's controls, by the identifiers of its template.
  QPushButton* SendButton() const { return send_; }
  QPushButton* DontSendButton() const { return dontSend_; }
  QPushButton* CustomButton() const { return custom_; }
  QCheckBox* TerminateBox() const { return terminate_; }
  QLabel* DetailsLink() const { return link_; }
  QPlainTextEdit* ReproduceEdit() const { return reproduce_; }
  QLineEdit* EmailEdit() const { return email_; }
  // True when the dialog was never painted and closed itself.
  bool NeverPainted() const;

 protected:
  void reject() override;

 private:
  // The steps of building the dialog, from the top down.
  void AddTitleAndMessage(QVBoxLayout* layout, const QFont& titleFont);
  void AddTerminateBox(QVBoxLayout* layout);
  void AddRequest(QVBoxLayout* layout);
  void AddEmailRow(QVBoxLayout* layout, const QString& email);
  void AddButtons(QVBoxLayout* layout);
  // Without a way to send: no send button, "&OK" for the other, no e-mail row.
  void OnlyTell();
  void ConnectButtons();
  void CentreOnActiveMonitor();
  // Checks and takes what was typed; false when the e-mail address is refused (the dialog stays).
  bool Finish(bool cancelled);

  const TVigrunModuleOptions& options_;
  TVigrunDialogContext context_;
  TVigrunDialogResult result_;
  QPushButton* send_;
  QPushButton* dontSend_;
  QPushButton* custom_;
  QCheckBox* terminate_;
  QLabel* link_;
  QPlainTextEdit* reproduce_;
  QLabel* emailLabel_;
  QLineEdit* email_;
  TPaintedCheck* painted_;
};

// An e-mail address is empty, or holds "@" and "." somewhere.
bool AcceptableEmail(const QString& email);
