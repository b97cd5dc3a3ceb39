// The plain text form of the options: one "Name = Value" line per option, the form kept in the
// source tree and, compressed and scrambled, in the library data block.
#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>
#include <variant>

#include "vigrunlog/TVigrunModuleOptions.h"

namespace {

using O = TVigrunModuleOptions;
using MemberPointer = std::variant<bool O::*, int O::*, QString O::*, TVigrunActionType O::*, std::uint8_t O::*>;

// A name as it appears in the text form, paired with a pointer to the member it sets. The variant
// lets a single table hold members of five types. FromText searches the table by name, ToText
// walks it in order, and std::visit in both picks the conversion for the member's type.
struct OptionField {
  const char* name;
  MemberPointer member;
};

// Every option but the texts, the show flags and the filters, in the order the text form writes them.
const OptionField kOptionFields[] = {
    {"HandlerActive", &O::HandlerActive},
    {"DialogType", &O::DialogType},
    {"SendInBackground", &O::SendInBackground},
    {"WriteLogFile", &O::WriteLogFile},
    {"LogFileName", &O::LogFileName},
    {"MaxReports", &O::MaxReports},
    {"AddModulesAndProcesses", &O::AddModulesAndProcesses},
    {"AddAssemblerAndCPU", &O::AddAssemblerAndCPU},
    {"InsertReproduceText", &O::InsertReproduceText},
    {"DeleteLogOnVersionChange", &O::DeleteLogOnVersionChange},
    {"DetectDuplicates", &O::DetectDuplicates},
    {"InsertCustomData", &O::InsertCustomData},
    {"RepeatCrashAction", &O::RepeatCrashAction},
    {"RepeatCrashCount", &O::RepeatCrashCount},
    {"RepeatCrashMinutes", &O::RepeatCrashMinutes},
    {"TerminateButtonAction", &O::TerminateButtonAction},
    {"StacksOfRunTimeThreads", &O::StacksOfRunTimeThreads},
    {"StacksOfSystemThreads", &O::StacksOfSystemThreads},
    {"PumpMessages", &O::PumpMessages},
    {"MainModuleInCharge", &O::MainModuleInCharge},
    {"ReportSafeCall", &O::ReportSafeCall},
    {"CallStandardHandler", &O::CallStandardHandler},
    {"ShowProcedureEntries", &O::ShowProcedureEntries},
    {"ShowUnitEntries", &O::ShowUnitEntries},
    {"SendChecked", &O::SendChecked},
    {"ScreenshotChecked", &O::ScreenshotChecked},
    {"ShowCopyToClipboard", &O::ShowCopyToClipboard},
    {"StartDetailed", &O::StartDetailed},
    {"ShowDetailsButton", &O::ShowDetailsButton},
    {"OwnLook", &O::OwnLook},
    {"StayOnTop", &O::StayOnTop},
    {"FirstTab", &O::FirstTab},
    {"SupportURL", &O::SupportURL},
    {"ShowCustomButton", &O::ShowCustomButton},
    {"TerminateButtonAfter", &O::TerminateButtonAfter},
    {"AutoCloseSeconds", &O::AutoCloseSeconds},
    {"ShowSendProgress", &O::ShowSendProgress},
    {"AskReproduceText", &O::AskReproduceText},
    {"ReproduceText", &O::ReproduceText},
    {"UserEmail", &O::UserEmail},
    {"MailDelivery", &O::MailDelivery},
    {"WebDelivery", &O::WebDelivery},
    {"ListSeparator", &O::ListSeparator},
    {"MailAddresses", &O::MailAddresses},
    {"MailSubject", &O::MailSubject},
    {"MailMessage", &O::MailMessage},
    {"SenderAddress", &O::SenderAddress},
    {"SMTPHost", &O::SMTPHost},
    {"SMTPPort", &O::SMTPPort},
    {"SMTPUser", &O::SMTPUser},
    {"SMTPPassword", &O::SMTPPassword},
    {"DNSServers", &O::DNSServers},
    {"PublicDNSServer", &O::PublicDNSServer},
    {"WebURL", &O::WebURL},
    {"WebPort", &O::WebPort},
    {"WebUser", &O::WebUser},
    {"WebPassword", &O::WebPassword},
    {"ProxyURL", &O::ProxyURL},
    {"ProxyPort", &O::ProxyPort},
    {"ProxyUser", &O::ProxyUser},
    {"ProxyPassword", &O::ProxyPassword},
    {"TrackerUser", &O::TrackerUser},
    {"TrackerPassword", &O::TrackerPassword},
    {"TrackerProject", &O::TrackerProject},
    {"TrackerCategory", &O::TrackerCategory},
    {"TrackerAssignTo", &O::TrackerAssignTo},
    {"TrackerTrialID", &O::TrackerTrialID},
    {"TrackerMaxCount", &O::TrackerMaxCount},
    {"AttachedFiles", &O::AttachedFiles},
    {"ZipPassword", &O::ZipPassword},
    {"AttachScreenshot", &O::AttachScreenshot},
    {"AttachXML", &O::AttachXML},
    {"AddComputerNameToFiles", &O::AddComputerNameToFiles},
    {"AddDateTimeToFiles", &O::AddDateTimeToFiles},
    {"AllLogsInMailBody", &O::AllLogsInMailBody},
    {"ShowResultMessage", &O::ShowResultMessage},
    {"CopyReportOnFailure", &O::CopyReportOnFailure},
    {"KeepZipOnFailure", &O::KeepZipOnFailure},
    {"ResendPendingReports", &O::ResendPendingReports},
    {"FreezeDetection", &O::FreezeDetection},
    {"FreezeTimeout", &O::FreezeTimeout},
    {"LeakFlags", &O::LeakFlags},
};

[[noreturn]] void Refuse(int line, const QString& why) {
  throw std::runtime_error(QStringLiteral("options line %1: %2").arg(line).arg(why).toStdString());
}

// "\r", "\n", "\t" and "\\" stand for their characters, so that a value stays on one line.
QString Unescape(const QString& value) {
  QString out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    // Any other character, and a backslash that is the value's last character, is copied
    // unchanged.
    if (value[i] != QLatin1Char('\\') || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    // A backslash followed by r, n or t gives that control character, and a backslash followed by
    // anything else gives only the second character. A doubled backslash therefore yields one
    // backslash.
    const QChar next = value[++i];
    out += next == QLatin1Char('r') ? QChar(u'\r') : next == QLatin1Char('n') ? QChar(u'\n')
         : next == QLatin1Char('t') ? QChar(u'\t') : next;
  }
  return out;
}

// Escape undoes nothing that Unescape would not restore: every backslash is doubled, so
// Unescape(Escape(s)) gives back s. Spaces at either end are not escaped, however, so FromText's
// trimming removes them.
QString Escape(const QString& value) {
  QString out;
  for (QChar c : value) {
    if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
    else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t')) out += QStringLiteral("\\t");
    else out += c;
  }
  return out;
}

// Case is ignored, so "TRUE", "Yes" and "1" are all true. Any other word, including an empty
// value, raises.
bool ToBool(const QString& value, int line) {
  const QString v = value.toLower();
  if (v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes")) return true;
  if (v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("no")) return false;
  Refuse(line, QStringLiteral("'%1' is not true or false").arg(value));
}

int ToInt(const QString& value, int line) {
  bool ok = false;
  // toInt fails on text that is not a decimal integer or that lies outside int's range, and either
  // failure raises.
  const int n = value.toInt(&ok);
  if (!ok) Refuse(line, QStringLiteral("'%1' is not an integer").arg(value));
  return n;
}

int InRange(const QString& value, int line, int low, int high) {
  const int n = ToInt(value, line);
  // Both bounds are inclusive. For example, "3" with 0 to 2 raises "'3' is not from 0 to 2".
  if (n < low || n > high) Refuse(line, QStringLiteral("'%1' is not from %2 to %3").arg(value).arg(low).arg(high));
  return n;
}

TVigrunExceptionFilter ToFilter(const QString& value, int line) {
  const QStringList parts = value.split(QLatin1Char('|'));
  // Only the first six fields are split off. The message is the rest rejoined with '|', so a
  // message may itself contain '|': "true|Foo|1|0|2|1|a|b" gives the message "a|b". Fewer than
  // seven parts raise.
  if (parts.size() < 7) Refuse(line, QStringLiteral("a class filter has 7 fields parted by '|'"));
  TVigrunExceptionFilter f;
  f.Active = ToBool(parts[0].trimmed(), line);
  f.ExceptionClass = parts[1].trimmed();
  f.HandledState = static_cast<TVigrunHandledState>(InRange(parts[2].trimmed(), line, 0, 2));
  f.HandlerType = static_cast<TVigrunHandlerType>(InRange(parts[3].trimmed(), line, 0, 2));
  // The dialog type allows 0 to 3, while the three enum fields allow only 0 to 2. Only the message
  // is unescaped; the class name is taken as written.
  f.DialogType = InRange(parts[4].trimmed(), line, 0, 3);
  f.ActionType = static_cast<TVigrunActionType>(InRange(parts[5].trimmed(), line, 0, 2));
  f.Message = Unescape(parts.mid(6).join(QLatin1Char('|')));
  return f;
}

}  // namespace

TVigrunModuleOptionsEx TVigrunModuleOptionsEx::FromText(const QString& text) {
  // Options start from their default-constructed values, so an option that no line names keeps its
  // default. A later line for the same option replaces an earlier one, while ClassFilter lines
  // accumulate in order.
  TVigrunModuleOptionsEx options;
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int n = 0; n < lines.size(); ++n) {
    // The text is split on '\n' only; trimming drops a trailing '\r', so CRLF text reads the same.
    // '#' marks a comment only at the start of a trimmed line.
    const QString line = lines[n].trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Only the first '=' splits name from value, so a value may itself contain '='.
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0) Refuse(n + 1, QStringLiteral("no '=' in '%1'").arg(line.left(40)));
    const QString name = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    if (name.startsWith(QLatin1String("Text."))) {
      // The index after "Text." must lie from 0 to kVigrunTextCount - 1; for example, "Text.158"
      // raises.
      const int index = InRange(name.mid(5), n + 1, 0, kVigrunTextCount - 1);
      options.Texts[index] = Unescape(value);
      continue;
    }
    if (name == QLatin1String("ClassFilter")) {
      options.ClassFilters.push_back(ToFilter(value, n + 1));
      continue;
    }
    if (name == QLatin1String("ShowItems")) {
      // Exactly one character per general item, each 0 or 1, with character i setting item i.
      if (value.size() != kVigrunGeneralItemCount || value.contains(QRegularExpression(QStringLiteral("[^01]"))))
        Refuse(n + 1, QStringLiteral("ShowItems holds %1 flags of 0 or 1").arg(kVigrunGeneralItemCount));
      for (int i = 0; i < kVigrunGeneralItemCount; ++i) options.ShowItems[i] = value[i] == QLatin1Char('1');
      continue;
    }
    const OptionField* field = nullptr;
    for (const OptionField& o : kOptionFields)
      if (name == QLatin1String(o.name)) field = &o;
    if (!field) Refuse(n + 1, QStringLiteral("unknown option '%1'").arg(name));
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(options.*member)>;
          // An int member takes any integer, and an action type takes 0 to 2. The last branch
          // serves the std::uint8_t members, which take 0 to 255.
          if constexpr (std::is_same_v<T, bool>) options.*member = ToBool(value, n + 1);
          else if constexpr (std::is_same_v<T, int>) options.*member = ToInt(value, n + 1);
          else if constexpr (std::is_same_v<T, QString>) options.*member = Unescape(value);
          else if constexpr (std::is_same_v<T, TVigrunActionType>) options.*member = static_cast<T>(InRange(value, n + 1, 0, 2));
          else options.*member = static_cast<std::uint8_t>(InRange(value, n + 1, 0, 255));
        },
        field->member);
  }
  return options;
}

