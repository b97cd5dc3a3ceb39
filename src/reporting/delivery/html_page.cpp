// The parser never reaches the network, reports no errors and recovers from broken markup; the
// walk over its tree is iterative, so that deeply nested markup cannot exhaust the stack.
#include "html_page.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <vector>

namespace {

QString Attribute(xmlNode* node, const char* name) {
  // xmlGetProp hands back a copy the caller owns, hence xmlFree once it is turned into a QString.
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

bool HasAttribute(xmlNode* node, const char* name) { return xmlHasProp(node, reinterpret_cast<const xmlChar*>(name)) != nullptr; }

QString Text(xmlNode* node) {
  // The content is the text of every descendant joined, so markup inside a textarea or an option
  // adds only its text.
  xmlChar* content = xmlNodeGetContent(node);
  if (!content) return {};
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(content));
  xmlFree(content);
  return text;
}

// Case-insensitive, so "INPUT" and "input" are the same element.
bool Is(xmlNode* node, const char* name) { return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0; }

}  // namespace

THtmlPage THtmlPage::Parse(const QByteArray& html) {
  THtmlPage page;
  htmlDocPtr document = htmlReadMemory(html.constData(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!document) return page;
  std::vector<xmlNode*> pending;
  if (xmlNode* root = xmlDocGetRootElement(document)) pending.push_back(root);
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    // Children are pushed last first, so the first child is popped first and the tree is walked in
    // document order; that is why a later field of the same name overwrites an earlier one.
    for (xmlNode* child = node->last; child; child = child->prev)
      if (child->type == XML_ELEMENT_NODE) pending.push_back(child);
    if (Is(node, "a") && HasAttribute(node, "href")) page.links_ << Attribute(node, "href");
    // A form without an action attribute still adds an empty entry.
    if (Is(node, "form")) page.actions_ << Attribute(node, "action");
    const QString name = Attribute(node, "name");
    // Elements without a name are no fields; their links and actions were taken above already.
    if (name.isEmpty()) continue;
    if (Is(node, "input")) {
      const QString type = Attribute(node, "type").toLower();
      // Of radio buttons and check boxes only the checked one counts.
      if ((type == QLatin1String("radio") || type == QLatin1String("checkbox")) && !HasAttribute(node, "checked")) {
        // Example: under the name "r", an unchecked radio "a" inserts "", a checked "b" then
        // overwrites it with its value, and a later unchecked one leaves that in place.
        if (!page.values_.contains(name)) page.values_.insert(name, QString());
        continue;
      }
      page.values_.insert(name, Attribute(node, "value"));
    } else if (Is(node, "textarea")) {
      page.values_.insert(name, Text(node));
    } else if (Is(node, "select")) {
      // operator[] creates the list even when the select holds no options.
      std::vector<THtmlOption>& options = page.lists_[name];
      std::vector<xmlNode*> inside{node};
      while (!inside.empty()) {
        xmlNode* n = inside.back();
        inside.pop_back();
        // Options inside an optgroup are found too, at any depth.
        for (xmlNode* c = n->last; c; c = c->prev)
          if (c->type == XML_ELEMENT_NODE) inside.push_back(c);
        if (!Is(n, "option")) continue;
        const QString text = Text(n).trimmed();
        options.push_back({HasAttribute(n, "value") ? Attribute(n, "value") : text, text, HasAttribute(n, "selected")});
      }
      // The value is the last selected option's, else the first option's, else empty.
      QString chosen = options.empty() ? QString() : options.front().Value;
      for (const THtmlOption& o : options)
        if (o.Selected) chosen = o.Value;
      page.values_.insert(name, chosen);
    }
  }
  // Everything kept was copied into QStrings, so nothing points into the freed tree.
  xmlFreeDoc(document);
  return page;
}

// Tells a field with an empty value from no field at all, which FieldValue cannot.
bool THtmlPage::HasField(const QString& name) const { return values_.contains(name); }

QString THtmlPage::FieldValue(const QString& name) const { return values_.value(name); }

QString THtmlPage::OptionValue(const QString& list, const QString& text) const {
  for (const THtmlOption& o : Options(list))
    if (o.Text.compare(text.trimmed(), Qt::CaseInsensitive) == 0) return o.Value;
  return {};
}

const std::vector<THtmlOption>& THtmlPage::Options(const QString& list) const {
  // Unknown lists get this empty vector, so the returned reference stays valid.
  static const std::vector<THtmlOption> none;
  const auto found = lists_.constFind(list);
  return found == lists_.constEnd() ? none : *found;
}
