// A project description built with XMLCreate, saved beside the demo, shown as
// written, and read back with XMLParse.
#include <windows.h>

#include <cstdio>
#include <string>

#include "demo.h"
#include "qk_xml.h"

namespace {

const wchar_t* W(const unsigned short* text) { return reinterpret_cast<const wchar_t*>(text); }

void PrintFile(const std::wstring& path) {
  // Opened in binary so CR LF pairs reach the printout unchanged and can be marked.
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) {
    printf("  (cannot read the file)\n");
    return;
  }
  std::string bytes;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  fclose(file);
  // The file is UTF-8, as its declaration says.
  std::wstring text(bytes.size(), L'\0');
  // MultiByteToWideChar returns 0 on failure, which leaves text empty and prints nothing.
  text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(),
                                                      static_cast<int>(bytes.size()), text.data(),
                                                      static_cast<int>(text.size()))));
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(start, end - start);
    // CR LF line ends are marked in the printout rather than shown raw.
    bool crlf = !line.empty() && line.back() == L'\r';
    if (crlf) line.pop_back();
    printf("  | ");
    PrintWide(line.c_str());
    printf("%s\n", crlf ? "  [CR LF]" : "");
    start = end + 1;
  }
}

}  // namespace

void RunXmlDemo(const DemoContext& ctx) {
  Section("XML: build and save with XMLCreate");
  std::wstring folder = ctx.folder + L"\\DemoFiles";
  CreateDirectoryW(folder.c_str(), nullptr);
  std::wstring path = folder + L"\\Project.xml";

  {
    XMLCreate create;
    // A null parent makes project the document's root element.
    void** project = create.AddElementNode(nullptr, U(L"project"));
    create.AddAttributeValue(project, U(L"version"), U(L"3"));
    create.AddCommentNode(project, nullptr, U(L"written by the demo host"));
    void** title = create.AddElementNode(project, U(L"title"));
    create.AddElementValue(title, U(L"Caf\u00E9 & \"Cr\u00E8me\""));
    void** clips = create.AddElementNode(project, U(L"clips"));
    // Names in any script: the file holds them as UTF-8.
    const wchar_t* names[] = {L"intro.mp4", L"scene <2>.mov", L"\u00FCber \u6620\u50CF.wmv"};
    for (int i = 0; i < 3; ++i) {
      void** clip = create.AddElementNode(clips, U(L"clip"));
      create.AddAttributeValue(clip, U(L"id"), U(std::to_wstring(i + 1)));
      create.AddAttributeValue(clip, U(L"file"), U(names[i]));
      // Each clip handle is released inside the loop once its attributes are set.
      create.ReleaseNode(&clip);
    }
    // The XMLCreate object lives only in this block, so it is gone before the file is read back
    // below.
    int saved = create.SaveXml(U(path));
    printf("SaveXml: %d  -> ", saved);
    PrintWide(path.c_str());
    printf("\n");
    printf("SaveXml into a missing folder: %d\n",
           create.SaveXml(U(folder + L"\\missing\\Project.xml")));
  }
  printf("The file as written:\n");
  PrintFile(path);

  Section("XML: read back with XMLParse");
  XMLParse parse;
  printf("Load: %d\n", parse.Load(U(path)));
  void** project = parse.GetNode(nullptr, U(L"project"), 0);
  // One 4096-unit buffer receives every value read below.
  unsigned short out[4096];
  if (parse.GetAttributeValue(project, U(L"version"), out)) {
    printf("project version: ");
    PrintWide(W(out));
    printf("\n");
  }
  if (parse.GetElementValue(project, U(L"title"), out)) {
    printf("title: ");
    PrintWide(W(out));
    printf("\n");
  }
  // A null name counts every child, so the comment node adds one to the two elements.
  printf("children of project (comment included): %d\n",
         parse.GetNamedNodeCount(project, nullptr));
  void** clips = parse.GetNode(project, U(L"clips"), 0);
  int count = parse.GetNamedNodeCount(clips, U(L"clip"));
  printf("clips: %d\n", count);
  for (int i = 0; i < count; ++i) {
    void** clip = parse.GetNode(clips, U(L"clip"), i);
    printf("  clip %d:", i);
    for (int a = 0; a < parse.GetAttributeCount(clip); ++a) {
      // Reads by index with no name buffer, so out holds only the value.
      parse.GetAttributeValue(clip, a, nullptr, out);
      printf(" [");
      PrintWide(W(out));
      printf("]");
    }
    printf("\n");
  }
  printf("GetNodeValue(clips) names the node: ");
  PrintWide(W(parse.GetNodeValue(clips)));
  printf("\n");

  // A document nested deeper than the library accepts is refused, not parsed.
  std::wstring deepPath = folder + L"\\Deep.xml";
  // 100000 "<a>" tags and as many "</a>" tags: 700000 bytes in one file.
  FILE* deep = _wfopen(deepPath.c_str(), L"wb");
  if (deep) {
    for (int i = 0; i < 100000; ++i) fputs("<a>", deep);
    for (int i = 0; i < 100000; ++i) fputs("</a>", deep);
    fclose(deep);
  }
  // The XMLParse object that loaded Project.xml is reused for this second Load.
  printf("Load of a document nested 100000 levels deep: %d\n", parse.Load(U(deepPath)));
}