// Lines come out in a fixed order: the table fields, then ShowItems, then one ClassFilter line per
// filter, then the changed texts. Each is in the form FromText reads.
QString TVigrunModuleOptionsEx::ToText() const {
  QString text;
  const TVigrunModuleOptions& self = *this;
  for (const OptionField& o : kOptionFields) {
    QString value;
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(self.*member)>;
          if constexpr (std::is_same_v<T, bool>) value = self.*member ? QStringLiteral("true") : QStringLiteral("false");
          else if constexpr (std::is_same_v<T, QString>) value = Escape(self.*member);
          else value = QString::number(static_cast<int>(self.*member));
        },
        o.member);
    text += QLatin1String(o.name) + QStringLiteral(" = ") + value + QLatin1Char('\n');
  }
  QString show;
  for (bool s : ShowItems) show += s ? QLatin1Char('1') : QLatin1Char('0');
  text += QStringLiteral("ShowItems = ") + show + QLatin1Char('\n');
  for (const TVigrunExceptionFilter& f : ClassFilters)
    text += QStringLiteral("ClassFilter = %1|%2|%3|%4|%5|%6|%7\n")
                .arg(f.Active ? QStringLiteral("true") : QStringLiteral("false"), f.ExceptionClass)
                .arg(static_cast<int>(f.HandledState))
                .arg(static_cast<int>(f.HandlerType))
                .arg(f.DialogType)
                .arg(static_cast<int>(f.ActionType))
                .arg(Escape(f.Message));
  const auto defaults = DefaultTexts();
  // Only texts that differ from their defaults are written, under their index as "Text.N".
  for (int i = 0; i < kVigrunTextCount; ++i)
    if (Texts[i] != defaults[i]) text += QStringLiteral("Text.%1 = %2\n").arg(i).arg(Escape(Texts[i]));
  return text;
}
