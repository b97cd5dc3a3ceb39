// The detailed dialog: the failure's message over its buttons and check boxes, and in detailed mode
// the report's pages (General, Call Stack, Modules, Processes, Assembler, CPU).
#pragma once

#include <QDialog>

#include "dialogs/dialog_result.h"
#include "dialogs/dialog_settings.h"
#include "vigrunlog/TVigrunModuleOptions.h"

class QCheckBox;
class QFont;
class QLabel;
class QPushButton;
class QSizeGrip;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QVBoxLayout;
class TOwnCaption;
class TPaintedCheck;
class TStayInFront;
struct TDialogFonts;

// The object names of the dialog's controls: the identifiers of its template.
constexpr char kDetailedHeader[] = "101";
constexpr char kDetailedOkButton[] = "102";
constexpr char kDetailedTerminateButton[] = "103";
constexpr char kDetailedDetailsButton[] = "104";
constexpr char kDetailedCustomButton[] = "105";
constexpr char kDetailedTabs[] = "1000";
constexpr char kDetailedSendBox[] = "3000";
constexpr char kDetailedScreenshotBox[] = "4000";
constexpr char kDetailedCopyBox[] = "5000";
// Every page's: its title over its text or its list.
constexpr char kPageTitle[] = "102";
constexpr char kPageContent[] = "103";

class TVigrunDetailedDialog : public QDialog {
 public:
  TVigrunDetailedDialog(const TVigrunModuleOptions& options, const TVigrunDialogContext& context, TVigrunDialogSettings& settings,
                        const QString& settingsPath);

  const TVigrunDialogResult& Result() const { return result_; }
  bool Detailed() const { return detailed_; }
  void SetDetailed(bool detailed);

  QPushButton* OkButton() const { return ok_; }
  QPushButton* TerminateButton() const { return terminate_; }
  QPushButton* CustomButton() const { return custom_; }
  QPushButton* DetailsButton() const { return details_; }
  QCheckBox* SendBox() const { return send_; }
  QCheckBox* ScreenshotBox() const { return screenshot_; }
  QCheckBox* CopyBox() const { return copy_; }
  QTabWidget* Tabs() const { return tabs_; }
  QLabel* SupportLink() const { return support_; }
  // The painted title bar of the own look, null without it.
  TOwnCaption* Caption() const { return caption_; }
  // One second of the auto-close count (the timer calls it every second).
  void AutoCloseTick();
  int AutoCloseCount() const { return idleSeconds_; }
  // True when the dialog was never painted and closed itself.
  bool NeverPainted() const;

 protected:
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The steps of building the dialog, from the top down.
  void AddOwnLook(QVBoxLayout* outer, const QFont& titleFont);
  void AddHeader(QVBoxLayout* layout);
  void AddPages(QVBoxLayout* layout, const TDialogFonts& fonts);
  void AddCallStackPage();
  void AddModulesPage();
  void AddProcessesPage();
  void ShowConfiguredFirstTab();
  void AddCheckBoxes(QVBoxLayout* layout);
  void AddButtons(QVBoxLayout* layout);
  void ConnectButtons();
  void StartAutoClose();

  void Close(bool cancelled);
  void SaveGeometryToSettings();

  const TVigrunModuleOptions& options_;
  TVigrunDialogContext context_;
  TVigrunDialogSettings& settings_;
  QString settingsPath_;
  TVigrunDialogResult result_;
  bool detailed_ = false;
  int idleSeconds_ = 0;
  QPushButton *ok_, *terminate_, *custom_, *details_;
  QCheckBox *send_, *screenshot_, *copy_;
  QTabWidget* tabs_;
  QLabel* support_;
  QTreeWidget* modules_ = nullptr;
  QTreeWidget* processes_ = nullptr;
  QTimer* autoClose_;
  TPaintedCheck* painted_;
  TStayInFront* inFront_ = nullptr;
  TOwnCaption* caption_ = nullptr;
  QSizeGrip* grip_ = nullptr;
};

// A report section as the rich text of the General, Assembler and CPU pages.
QString ReportSectionHtml(const QString& text);
