// Reads JSON text (UTF-8) on standard input, parses it into a JsonBag and writes the bag's
// JSON (UTF-8, no line break added) on standard output; exit code 0.
//   --indent   one item per line: Whitespace on, indent 4, CR LF
//   --decimal  numbers read as decimals (DecimalMode)
// On an error: "Error <signed number>: <description>" and a line break on standard output,
// exit code 1. Unknown options: usage on standard error, exit code 2.
#include <vx/jsonbag.h>

#include <QStringDecoder>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char **argv)
{
    bool indent = false, decimal = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--indent") == 0) {
            indent = true;
        } else if (std::strcmp(argv[i], "--decimal") == 0) {
            decimal = true;
        } else {
            std::fprintf(stderr, "usage: jsonbag_tool [--indent] [--decimal] < input.json\n");
            return 2;
        }
    }

    std::string input;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
        input.append(chunk, got);

    try {
        vx::JsonBag bag;
        bag.setDecimalMode(decimal);
        bag.setWhitespace(indent);
        // A leading byte-order mark stays in the text: the bag sees what was sent.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString text = utf8.decode(QByteArrayView(input.data(), qsizetype(input.size())));
        bag.setJson(text);
        const QByteArray out = bag.json().toUtf8();
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        std::fflush(stdout);
        return 0;
    } catch (const vx::JsonError &e) {
        std::fprintf(stdout, "%s\n", e.what());
        return 1;
    }
}
