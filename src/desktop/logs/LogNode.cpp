/*
 * Reads and writes one session-log record. setField fills a field by element name while reading,
 * optypeValue turns the operation text into a number, and flattenSelfToXML writes a <record>
 * element with escaped, tab-indented children.
 */
#include "desktop/logs/LogNode.h"

#include "common/logging/XmlText.h"

#include <QRegularExpression>

namespace {

QString element(const char *name, const QString &value)
{
    return QStringLiteral("\t<%1>%2</%1>\n").arg(QLatin1String(name), XmlText::escapedXmlText(value));
}

}  // namespace

int LogNode::optypeValue() const
{
    static const QRegularExpression leadingInteger(QStringLiteral("^\\s*[+-]?\\d+"));
    // Takes the leading integer after optional spaces and sign, so " 7 done" gives 7, and text
    // with no leading digits gives 0.
    return leadingInteger.match(optype).captured().trimmed().toInt();
}

bool LogNode::setField(const QString &name, const QString &value)
{
    QString *const fields[] = {&datetime, &uname,   &files, &filesinsync, &status, &duration,
                               &optype,   &content, &lpath, &logfile,     &logname};
    static const char *const names[] = {"datetime", "uname",   "files", "filesinsync", "status", "duration",
                                        "optype",   "content", "lpath", "logfile",     "logname"};
    // The two tables run in parallel; the matching name gets the value, and an unlisted name sets
    // nothing and returns false.
    for (size_t i = 0; i < std::size(names); ++i) {
        if (name == QLatin1String(names[i])) {
            *fields[i] = value;
            return true;
        }
    }
    return false;
}

QString LogNode::flattenSelfToXML() const
{
    // The operation is written as its number, so text after it is dropped and a non-numeric
    // operation is written as 0.
    return QStringLiteral("<record>\n") + element("datetime", datetime) + element("uname", uname) +
           element("files", files) + element("filesinsync", filesinsync) + element("status", status) +
           element("duration", duration) + element("content", content) +
           element("optype", QString::number(optypeValue())) + element("lpath", lpath) + element("logfile", logfile) +
           element("logname", logname) + QStringLiteral("</record>\n");
}
