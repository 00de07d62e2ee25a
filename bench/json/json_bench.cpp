// Parse and serialise of the same documents with JsonBag and with nlohmann::json:
//  - Rooms: an in-house style list of about 1 MB (thousands of room objects, four members);
//  - Deep:  about 100 KB of deep nesting and long strings with escapes.
// JsonBag reads and writes QString (UTF-16), nlohmann::json std::string (UTF-8); the
// *Utf8 variants include the conversion so that both start from and end with UTF-8 bytes.
#include <vx/jsonbag.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

// Appends room objects until the text reaches 1 MiB, which is checked before each object. The
// result ends a little over that size.
std::string roomsDocument()
{
    static const char *first[] = {"John", "Ann", "Zoë", "Pierre", "Jürgen", "Mary-Kate", "Li", "Aroha", "Sven", "Ngaio"};
    static const char *last[] = {"Smith", "O'Neill", "Müller", "Dubois", "Tanaka", "Van der Berg", "Ngata", "Kowalski",
                                 "García", "Brown"};
    std::string out = "{\"rooms\":[";
    unsigned seed = 12345;
    // This is a linear congruential step; the comma operator returns bits 8 to 23 of the new seed.
    // The fixed seed makes every build of the document the same.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int i = 0; out.size() < 1024 * 1024; ++i) {
        if (i > 0)
            out += ',';
        // The floor runs from 1 to 20 and the room within it from 1 to 40. For example, i = 0
        // gives 101, i = 40 gives 201, i = 799 gives 2040, and i = 800 starts again at 101.
        const int room = 100 * (1 + i / 40 % 20) + i % 40 + 1;
        // next() is at most 65535, so next() * 7 stays below 900000. The reservation numbers
        // therefore fall between 100000 and 558745.
        out += "{\"room\":\"" + std::to_string(room) + "\",\"name\":\"" + last[next() % 10] + ", " + first[next() % 10]
            + "\",\"res\":" + std::to_string(100000 + next() * 7 % 900000) + ",\"split\":\""
            + std::string(1, char('A' + next() % 4)) + "\"}";
    }
    out += "]}";
    return out;
}

// Appends pieces chosen by a multiplicative hash of salt until the length is reached, so it can
// overshoot by one piece. The pieces are already escaped JSON, so the text can go straight between
// quotes.
std::string longText(int length, unsigned salt)
{
    static const char *pieces[] = {"plain words ", "\\\"quoted\\\" ", "back\\\\slash ", "line\\nbreak ", "tab\\t ",
                                   "caf\xc3\xa9 ", "\\u00e9\\u4e2d ", "\xe8\xb0\xb7 ", "0123456789 "};
    std::string out;
    while (int(out.size()) < length)
        out += pieces[(salt = salt * 2654435761u + 1u) >> 28 & 7];
    return out;
}

// Each block nests 60 levels, alternating objects on even levels with arrays on odd ones, around a
// 1500-character string. Blocks are added until the array passes 100 KiB.
std::string deepDocument()
{
    std::string out = "[";
    for (int block = 0; out.size() < 100 * 1024; ++block) {
        if (block > 0)
            out += ',';
        const int depth = 60;
        for (int level = 0; level < depth; ++level) {
            // An object level ends with "next": so the next level becomes its value. An array
            // level ends with a comma so the next level becomes its last element.
            if (level % 2 == 0) {
                out.append("{\"level\":").append(std::to_string(level)).append(",\"note\":\"");
                out.append(longText(level % 10 == 0 ? 600 : 20, unsigned(level))).append("\",\"next\":");
            } else {
                out.append("[").append(std::to_string(level)).append(",true,null,");
            }
        }
        out.append("\"").append(longText(1500, unsigned(block))).append("\"");
        // Closes the levels innermost first, matching each level's opener by the same even/odd
        // test.
        for (int level = depth - 1; level >= 0; --level)
            out += level % 2 == 0 ? '}' : ']';
    }
    out += ']';
    return out;
}

// Both documents are built once, on the first call, and shared by every benchmark, so building
// them is never timed. A which of 0 gives Rooms; any other value gives Deep.
const std::string &document(int which)
{
    static const std::string rooms = roomsDocument();
    static const std::string deep = deepDocument();
    return which == 0 ? rooms : deep;
}

void finish(benchmark::State &state, const std::string &utf8)
{
    // Bytes are counted from the UTF-8 size for both libraries, so their throughput figures
    // compare directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(utf8.size()));
    state.SetLabel(std::to_string(utf8.size() / 1024) + " KiB");
}

void parseJsonBag(benchmark::State &state)
{
    const std::string &utf8 = document(int(state.range(0)));
    // The conversion happens before the loop, so only the QString parse is timed.
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    vx::JsonBag bag;
    for (auto _ : state) {
        bag.setJson(text);
        benchmark::DoNotOptimize(bag.count());
    }
    finish(state, utf8);
}

void parseJsonBagUtf8(benchmark::State &state)
{
    const std::string &utf8 = document(int(state.range(0)));
    vx::JsonBag bag;
    for (auto _ : state) {
        // Here the UTF-8 to QString conversion is inside the timed loop.
        bag.setJson(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        benchmark::DoNotOptimize(bag.count());
    }
    finish(state, utf8);
}

void parseNlohmann(benchmark::State &state)
{
    const std::string &utf8 = document(int(state.range(0)));
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(utf8);
        benchmark::DoNotOptimize(j.size());
    }
    finish(state, utf8);
}

void serialiseJsonBag(benchmark::State &state)
{
    const std::string &utf8 = document(int(state.range(0)));
    vx::JsonBag bag;
    // The document is parsed once before the loop, so only serialising is timed.
    bag.setJson(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    for (auto _ : state) {
        QString out = bag.json();
        benchmark::DoNotOptimize(out.size());
    }
    finish(state, utf8);
}

void serialiseJsonBagUtf8(benchmark::State &state)
{
    const std::string &utf8 = document(int(state.range(0)));
    vx::JsonBag bag;
    bag.setJson(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
    for (auto _ : state) {
        // The conversion back to UTF-8 is timed along with serialising.
        QByteArray out = bag.json().toUtf8();
        benchmark::DoNotOptimize(out.size());
    }
    finish(state, utf8);
}

void serialiseNlohmann(benchmark::State &state)
{
    const std::string &utf8 = document(int(state.range(0)));
    const nlohmann::json j = nlohmann::json::parse(utf8);
    for (auto _ : state) {
        std::string out = j.dump();
        benchmark::DoNotOptimize(out.size());
    }
    finish(state, utf8);
}

void documents(benchmark::internal::Benchmark *b)
{
    b->ArgName("doc")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}

} // namespace

// doc:0 = Rooms (1 MB), doc:1 = Deep (100 KB)
BENCHMARK(parseJsonBag)->Apply(documents);
BENCHMARK(parseJsonBagUtf8)->Apply(documents);
BENCHMARK(parseNlohmann)->Apply(documents);
BENCHMARK(serialiseJsonBag)->Apply(documents);
BENCHMARK(serialiseJsonBagUtf8)->Apply(documents);
BENCHMARK(serialiseNlohmann)->Apply(documents);

BENCHMARK_MAIN();
