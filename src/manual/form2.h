// The manual window, created hidden at start-up and opened on the current help subject.
#pragma once

#include <QWidget>

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm2(QWidget* pai = nullptr);
};

extern TForm2* Form2;
