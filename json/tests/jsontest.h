#pragma once
// Helpers shared by the JSON tests.
#include <vx/jsonbag.h>

#include <QString>
#include <QTest>

namespace jsontest {

struct Caught {
    bool raised = false;
    qint32 number = 0;
    QString source;
    QString description;
};

// Runs f and reports the JsonError it raised, if any.
template <typename F>
Caught caught(F &&f)
{
    Caught c;
    try {
        f();
    } catch (const vx::JsonError &e) {
        c.raised = true;
        c.number = e.number();
        c.source = e.source();
        c.description = e.description();
    }
    return c;
}

// A value as JSON text (a bag as its JSON, a simple value as it appears in an array).
inline QString show(const vx::JsonValue &value)
{
    if (value.isBag())
        return value.toBag().json();
    vx::JsonBag holder;
    holder.setIsArray(true);
    holder.setItem(vx::JsonKey::null(), value);
    const QString text = holder.json();
    return text.mid(1, text.size() - 2);
}

inline vx::JsonBag parsed(const QString &text, bool decimalMode = false)
{
    vx::JsonBag bag;
    bag.setDecimalMode(decimalMode);
    bag.setJson(text);
    return bag;
}

} // namespace jsontest

namespace QTest {
template <>
inline char *toString(const vx::JsonValue &value)
{
    QString text;
    try {
        text = jsontest::show(value) + QStringLiteral(" (type ") + QString::number(value.varType()) + QLatin1Char(')');
    } catch (const vx::JsonError &e) {
        text = QStringLiteral("<type ") + QString::number(value.varType()) + QLatin1Char('>');
    }
    return qstrdup(text.toUtf8().constData());
}
} // namespace QTest

Q_DECLARE_METATYPE(vx::JsonValue)
