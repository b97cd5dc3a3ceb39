// The text box of a manual page: plain text the user types or pastes, refused as typed when code
// page 1252 cannot hold it, and stored with CR LF line ends as the suite's other programs read it.
#pragma once

#include <QPlainTextEdit>

class TCaixaDePagina : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TCaixaDePagina(QWidget* pai = nullptr);

  // Shows a stored text; the change is not the user's.
  void MostrarTexto(const QString& armazenado);
  // The text as it is stored: every line break as carriage return and line feed.
  QString TextoArmazenavel() const;

 signals:
  // The user changed the text (typing, pasting, cutting, dropping, undoing).
  void Digitado();

 protected:
  void keyPressEvent(QKeyEvent* evento) override;
  void inputMethodEvent(QInputMethodEvent* evento) override;
  void insertFromMimeData(const QMimeData* origem) override;

 private:
  bool mostrando_ = false;
};
