// Dates and times written as the suite's small files and rows hold them, with the workstation's separators.
#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// "dd/mm/yy": day, month and year of two digits each, parted by the workstation's date separator.
QString DataCurta(const QDate& data);

// "hh:nn:ss": hours 00 to 23, minutes and seconds, parted by the workstation's time separator.
QString HoraCompleta(const QTime& hora);
