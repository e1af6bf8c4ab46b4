"""XML files between QK_Log's XML classes and Python's own XML code.

A file that xml.etree writes, with names and values in several scripts, must
read back through XMLParse as the same text; a file XMLCreate writes must be
UTF-8 that expat parses to the same names and values. The library's side runs
as xml_interop_tool.exe under Wine; texts cross as raw UTF-16 units.

Usage: check_xml_interop.py <emulator> <xml_interop_tool.exe>
"""
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import xml.parsers.expat
from pathlib import Path

ROOT = "Projekt\u00fc"
# element name, attribute name, attribute value, text, comment
ROWS = [
    ("Clip", "name", "\u00fcber \u6620\u50cf", "caf\u00e9 & <b> \"q\" 'a'", "\u00fc"),
    ("\u6620\u50cf", "\u540d\u524d", "\u65e5\u672c\u8a9e", "\u4e2d\u6587", "\u6ce8"),
    ("\u041a\u043b\u0438\u043f", "\u0438\u043c\u044f", "\u041f\u0440\u0438\u0432\u0435\u0442",
     "\u0434\u0430\u043d\u043d\u044b\u0435", "\u043a"),
    ("Emoji", "icon", "\U0001F600\U0001F3AC", "\U00020BB7\U0001D11E", "\U0001F600"),
    ("Clip", "name", "\u20ac 5", "\u00a0\u00ff\u0100", "x"),
]


def to_wine_path(path: Path) -> str:
    return "Z:" + str(path).replace("/", "\\")


def write_table(path: Path) -> None:
    lines = [ROOT] + ["\t".join(row) for row in ROWS]
    path.write_bytes(("\n".join(lines) + "\n").encode("utf-16-le"))


def read_result(path: Path) -> list:
    text = path.read_bytes().decode("utf-16-le")
    return [line.split("\t") for line in text.split("\n")[:-1]]


def run_tool(emulator: str, tool: str, *args) -> None:
    subprocess.run([emulator, tool, *args], check=True, stdin=subprocess.DEVNULL)


def expected_reading() -> list:
    return [[ROOT]] + [[name, value, value, text, "1"] for name, _, value, text, _ in ROWS]


def check_etree_file_reads(emulator: str, tool: str, folder: Path) -> list:
    root = ElementTree.Element(ROOT)
    for name, attribute, value, text, comment in ROWS:
        element = ElementTree.SubElement(root, name, {attribute: value})
        element.text = text
        element.append(ElementTree.Comment(comment))
    xml_path = folder / "etree.xml"
    ElementTree.ElementTree(root).write(xml_path, encoding="utf-8", xml_declaration=True)
    if not any(ord(c) > 0x7F for c in xml_path.read_bytes().decode("utf-8")):
        return ["xml.etree wrote no non-ASCII text: the check would prove nothing"]
    run_tool(emulator, tool, "read", to_wine_path(folder / "table.u16"),
             to_wine_path(xml_path), to_wine_path(folder / "etree.u16"))
    got = read_result(folder / "etree.u16")
    if got != expected_reading():
        return [f"XMLParse read xml.etree's file as {got!r},\n expected {expected_reading()!r}"]
    return []


def parse_with_expat(data: bytes) -> list:
    """The document as [root name, [name, attributes, text, comments]...]."""
    seen = []
    stack = []

    def start(name, attributes):
        if not stack:
            seen.append(name)
        else:
            seen.append([name, attributes, "", []])
        stack.append(name)

    def end(name):
        stack.pop()

    def characters(data):
        # An element's text, up to its comment (what follows is indent).
        if len(stack) == 2 and not seen[-1][3]:
            seen[-1][2] += data

    def comment(data):
        seen[-1][3].append(data)

    parser = xml.parsers.expat.ParserCreate()
    parser.StartElementHandler = start
    parser.EndElementHandler = end
    parser.CharacterDataHandler = characters
    parser.CommentHandler = comment
    parser.Parse(data, True)
    return seen


def check_our_file_parses(emulator: str, tool: str, folder: Path) -> list:
    xml_path = folder / "ours.xml"
    run_tool(emulator, tool, "write", to_wine_path(folder / "table.u16"), to_wine_path(xml_path))
    data = xml_path.read_bytes()
    failures = []
    try:
        data.decode("utf-8", errors="strict")
    except UnicodeDecodeError as error:
        failures.append(f"XMLCreate's file is not UTF-8: {error}")
    # Names and texts free of XML's special characters appear as their UTF-8.
    for name, attribute, value, text, comment in ROWS:
        for piece in (name, attribute, value, comment):
            if piece.encode("utf-8") not in data:
                failures.append(f"{piece!r} is not in the file as UTF-8")
    try:
        seen = parse_with_expat(data)
    except xml.parsers.expat.ExpatError as error:
        return failures + [f"expat refused XMLCreate's file: {error}\n{data!r}"]
    # TinyXML puts the comment on a line of its own: line end and indent
    # follow the text.
    for element in seen[1:]:
        element[2] = element[2].rstrip("\n ")
    expected = [ROOT] + [[name, {attribute: value}, text, [comment]]
                         for name, attribute, value, text, comment in ROWS]
    if seen != expected:
        failures.append(f"expat read {seen!r},\n expected {expected!r}")
    return failures


def main() -> int:
    emulator, tool = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as name:
        folder = Path(name)
        write_table(folder / "table.u16")
        failures = check_etree_file_reads(emulator, tool, folder)
        failures += check_our_file_parses(emulator, tool, folder)
    for failure in failures:
        print(failure)
    print("ok" if not failures else f"{len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
