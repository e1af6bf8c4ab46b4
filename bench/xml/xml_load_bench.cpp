// What screening costs a load: XMLParse::Load (one read, screen, parse of the
// screened text) against TinyXML's load from the stream alone, on a document
// of some 4 MB written to the current folder. Target: a ratio of 1.15 at most.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "qk_xml.h"
#include "xml/xml_screen.h"

namespace {

// Times work the given number of times on the monotonic clock and returns the shortest run in
// milliseconds.
double BestMilliseconds(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    if (took.count() < best) best = took.count();
  }
  return best;
}

std::string Document() {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<project version=\"3\">\n";
  // Appends one clip per step until the text reaches 4 MiB; each clip carries an escaped
  // ampersand, a byte above 0x7F and a comment.
  for (int i = 0; text.size() < 4 * 1024 * 1024; ++i) {
    std::string n = std::to_string(i);
    text += "    <clip id=\"" + n + "\" file=\"clip" + n + ".mp4\">\n        <name>Clip " + n +
            "</name>\n        <note>cut &amp; trimmed, caf\xE9 scene " + n +
            "</note>\n        <!-- reviewed -->\n    </clip>\n";
  }
  return text + "</project>\n";
}

}  // namespace

int main() {
  const wchar_t* path = L"xml_load_bench.xml";
  const std::string text = Document();
  // Written in binary so both loaders read exactly the bytes of text.
  FILE* out = _wfopen(path, L"wb");
  if (out == nullptr) return 1;
  fwrite(text.data(), 1, text.size(), out);
  fclose(out);

  const int runs = 5;
  bool ok = true;
  double tinyxml = BestMilliseconds(runs, [&] {
    TiXmlDocument document;
    FILE* file = _wfopen(path, L"rb");
    // ok is combined across every run, so one failure anywhere makes the exit code 1.
    ok = file && document.LoadFile(file, TIXML_ENCODING_LEGACY) && ok;
    if (file) fclose(file);
  });
  double load = BestMilliseconds(runs, [&] {
    XMLParse parse;
    // The path is passed as 16-bit units, which matches wchar_t on Windows.
    ok = parse.Load(reinterpret_cast<const unsigned short*>(path)) == 1 && ok;
  });
  double screen = BestMilliseconds(runs, [&] {
    // Screens the text already in memory with no file read, so its cost shows apart from Load's
    // read and parse.
    ok = ScreenXmlFile(text.data(), text.size()).accept && ok;
  });
  _wremove(path);

  printf("document: %.1f MB, best of %d runs\n", text.size() / 1048576.0, runs);
  printf("TinyXML LoadFile from stream (baseline): %8.1f ms\n", tinyxml);
  // Ratios are over the TinyXML time, so 1.15 would mean Load takes 15% longer.
  printf("XMLParse::Load (read, screen, parse):    %8.1f ms  ratio %.2f (target at most 1.15)\n",
         load, load / tinyxml);
  printf("ScreenXmlFile alone, in memory:          %8.1f ms  ratio %.2f\n", screen,
         screen / tinyxml);
  if (!ok) printf("a load failed\n");
  return ok ? 0 : 1;
}
