// The two DNS messages of the mail-exchanger lookup: the query and the answer's exchange host.
#pragma once

#include <QByteArray>
#include <QString>

// The query: identifier "AA", recursion desired, one question for the domain's MX records.
QByteArray MxQuery(const QString& domain);
// The exchange host of the first MX record of an answer to that query; empty when the answer is
// not one, is damaged or holds no MX record. Compressed names are followed, loops are not.
QString MxAnswerHost(const QByteArray& answer);
