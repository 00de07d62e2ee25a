// libFuzzer target for the JSON parser and serialiser. The first byte picks the settings
// and how the rest is read (UTF-8, or raw UTF-16 code units); then: parse, serialise,
// parse that text again, serialise again, and the two texts must be equal. A clone must
// write the same text, and every parse error must carry a known number and, where it has
// one, a position inside the text (1 to length + 1).
#include <vx/jsonbag.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void fail(const char *what, const QString &a = QString(), const QString &b = QString())
{
    std::fprintf(stderr, "jsonbag_fuzz: %s\n%s\n%s\n", what, a.toUtf8().constData(), b.toUtf8().constData());
    std::abort();
}

void checkError(const vx::JsonError &e, qsizetype length)
{
    using namespace vx::jsonerr;
    switch (e.number()) {
    case InvalidCall:
    case OutOfStackSpace:
    case NumberRanOffEnd:
        return;
    case EmptyValue:
    case SecondDecimalPoint:
    case DigitExpected:
    case SecondExponentSign:
    case NumberParse:
    case InvalidStringChar:
    case BadValue:
    case Expected:
    case BadEscape:
    case UnexpectedColon: {
        bool ok = false;
        const qlonglong position = e.description().section(QLatin1Char(' '), -1).toLongLong(&ok);
        if (!ok || position < 1 || position > length + 1)
            fail("error position outside the text", e.description());
        if (e.source() != QLatin1String("JsonBag"))
            fail("error source", e.source());
        return;
    }
    default: fail("unexpected error number", QString::number(e.number()), e.description());
    }
}

void configure(vx::JsonBag &bag, uint8_t flags)
{
    bag.setDecimalMode(flags & 2);
    bag.setWhitespace(flags & 4);
    bag.setWhitespaceNewLine(flags & 8 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
    bag.setWhitespaceIndent(qint16(1 + (flags >> 4) * 2));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    ++data;
    --size;
    QString text;
    if (flags & 1) {
        std::u16string units(size / 2, u'\0');
        std::memcpy(units.data(), data, units.size() * 2);
        text = QString::fromUtf16(units.data(), qsizetype(units.size()));
    } else {
        text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    }

    vx::JsonBag bag;
    configure(bag, flags);
    try {
        bag.setJson(text);
    } catch (const vx::JsonError &e) {
        checkError(e, text.size()); // what was parsed before the error is checked below
    }

    const QString first = bag.json();
    vx::JsonBag again;
    configure(again, flags);
    try {
        again.setJson(first);
    } catch (const vx::JsonError &e) {
        fail("serialised text does not parse", first, e.description());
    }
    const QString second = again.json();
    if (first != second)
        fail("round trip mismatch", first, second);
    if (bag.clone().json() != first)
        fail("clone writes another text", first);
    return 0;
}
