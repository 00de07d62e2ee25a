#pragma once
// Errors raised by the JSON document class: a signed error number, a source and a
// description. The class's own errors have the source "JsonBag" and numbers from
// 0x80049900 to 0x800499C0; runtime errors (invalid argument, subscript out of range,
// invalid property value, ...) carry their standard number and text and an empty source.
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <exception>

namespace vx {

namespace jsonerr {
inline constexpr qint32 IsArrayChange = qint32(0x80049900u);       // -2147182336
inline constexpr qint32 KeyMissing = qint32(0x80049904u);          // -2147182332
inline constexpr qint32 ArrayByKey = qint32(0x80049908u);          // -2147182328
inline constexpr qint32 SimpleItemJson = qint32(0x8004990Au);      // -2147182326
inline constexpr qint32 KeyNotFound = qint32(0x8004990Cu);         // -2147182324
inline constexpr qint32 NotJsonBag = qint32(0x8004990Du);          // -2147182323
inline constexpr qint32 ArrayChangeByKey = qint32(0x8004990Eu);    // -2147182322
inline constexpr qint32 ObjectChangeByIndex = qint32(0x80049910u); // -2147182320
inline constexpr qint32 RemoveByKeyInArray = qint32(0x8004991Cu);  // -2147182308
inline constexpr qint32 EmptyValue = qint32(0x80049920u);          // -2147182304
inline constexpr qint32 SecondDecimalPoint = qint32(0x80049924u);  // -2147182300
inline constexpr qint32 DigitExpected = qint32(0x80049928u);       // -2147182296
inline constexpr qint32 SecondExponentSign = qint32(0x8004992Cu);  // -2147182292
inline constexpr qint32 NumberRanOffEnd = qint32(0x80049930u);     // -2147182288
inline constexpr qint32 NumberParse = qint32(0x80049934u);         // -2147182284
inline constexpr qint32 InvalidStringChar = qint32(0x80049938u);   // -2147182280
inline constexpr qint32 BadValue = qint32(0x8004993Cu);            // -2147182276
inline constexpr qint32 SerializeFailed = qint32(0x80049940u);     // -2147182272
inline constexpr qint32 UnsupportedType = qint32(0x80049944u);     // -2147182268
inline constexpr qint32 Expected = qint32(0x800499A0u);            // -2147182176
inline constexpr qint32 BadEscape = qint32(0x800499B0u);           // -2147182160
inline constexpr qint32 UnexpectedColon = qint32(0x800499C0u);     // -2147182144

// Runtime errors.
inline constexpr qint32 InvalidCall = 5;            // "Invalid procedure call or argument"
inline constexpr qint32 Overflow = 6;               // "Overflow"
inline constexpr qint32 OutOfMemory = 7;            // "Out of memory"
inline constexpr qint32 SubscriptOutOfRange = 9;    // "Subscript out of range"
inline constexpr qint32 TypeMismatch = 13;          // "Type mismatch"
inline constexpr qint32 OutOfStackSpace = 28;       // "Out of stack space"
inline constexpr qint32 InvalidUseOfNull = 94;      // "Invalid use of Null"
inline constexpr qint32 InvalidPropertyValue = 380; // "Invalid property value"
inline constexpr qint32 ObjectRequired = 424;       // "Object required"
} // namespace jsonerr

class JsonError : public std::exception {
public:
    JsonError(qint32 number, QString source, QString description);
    // A runtime error with its standard text and an empty source.
    static JsonError runtime(qint32 number);
    // An error of the class itself (source "JsonBag").
    static JsonError own(qint32 number, QString description);

    qint32 number() const noexcept { return m_number; }
    const QString &source() const noexcept { return m_source; }
    const QString &description() const noexcept { return m_description; }
    // "Error <number>: <description>" in UTF-8.
    const char *what() const noexcept override { return m_what.constData(); }

private:
    qint32 m_number;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};

} // namespace vx
