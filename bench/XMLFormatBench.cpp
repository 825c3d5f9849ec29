// The tagged text reader and writer on a language file of realistic shape.

#include "core/text/LanguageManager.h"
#include "core/data/XMLNode.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

// Makes a language file in memory, with a German and an English entry for each id, and times three
// uses of it: parsing, writing back, and loading a manager from the parsed tree to format one
// text. Only the first parses inside the timed loop; the other two parse once beforehand.
std::wstring languageFile(int texts) {
    std::wstring text = L"\uFEFF<!-- texts -->\n<TEXTE DEF_LANGUAGE=\"DE\">\n";
    for (int i = 0; i < texts; ++i) {
        const std::wstring id = L"TEXT_" + std::to_wstring(i);
        text +=
            L"\t<TEXT NAME=\"" + id + L"\" LANG=\"DE\">\"|Ein Text mit %d Punkten f\u00fcr %s|\"</TEXT>\n";
        text += L"\t<TEXT NAME=\"" + id + L"\" LANG=\"EN\">\"|A text with %d points for %s|\"</TEXT>\n";
    }
    return text + L"</TEXTE>";
}

void BM_LoadText(benchmark::State& state) {
    const std::wstring text = languageFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Ostrel::XMLNode node;
        benchmark::DoNotOptimize(node.load(text, 1));
    }
    // Counts two bytes per character, whatever the width of wchar_t in memory.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_LoadText)->Arg(100)->Arg(2000);

void BM_WriteWide(benchmark::State& state) {
    Ostrel::XMLNode node;
    node.load(languageFile(static_cast<int>(state.range(0))), 1);
    for (auto _ : state) {
        // A fresh stream for each pass keeps the output from piling up.
        std::ostringstream out;
        node.writeWide(out);
        benchmark::DoNotOptimize(out.str().size());
    }
}
BENCHMARK(BM_WriteWide)->Arg(2000);

void BM_LanguageLoadAndFormat(benchmark::State& state) {
    Ostrel::XMLNode node;
    node.load(languageFile(2000), 1);
    for (auto _ : state) {
        Ostrel::LanguageManager manager;
        manager.load(node);
        // The ids run from TEXT_0 to TEXT_1999, so this one exists; 42 fills %d and Anna fills %s.
        benchmark::DoNotOptimize(manager.getText(L"TEXT_1000")->format(2, 42, L"Anna"));
    }
}
BENCHMARK(BM_LanguageLoadAndFormat);

} // namespace

BENCHMARK_MAIN();
