// Listing the downloads folder ("Unuploaded Quotes") with 2,000 and 8,000 quote documents
// and as many purchase orders beside them, which are skipped.
#include "frmquotes.h"

#include <benchmark/benchmark.h>
#include <vx/messages.h>
#include <vx/testfolder.h>

namespace {

void ListDocuments(benchmark::State &state)
{
    const int documents = int(state.range(0));
    vx::test::ProgramFolder folder;
    vx::MessageScript messages;
    for (int i = 0; i < documents; ++i) {
        for (const char *prefix : {"QUOTEDOC", "PURCHDOC"})
            folder.writeBytes(QStringLiteral("downloads/%1_Main_%2_Q%3_20261212101500.txt")
                                  .arg(QLatin1String(prefix))
                                  .arg(1000 + i)
                                  .arg(i),
                              "INVNUMBER,Q1\r\n<DETAIL>\r\nWidget,ABC1,2,10.50,0,21\r\n");
    }
    quotes::frmQuotes form;
    form.cmdShow_Click();   // documents seen once before, as after a check
    for (auto _ : state) {
        form.cmdShow_Click();
        if (form.Grid1->rows() != documents + 2)
            state.SkipWithError("not every document was listed");
    }
    state.SetItemsProcessed(state.iterations() * documents);
}

} // namespace

BENCHMARK(ListDocuments)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->Iterations(3);
