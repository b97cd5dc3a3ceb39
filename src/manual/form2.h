// The manual window: the pages of the operating manual for the current help subject, read and
// written in the manual database, with a warning past 1000 characters and a remembered geometry.
#pragma once

#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTextEdit;
class TCaixaDePagina;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* pai = nullptr);

  QTextEdit* DBEdit1;            // the subject
  TCaixaDePagina* DBRichEdit1;   // the page text
  QPushButton* BitBtn1;          // next page
  QPushButton* BitBtn2;          // previous page
  QFrame* Aviso;
  QLabel* Label9;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label8;
  QLabel* Label5;
  QLabel* Label6;
  QMenu* PopupMenu1;
  QAction* Incluirnovapgina1;
  QAction* Excluirpginacorrente1;

  // Activates the window on the current help subject, shows it modally and returns once it has
  // closed. A manual database that cannot be opened is reported and the window is not shown.
  void ExibirModal();
  // The same without waiting: false (and nothing shown) when the manual database cannot be opened.
  bool AtivarEMostrar();

  void FormActivate();
  void FormResize();
  void DBRichEdit1Change();
  void BitBtn1Click();
  void BitBtn2Click();
  void Incluirnovapgina1Click();
  void Excluirpginacorrente1Click();
  void FormClose();

 signals:
  // The system's beep sounded: the page text is longer than a page may be.
  void Bipou();
  // The window was hidden after closing.
  void Fechada();

 protected:
  void resizeEvent(QResizeEvent* evento) override;
  void closeEvent(QCloseEvent* evento) override;
  void hideEvent(QHideEvent* evento) override;

 private:
  void MontarAviso();
  void VincularAoManual();
  void MostrarPagina();
  void AoMudarCampo(int indice);
  void GravarTextoDigitado();
  void HabilitarPaginacao();
  // The window's whole size, frame included, as the geometry file and the layout count it.
  QSize TamanhoComMoldura() const;
  QMargins Moldura() const;

  bool vinculada_ = false;
  bool digitado_ = false;
  bool gravacaoRecusada_ = false;  // the page could not be written at the last attempt to close
};

// The start-up instance, created hidden and never shown; the help command opens a new window.
extern TForm2* Form2;

// Opens the manual on the current help subject in a new modal window, released when it closes.
void AbrirManual(QWidget* dono);
