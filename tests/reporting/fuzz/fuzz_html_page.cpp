// libFuzzer target: the web page reader of the tracker dialogues over any bytes (broken markup,
// deep nesting, endless attributes) must neither crash nor hang.
#include <cstdint>

#include "delivery/html_page.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray html = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const THtmlPage page = THtmlPage::Parse(html);
  page.FieldValue(QStringLiteral("project_id"));
  page.OptionValue(QStringLiteral("project_id"), QStringLiteral("Tessaly"));
  for (const QString& link : page.Links())
    if (link.size() > html.size() * 6 + 16) __builtin_trap();  // nothing comes from nowhere
  return 0;
}
