// One value of a column or parameter as the database layer carries it.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

#include "decimal_exato.h"

// Null, text, exact decimal, floating point, integer, date, time, date and time, large object, boolean.
using ValorCampo = std::variant<std::monostate, QString, DecimalExato, double, std::int64_t, QDate, QTime,
                                QDateTime, QByteArray, bool>;

inline bool EhNulo(const ValorCampo& v) { return std::holds_alternative<std::monostate>(v); }

// The value as text: decimals with every digit, dates as ISO text; null as the empty text.
QString ValorComoTexto(const ValorCampo& v);
