"""Parses every packet shape the writer produces with a namespace-aware XML
parser (expat with namespace processing), as XMP toolkits do: an unbound
prefix fails the whole packet there, and so it fails here. Also checks that
each prefix resolves to its XMP namespace.

Usage: check_namespaces.py <xmp_packet_shapes program>
"""
import subprocess
import sys
import xml.parsers.expat

NAMESPACES = {
    "x": "adobe:ns:meta/",
    "rdf": "http://www.w3.org/1999/02/22-rdf-syntax-ns#",
    "xmpDM": "http://ns.adobe.com/xmp/1.0/DynamicMedia/",
    "xmpG": "http://ns.adobe.com/xap/1.0/g/",
    "qk": "https://ns.qklog.example/xmp/1.0/DynamicMedia/",
}


def check(packet: bytes) -> list:
    """The names seen, as (namespace URI, local name); raises on any error."""
    names = []
    parser = xml.parsers.expat.ParserCreate(namespace_separator=" ")
    parser.StartElementHandler = lambda name, attributes: names.extend(
        tuple(n.split(" ")) for n in [name, *attributes] if " " in n)
    parser.Parse(packet, True)
    return names


def main() -> int:
    output = subprocess.run([sys.argv[1]], check=True, capture_output=True).stdout
    packets = [p for p in output.split(b"\0") if p]
    failures = 0
    with_colour = 0
    for packet in packets:
        text = packet.decode("utf-8")
        try:
            names = check(packet)
        except xml.parsers.expat.ExpatError as error:
            print(f"refused ({error}):\n{text}")
            failures += 1
            continue
        for uri, local in names:
            if uri not in NAMESPACES.values():
                print(f"{local} in unknown namespace {uri}:\n{text}")
                failures += 1
        prefixes_used = {p for p in NAMESPACES if f"<{p}:" in text or f" {p}:" in text}
        for prefix in prefixes_used:
            if f' xmlns:{prefix}="{NAMESPACES[prefix]}"' not in text:
                print(f"prefix {prefix} not bound to {NAMESPACES[prefix]}:\n{text}")
                failures += 1
        if "<xmpG:" in text:
            with_colour += 1
        elif "xmlns:xmpG" in text:
            print(f"xmpG declared without an xmpG element:\n{text}")
            failures += 1
    print(f"{len(packets)} packets, {with_colour} with colour, {failures} failures")
    # An empty or colourless run would prove nothing.
    return 0 if failures == 0 and packets and with_colour else 1


if __name__ == "__main__":
    sys.exit(main())
